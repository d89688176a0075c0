#pragma once
// Object pools: fixed sets of ready-made copies of template objects, made once when the scene
// starts, so short-lived interface objects appear without copying during play. A copy that is
// deactivated by anyone goes back to its pool by itself, through its PoolMember.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/singleton.h"

namespace sf {

enum class PoolNames : int32_t { moneyUI = 0 };

// One pool, authored inside the pool manager.
struct Pooling {
  PoolNames POOLNAMES = PoolNames::moneyUI;
  Ref<GameObject> template_;  // authored as "template"
  Ref<GameObject> parent;     // where the copies live; none for the scene root
  int32_t totalMember = 0;    // the pool never grows
  std::vector<Ref<GameObject>> pool;  // the copies, in the order made
  Ref<GameObject> newObject;          // the copy last made or handed out

  void FillPool(Scene& scene);
  // The first copy, in pool order, that is not active in the hierarchy, made active; none when
  // every copy is in use.
  GameObject* PullFromPool();
  GameObject* PullFromPool(Vec3 _position);
  GameObject* PullFromPool(Vec3 _position, Quat _rotation);
  // Puts the object back under `parent` if it was moved elsewhere, then makes it inactive.
  void AddPool(GameObject* object);

 private:
  GameObject* FirstFree();
};

class PoolManager : public Component, public Singleton<PoolManager> {
 public:
  std::vector<Pooling> poolings;  // searched in order

  bool isDone() const { return isDone_; }

  void OnCreate() override;

  GameObject* PullFromPool(PoolNames POOLNAMES);
  GameObject* PullFromPool(PoolNames POOLNAMES, Vec3 _position);
  GameObject* PullFromPool(PoolNames POOLNAMES, Vec3 _position, Quat _rotation);
  void BackToPool(PoolNames POOLNAMES, GameObject* object);
  // Bindable form: the pool by its name ("moneyUI"); an unknown name pulls nothing.
  GameObject* PullFromPoolNamed(const std::string& name);
  // Bindable form: back into the pool that made the object; nothing for an object no pool
  // made (a binding carries one argument, so the pool is found from the object).
  void BackToPoolOf(GameObject* object);

  Pooling* Find(PoolNames POOLNAMES);

 private:
  friend struct PoolManagerFields;
  bool isDone_ = false;
};

class PoolMember : public Component {
 public:
  Pooling pooling;  // present for authoring; the pool does not set it
  PoolNames poolNames = PoolNames::moneyUI;

  PoolMember& SetPoolNames(PoolNames _poolNames);
  // Bindable form, by the pool's name ("moneyUI"); an unknown name changes nothing.
  PoolMember& SetPoolNamesNamed(const std::string& name);
  void GoBackToPool();
  void OnDisable() override;
};

}  // namespace sf

SF_ENUM_NAMES(sf::PoolNames, {"moneyUI", sf::PoolNames::moneyUI})
