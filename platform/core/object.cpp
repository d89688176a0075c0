/*
 * Carries out what components and scene objects do, with the scene as the centre. Component
 * methods mostly forward through object_ to the scene, which handles delayed calls, routines and
 * input, so a component needs its owner set before they are used. GameObject keeps a tree in which
 * activity is cached and pushed down to children, while world poses are worked out on demand by
 * walking up the parents.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace sf {

// ---- Component ----

Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->scene().engine(); }

// The fallback is static because the caller receives a reference that must outlive this call.
const std::string& Component::TypeName() const {
  static const std::string unknown = "?";
  return type_ ? type_->name : unknown;
}

// The flag is stored before the scene is told, so IsActiveAndEnabled already gives the new answer
// during UpdateEnabled.
void Component::SetEnabled(bool on) {
  if (enabled_ == on || destroyed_) return;
  enabled_ = on;
  object_->scene().UpdateEnabled(this);
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_->activeInHierarchy() && !object_->IsTemplate();
}

void Component::Invoke(const std::string& operation, float seconds) {
  object_->scene().AddDelayedCall(this, operation, seconds);
}
void Component::CancelInvoke(const std::string& operation) {
  object_->scene().CancelDelayedCalls(this, &operation);
}
void Component::CancelInvoke() { object_->scene().CancelDelayedCalls(this, nullptr); }
bool Component::IsInvoking(const std::string& operation) const {
  return object_->scene().HasDelayedCall(this, operation);
}

RoutineId Component::StartRoutine(Routine routine) {
  return object_->scene().StartRoutine(this, std::move(routine));
}
void Component::StopRoutine(RoutineId id) { object_->scene().StopRoutine(this, id); }
void Component::StopAllRoutines() { object_->scene().StopAllRoutines(this); }
void Component::ReceiveInput() { object_->scene().AddInputHandler(this); }

void Component::RemoveSelf() { object_->RemoveComponent(this); }

// ---- GameObject ----

GameObject::~GameObject() = default;

// Counts same-named siblings to decide on a suffix: the second of three objects named Coin becomes
// Coin[1], a lone one stays Coin. Parents are then prepended by recursion.
std::string GameObject::Path() const {
  const auto& siblings = parent_ ? parent_->children_ : scene_->roots();
  std::string own = name_;
  int same = 0, index = 0;
  for (GameObject* s : siblings) {
    if (s->name_ != name_) continue;
    if (s == this) index = same;
    ++same;
  }
  // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict on "[" + to_string().
  if (same > 1) own.append(1, '[').append(std::to_string(index)).append(1, ']');
  // Template roots are written the way scene files name them: "#Coin".
  if (!parent_) return template_ ? "#" + own : own;
  std::string path = parent_->Path();
  path.append(1, '/').append(own);
  return path;
}

// Under an inactive parent only activeSelf_ changes: the refresh finds the object still inactive
// and stops there.
void GameObject::SetActive(bool on) {
  if (activeSelf_ == on || destroyed_) return;
  activeSelf_ = on;
  RefreshHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::RefreshHierarchy(bool parentActive) {
  // A template is never part of the live hierarchy, whatever its flags say.
  bool now = parentActive && activeSelf_ && !template_;
  // An unchanged result ends the walk, since the children depend on this object only through this
  // value.
  if (now == activeInHierarchy_) return;
  // Stored before the components are updated, because IsActiveAndEnabled reads it.
  activeInHierarchy_ = now;
  // Copy: an on-enable step may add components to this object.
  std::vector<Component*> comps;
  for (auto& c : components_) comps.push_back(c.get());
  for (Component* c : comps) scene_->UpdateEnabled(c);
  // Routines end with the object's activity, also those of switched-off components, which
  // UpdateEnabled leaves alone because their enabled state does not change.
  if (!activeInHierarchy_)
    for (Component* c : comps) scene_->StopAllRoutines(c);
  // Copied for the same reason as the components: SetParent called from an enable or disable step
  // edits children_.
  std::vector<GameObject*> kids = children_;
  for (GameObject* ch : kids) ch->RefreshHierarchy(activeInHierarchy_);
}

// Resolves one name per pass, each within the children of the previous match; any step without a
// match gives null.
GameObject* GameObject::FindPath(const std::vector<GameObject*>& top, const std::string& path) {
  const std::vector<GameObject*>* level = &top;
  GameObject* found = nullptr;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    int index = 0;
    if (!part.empty() && part.back() == ']') {
      size_t open = part.rfind('[');
      if (open == std::string::npos) return nullptr;
      // For "b[12]" the bracket is at 1 and the length is 5, so 5 - 1 - 2 = 2 digits are taken.
      std::string digits = part.substr(open + 1, part.size() - open - 2);
      // The limit of six digits keeps std::stoi within the range of int.
      if (digits.empty() || digits.size() > 6 ||
          digits.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
      index = std::stoi(digits);
      part = part.substr(0, open);
    }
    found = nullptr;
    // The index is counted down only on live objects with the right name, as the tests before it
    // short-circuit. With [1] the first match sees 1 and is passed over, the second sees 0 and is
    // taken.
    for (GameObject* o : *level)
      if (o->name_ == part && !o->destroyed_ && index-- == 0) {
        found = o;
        break;
      }
    if (!found) return nullptr;
    if (slash == std::string::npos) break;
    level = &found->children_;
    pos = slash + 1;
  }
  return found;
}

GameObject* GameObject::FindBelow(const std::string& path) {
  return path.empty() ? this : FindPath(children_, path);
}

GameObject* GameObject::Child(const std::string& name) const {
  for (GameObject* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPose) {
  if (parent == parent_ || parent == this || destroyed_) return;
  if (parent) {
    // Each of these would leave a live object hanging off something that is freed, copied or
    // owned elsewhere.
    if (parent->destroyed_)
      throw std::logic_error("SetParent: '" + name_ + "' cannot go under the destroyed '" + parent->name_ + "'");
    if (parent->scene_ != scene_)
      throw std::logic_error("SetParent: '" + name_ + "' cannot go under '" + parent->name_ + "' of another scene");
    if (parent->template_ && !template_)
      throw std::logic_error("SetParent: the live '" + name_ + "' cannot go under the template '" + parent->name_ + "'");
  }
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this) throw std::logic_error("SetParent: '" + name_ + "' cannot go under its own child");
  // The world pose must be read before relinking, because these getters walk through parent_.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  auto& from = parent_ ? parent_->children_ : scene_->roots_;
  from.erase(std::remove(from.begin(), from.end(), this), from.end());
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  else if (!template_) scene_->roots_.push_back(this);  // templates stay out of the hierarchy
  if (keepWorldPose) {
    SetPosition(wp);
    SetRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
    // Divides the parent's scale out: world scale 2 under a parent of 4 gives local 0.5. On an
    // axis where the parent's scale is 0 the world value is kept as it is.
    auto safe = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {safe(ws.x, ps.x), safe(ws.y, ps.y), safe(ws.z, ps.z)};
  }
  RefreshHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

// Multiplies scales axis by axis up to the root, leaving rotations between the levels out of
// account.
Vec3 GameObject::lossyScale() const {
  return parent_ ? Vec3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

// Scale comes first, then rotation, then translation. With position (10, 0, 0), scale 2 and no
// rotation, local (1, 0, 0) becomes (12, 0, 0).
Vec3 GameObject::TransformPoint(Vec3 local) const {
  return position() + rotation() * Vec3::Scale(lossyScale(), local);
}

// Undoes TransformPoint in reverse order; an axis with zero scale gives coordinate 0 instead of a
// division by zero.
Vec3 GameObject::InverseTransformPoint(Vec3 world) const {
  Vec3 v = rotation().Inverse() * (world - position());
  Vec3 s = lossyScale();
  auto safe = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {safe(v.x, s.x), safe(v.y, s.y), safe(v.z, s.z)};
}

// TransformPoint asks the parent for its own position, so this recurses up to the root.
Vec3 GameObject::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void GameObject::SetPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quat GameObject::rotation() const { return ParentRotation() * localRotation_; }

// Cancels the parent's rotation on the left, matching the order in rotation(); normalizing keeps
// rounding errors from building up.
void GameObject::SetRotation(Quat world) {
  localRotation_ = (ParentRotation().Inverse() * world).Normalized();
}

void GameObject::LookAt(Vec3 worldTarget, Vec3 worldUp) {
  Vec3 d = worldTarget - position();
  // A target this close gives no usable direction, so the rotation stays.
  if (d.Length() < 1e-6f) return;
  SetRotation(Quat::LookRotation(d, worldUp));
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
  for (auto& c : components_)
    if (!c->destroyed_ && c->type_ && c->type_->IsA(type)) return c.get();
  return nullptr;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
  if (type.kind != TypeKind::Component || !type.createComponent || type.abstract)
    throw std::logic_error("AddComponent: '" + type.name + "' is not a component type that can be made");
  return AddComponentOf(type.createComponent(), &type);
}

Component* GameObject::AddComponentOf(std::unique_ptr<Component> c, const TypeInfo* type) {
  Component* raw = c.get();
  // Owner and type are set before the scene sees the component, since its scene() and TypeName()
  // depend on them.
  raw->object_ = this;
  raw->type_ = type;
  components_.push_back(std::move(c));
  scene_->Register(raw);
  if (destroyed_) {
    // Added to an object that is going away (from one of its own endings): it never runs and
    // is freed with the object.
    raw->destroyed_ = true;
    raw->life_.Kill();
    return raw;
  }
  // During a scene build or on a template the component is only registered here; otherwise
  // creation comes before enabling.
  if (!scene_->building() && !template_) {
    scene_->CreateComponent(raw);
    scene_->UpdateEnabled(raw);
  }
  return raw;
}

void GameObject::RemoveComponent(Component* c) {
  if (!c || c->object_ != this) return;
  scene_->DestroyComponent(c);
}

}  // namespace sf
