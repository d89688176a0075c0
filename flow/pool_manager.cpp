/*
 * Copies each pool's template when the manager is created, then serves a pull by switching a free
 * copy on and a return by switching it off. No separate list of free copies is kept: the active
 * state is the record, so whatever deactivates a copy also frees it. The manager finds a pool by
 * name, and the PoolMember on each copy carries that name back to it when the copy is disabled.
 * OnCreate has to run before the first pull.
 */
#include "flow/pool_manager.h"

#include <algorithm>

#include "platform/reflect/reflect.h"
#include "platform/core/scene.h"

namespace sf {

SF_RECORD(Pooling) {
  t.Field("POOLNAMES", &Pooling::POOLNAMES);
  t.Field("template", &Pooling::template_);
  t.Field("parent", &Pooling::parent);
  t.Field("totalMember", &Pooling::totalMember);
  t.Field("pool", &Pooling::pool);
  t.Field("newObject", &Pooling::newObject);
}

// A friend of PoolManager, so it can register the private isDone_.
struct PoolManagerFields {
  static void Describe(TypeBuilder<PoolManager>& t) {
    t.Field("poolings", &PoolManager::poolings);
    t.Field("isDone", &PoolManager::isDone_);
    t.Op("PullFromPool", &PoolManager::PullFromPoolNamed);
    t.Op("BackToPool", &PoolManager::BackToPoolOf);
  }
};

SF_COMPONENT(PoolManager, Component) { PoolManagerFields::Describe(t); }

SF_COMPONENT(PoolMember, Component) {
  t.Field("pooling", &PoolMember::pooling);
  t.Field("poolNames", &PoolMember::poolNames);
  t.Op("GoBackToPool", &PoolMember::GoBackToPool);
  t.Op("SetPoolNames", &PoolMember::SetPoolNamesNamed);
}

// ---- one pool ----

void Pooling::FillPool(Scene& scene) {
  // A negative count makes no copies, as 0 does.
  pool.assign(static_cast<size_t>(std::max(totalMember, 0)), Ref<GameObject>());
  GameObject* original = template_.Get();
  if (!original) return;  // nothing to copy: every entry stays empty and pulls give none
  for (Ref<GameObject>& entry : pool) {
    GameObject* copy = scene.Instantiate(*original, parent.Get());
    // Switched off before PoolMember is added; the other way round, its OnDisable would run with
    // the default pool name, ahead of SetPoolNames.
    copy->SetActive(false);
    copy->AddComponent<PoolMember>()->SetPoolNames(POOLNAMES);
    entry = copy;
    newObject = copy;
  }
}

// Scans from the front, so early entries are reused first: with entries 0 and 2 active, entry 1 is
// returned. Empty entries are skipped, not refilled.
GameObject* Pooling::FirstFree() {
  // A copy active under an inactive parent counts as free too.
  for (const Ref<GameObject>& entry : pool)
    if (GameObject* o = entry.Get())
      if (!o->activeInHierarchy()) return o;
  return nullptr;
}

GameObject* Pooling::PullFromPool() {
  GameObject* o = FirstFree();
  if (!o) return nullptr;
  newObject = o;
  o->SetActive(true);
  return o;
}

GameObject* Pooling::PullFromPool(Vec3 _position) {
  GameObject* o = FirstFree();
  if (!o) return nullptr;
  newObject = o;
  // Placed while still inactive, so the copy does not become active at its old position.
  o->SetPosition(_position);
  o->SetActive(true);
  return o;
}

GameObject* Pooling::PullFromPool(Vec3 _position, Quat _rotation) {
  GameObject* o = FirstFree();
  if (!o) return nullptr;
  newObject = o;
  o->SetPosition(_position);
  o->SetRotation(_rotation);
  o->SetActive(true);
  return o;
}

void Pooling::AddPool(GameObject* object) {
  if (!object) return;
  GameObject* home = parent.Get();
  // Moved before it is switched off: deactivating an active copy runs PoolMember::OnDisable, which
  // leads back here, and that nested pass then finds the parent already right.
  if (object->parent() != home) object->SetParent(home);
  object->SetActive(false);
}

// ---- the manager ----

void PoolManager::OnCreate() {
  // A manager that fails the claim fills no pools and does not set isDone_.
  if (!ClaimInstance(this)) return;
  for (size_t i = 0; i < poolings.size(); ++i) poolings[i].FillPool(scene());
  isDone_ = true;
}

Pooling* PoolManager::Find(PoolNames POOLNAMES) {
  // When two pools share a name, the first in the list answers for it.
  for (Pooling& p : poolings)
    if (p.POOLNAMES == POOLNAMES) return &p;
  return nullptr;
}

GameObject* PoolManager::PullFromPool(PoolNames POOLNAMES) {
  Pooling* p = Find(POOLNAMES);
  return p ? p->PullFromPool() : nullptr;
}

GameObject* PoolManager::PullFromPool(PoolNames POOLNAMES, Vec3 _position) {
  Pooling* p = Find(POOLNAMES);
  return p ? p->PullFromPool(_position) : nullptr;
}

GameObject* PoolManager::PullFromPool(PoolNames POOLNAMES, Vec3 _position, Quat _rotation) {
  Pooling* p = Find(POOLNAMES);
  return p ? p->PullFromPool(_position, _rotation) : nullptr;
}

void PoolManager::BackToPool(PoolNames POOLNAMES, GameObject* object) {
  if (Pooling* p = Find(POOLNAMES)) p->AddPool(object);
}

GameObject* PoolManager::PullFromPoolNamed(const std::string& name) {
  for (auto& [n, value] : EnumNames<PoolNames>::Values())
    if (n == name) return PullFromPool(value);
  return nullptr;
}

void PoolManager::BackToPoolOf(GameObject* object) {
  if (!object) return;
  // Searches the copies of every pool by identity, so the cost grows with their total number; an
  // object not found is left as it is.
  for (Pooling& p : poolings)
    for (const Ref<GameObject>& copy : p.pool)
      if (copy.Get() == object) return BackToPool(p.POOLNAMES, object);
}

// ---- a copy ----

PoolMember& PoolMember::SetPoolNames(PoolNames _poolNames) {
  poolNames = _poolNames;
  return *this;
}

PoolMember& PoolMember::SetPoolNamesNamed(const std::string& name) {
  for (auto& [n, value] : EnumNames<PoolNames>::Values())
    if (n == name) return SetPoolNames(value);
  return *this;
}

void PoolMember::GoBackToPool() {
  // Without a manager nothing happens, and the object keeps its parent.
  if (PoolManager* manager = PoolManager::Instance()) manager->BackToPool(poolNames, &gameObject());
}

void PoolMember::OnDisable() { GoBackToPool(); }

}  // namespace sf
