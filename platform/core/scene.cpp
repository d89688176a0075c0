#include "platform/core/scene.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/core/engine.h"

namespace sf {

namespace {
// Frame times are floats summed into a double clock, so "0.3 s" after three 0.1 s frames is
// 7e-9 short of 0.3f. Waits count as over within this slack, which keeps authored timings on
// the frame one expects.
constexpr double kTimeSlack = 1e-5;
}  // namespace

struct Scene::RoutineSlot {
  RoutineId id = 0;
  Component* owner = nullptr;
  Routine::Handle handle;
  bool running = false;
  bool stopped = false;
  uint64_t suspendFrame = 0;
  double wake = 0;
  bool Waiting(RoutineWait w) const {
    return handle && !stopped && !running && handle.promise().wait == w;
  }
};

struct Scene::DelayedCall {
  Component* owner = nullptr;
  std::weak_ptr<Liveness> life;
  std::string op;
  double due = 0;
  uint64_t seq = 0;
  bool cancelled = false;
};

namespace {
// Per thread: the game runs on one, and tests may run engines side by side on others.
thread_local std::vector<Scene*> tLiveScenes;
thread_local Scene* tCurrentScene = nullptr;
}  // namespace

Scene* Scene::Current() { return tCurrentScene; }
void Scene::MakeCurrent() { tCurrentScene = this; }

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex) {
  tLiveScenes.push_back(this);
  tCurrentScene = this;
}

Scene::~Scene() {
  // Everything ends with the scene: on-disable of the enabled, then on-destroy of all.
  ending_ = true;
  // Cleared before destroyed: a routine's locals may call back into the scene as they go.
  for (size_t i = 0; i < routines_.size(); ++i)
    if (auto h = std::exchange(routines_[i]->handle, {})) h.destroy();
  delayed_.clear();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c->enabledState_ && !c->destroyed_) {
      c->enabledState_ = false;
      c->OnDisable();
    }
  }
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c->destroyed_) continue;
    c->destroyed_ = true;
    if (c->created_) c->OnDestroy();
    c->life_.Kill();
  }
  for (auto& o : objects_) o->life_.Kill();
  // StartRoutine refuses while ending, so none were added above; this is a safety net.
  for (size_t i = 0; i < routines_.size(); ++i)
    if (auto h = std::exchange(routines_[i]->handle, {})) h.destroy();
  tLiveScenes.erase(std::remove(tLiveScenes.begin(), tLiveScenes.end(), this), tLiveScenes.end());
  if (tCurrentScene == this) tCurrentScene = tLiveScenes.empty() ? nullptr : tLiveScenes.back();
}

double Scene::Now() const { return engine_->time(); }
uint64_t Scene::Frame() const { return engine_->frameCount(); }

GameObject* Scene::NewObject(std::string name, GameObject* parent, bool isTemplate) {
  if (parent && (parent->destroyed_ || parent->scene_ != this))
    throw std::logic_error("'" + name + "' cannot be made under '" + parent->name_ + "'" +
                           (parent->destroyed_ ? ", which is destroyed" : " of another scene"));
  auto obj = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject* raw = obj.get();
  objects_.push_back(std::move(obj));
  raw->template_ = isTemplate || (parent && parent->template_);
  raw->parent_ = parent;
  if (parent) parent->children_.push_back(raw);
  else if (!raw->template_) roots_.push_back(raw);
  // A template never runs, so it is never active in the hierarchy.
  raw->activeInHierarchy_ = !raw->template_ && (!parent || parent->activeInHierarchy_);
  return raw;
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
  return NewObject(std::move(name), parent, false);
}

GameObject* Scene::CreateTemplate(std::string name, GameObject* parent) {
  return NewObject(std::move(name), parent, true);
}

GameObject* Scene::Find(const std::string& path) const { return GameObject::FindPath(roots_, path); }

void Scene::Register(Component* c) {
  c->order_ = nextOrder_++;
  components_.push_back(c);
}

void Scene::CreateComponent(Component* c) {
  if (c->created_ || c->destroyed_ || ending_) return;
  c->created_ = true;
  c->OnCreate();
}

void Scene::UpdateEnabled(Component* c) {
  bool want = c->created_ && !building_ && !ending_ && c->IsActiveAndEnabled();
  if (want == c->enabledState_) return;
  c->enabledState_ = want;
  if (want) {
    c->OnEnable();
  } else {
    c->OnDisable();
    // Routines end when the object goes inactive, not when only the component is switched off.
    if (!c->object_->activeInHierarchy() || c->destroyed_) StopAllRoutines(c);
  }
}

void Scene::Awaken() {
  // Index loops: steps may add components, which join the same pass.
  for (size_t i = 0; i < components_.size(); ++i)
    if (!components_[i]->object_->template_) CreateComponent(components_[i]);
  building_ = false;
  for (size_t i = 0; i < components_.size(); ++i) UpdateEnabled(components_[i]);
}

void Scene::DestroyComponent(Component* c) {
  if (c->destroyed_) return;
  if (c->enabledState_) {
    c->enabledState_ = false;
    c->OnDisable();
  }
  c->destroyed_ = true;
  StopAllRoutines(c);
  CancelDelayedCalls(c, nullptr);
  if (c->created_) c->OnDestroy();
  c->life_.Kill();
  garbage_ = true;
}

void Scene::DestroyTree(GameObject* o) {
  if (o->destroyed_) return;
  // Marked first: the endings below must not hang new objects or components on a dying tree.
  // The liveness goes last, so references to the object still hold during those endings.
  o->destroyed_ = true;
  o->activeInHierarchy_ = false;
  for (GameObject* ch : std::vector<GameObject*>(o->children_)) DestroyTree(ch);
  for (size_t i = 0; i < o->components_.size(); ++i) DestroyComponent(o->components_[i].get());
  o->life_.Kill();
}

void Scene::Destroy(GameObject* object) {
  if (!object || object->destroyed_ || &object->scene() != this) return;
  // On-disable for the whole tree first, then the endings.
  object->SetActive(false);
  DestroyTree(object);
  auto& from = object->parent_ ? object->parent_->children_ : roots_;
  from.erase(std::remove(from.begin(), from.end(), object), from.end());
  object->parent_ = nullptr;
  garbage_ = true;
}

GameObject* Scene::Instantiate(const GameObject& original, GameObject* parent) {
  if (original.destroyed_)
    throw std::logic_error("Instantiate: '" + original.name_ + "' is destroyed");
  // The source tree is listed before anything is made, so a copy placed inside the tree it
  // copies (under the original itself, say) is not copied again.
  struct Node {
    const GameObject* src;
    size_t parent;  // index into nodes; npos for the root
  };
  constexpr size_t npos = static_cast<size_t>(-1);
  std::vector<Node> nodes{{&original, npos}};
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (auto& c : nodes[i].src->components_)
      if (!c->destroyed_ && (!c->type_ || !c->type_->createComponent))
        throw std::logic_error("Instantiate: '" + nodes[i].src->Path() + "' holds a component of a type that is not registered, so it cannot be copied");
    for (GameObject* ch : nodes[i].src->children_)
      if (!ch->destroyed_) nodes.push_back({ch, i});
  }
  CloneContext ctx;
  std::vector<std::pair<const Component*, Component*>> pairs;
  std::vector<GameObject*> made(nodes.size(), nullptr);
  // Objects first so that references anywhere in the tree can be mapped.
  for (size_t i = 0; i < nodes.size(); ++i) {
    const GameObject& src = *nodes[i].src;
    GameObject* under = nodes[i].parent == npos ? parent : made[nodes[i].parent];
    GameObject* o = NewObject(src.name_, under, false);
    made[i] = o;
    o->activeSelf_ = src.activeSelf_;
    o->activeInHierarchy_ = !o->template_ && src.activeSelf_ && (under ? under->activeInHierarchy_ : true);
    o->localPosition_ = src.localPosition_;
    o->localRotation_ = src.localRotation_;
    o->localScale_ = src.localScale_;
    ctx.objects[&src] = o;
    for (auto& c : src.components_) {
      if (c->destroyed_) continue;
      auto copy = c->type_->createComponent();
      Component* raw = copy.get();
      raw->object_ = o;
      raw->type_ = c->type_;
      raw->enabled_ = c->enabled_;
      o->components_.push_back(std::move(copy));
      Register(raw);
      ctx.components[c.get()] = raw;
      pairs.emplace_back(c.get(), raw);
    }
  }
  for (auto& [src, dst] : pairs)
    for (auto& [owner, field] : src->type_->AllFields())
      field->copy(owner->fromComponent(const_cast<Component*>(src)), owner->fromComponent(dst), ctx);
  if (!building_ && !made[0]->template_) {
    for (auto& p : pairs) CreateComponent(p.second);
    for (auto& p : pairs) UpdateEnabled(p.second);
  }
  return made[0];
}

// ---- frame phases ----

void Scene::AddInputHandler(Component* c) {
  for (auto& h : inputHandlers_)
    if (h.Get() == c) return;
  inputHandlers_.emplace_back(c);
}

void Scene::RunInput() {
  inputHandlers_.erase(std::remove_if(inputHandlers_.begin(), inputHandlers_.end(),
                                      [](const Ref<Component>& h) { return !h.Live(); }),
                       inputHandlers_.end());
  std::vector<Ref<Component>> handlers = inputHandlers_;
  for (auto& h : handlers) {
    Component* c = h.Get();
    if (c && c->started_ && c->enabledState_ && !c->destroyed_) c->OnInput();
  }
}

void Scene::RunStarts() {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (!c->started_ && c->enabledState_ && !c->destroyed_) {
      c->started_ = true;
      c->Start();
    }
  }
}

void Scene::RunUpdates() {
  size_t n = components_.size();  // components added during updates wait for the next frame
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c->started_ && c->enabledState_ && !c->destroyed_) c->Update();
  }
}

RoutineId Scene::StartRoutine(Component* owner, Routine r) {
  Routine::Handle h = r.Release();
  if (!h) return 0;
  if (owner->destroyed_ || !owner->object_->activeInHierarchy() || ending_) {
    h.destroy();
    return 0;
  }
  if (owner->object_->template_) {
    h.destroy();
    return 0;
  }
  auto slot = std::make_unique<RoutineSlot>();
  slot->id = nextRoutine_++;
  slot->owner = owner;
  slot->handle = h;
  RoutineSlot& ref = *slot;
  routines_.push_back(std::move(slot));
  RoutineId id = ref.id;
  Resume(ref);
  return id;
}

void Scene::Resume(RoutineSlot& slot) {
  slot.running = true;
  slot.handle.promise().wait = RoutineWait::None;
  slot.handle.resume();
  slot.running = false;
  auto& promise = slot.handle.promise();
  std::exception_ptr failure = promise.failure;
  if (slot.handle.done() || slot.stopped || failure) {
    slot.stopped = true;
    std::exchange(slot.handle, {}).destroy();
    garbage_ = true;
    if (failure) std::rethrow_exception(failure);
    return;
  }
  slot.suspendFrame = Frame();
  if (promise.wait == RoutineWait::Seconds)
    slot.wake = Now() + (promise.seconds >= 0 ? promise.seconds : 0.0f);  // NaN waits a frame
}

void Scene::StopRoutine(Component* owner, RoutineId id) {
  // Index loops: a routine's locals, destroyed here, may start or stop routines.
  for (size_t i = 0; i < routines_.size(); ++i) {
    RoutineSlot& slot = *routines_[i];
    if (slot.id != id || slot.owner != owner || slot.stopped) continue;
    slot.stopped = true;
    garbage_ = true;
    // A running routine (one that stops itself) is destroyed once it suspends.
    if (!slot.running && slot.handle) std::exchange(slot.handle, {}).destroy();
  }
}

void Scene::StopAllRoutines(Component* owner) {
  for (size_t i = 0; i < routines_.size(); ++i)
    if (routines_[i]->owner == owner && !routines_[i]->stopped) StopRoutine(owner, routines_[i]->id);
}

size_t Scene::RoutineCount() const {
  size_t n = 0;
  for (auto& slot : routines_) n += slot->handle && !slot->stopped ? 1 : 0;
  return n;
}

void Scene::RunTimedRoutines() {
  std::vector<RoutineSlot*> due;
  for (auto& slot : routines_)
    if (slot->Waiting(RoutineWait::Seconds) && slot->suspendFrame < Frame() &&
        Now() + kTimeSlack >= slot->wake)
      due.push_back(slot.get());
  for (RoutineSlot* s : due)
    if (s->Waiting(RoutineWait::Seconds)) Resume(*s);
}

void Scene::RunEndOfFrame() {
  std::vector<RoutineSlot*> due;
  for (auto& slot : routines_)
    if (slot->Waiting(RoutineWait::EndOfFrame)) due.push_back(slot.get());
  for (RoutineSlot* s : due)
    if (s->Waiting(RoutineWait::EndOfFrame)) Resume(*s);
}

void Scene::AddDelayedCall(Component* owner, const std::string& op, float seconds) {
  if (owner->destroyed_ || ending_ || owner->object_->template_) return;
  if (!owner->type_ || !owner->type_->FindOp(op, ArgKind::None))
    throw std::logic_error("Invoke: " + owner->TypeName() + " has no operation '" + op +
                           "' without an argument");
  auto call = std::make_shared<DelayedCall>();
  call->owner = owner;
  call->life = owner->life_.Weak();
  call->op = op;
  call->due = Now() + (seconds >= 0 ? seconds : 0.0f);  // NaN or negative: the next due pass
  call->seq = nextCall_++;
  delayed_.push_back(std::move(call));
}

void Scene::CancelDelayedCalls(Component* owner, const std::string* op) {
  for (auto& call : delayed_)
    if (call->owner == owner && (!op || call->op == *op)) call->cancelled = true;
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                [](const auto& c) { return c->cancelled; }),
                 delayed_.end());
}

bool Scene::HasDelayedCall(const Component* owner, const std::string& op) const {
  for (auto& call : delayed_)
    if (call->owner == owner && call->op == op && !call->cancelled) return true;
  return false;
}

void Scene::RunDelayedCalls() {
  std::vector<std::shared_ptr<DelayedCall>> due;
  double now = Now() + kTimeSlack;
  for (auto& call : delayed_)
    if (call->due <= now) due.push_back(call);
  if (due.empty()) return;
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                [now](const auto& c) { return c->due <= now; }),
                 delayed_.end());
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
    return a->due != b->due ? a->due < b->due : a->seq < b->seq;
  });
  for (auto& call : due) {
    auto life = call->life.lock();
    if (call->cancelled || !life || !life->alive) continue;
    const TypeInfo* owner = nullptr;
    const OpInfo* op = call->owner->type_->FindOp(call->op, ArgKind::None, &owner);
    CallOp(*call->owner, *op, *owner, ArgValue{});
  }
}

void Scene::CollectGarbage() {
  if (!garbage_) return;
  garbage_ = false;
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const auto& s) { return !s->handle && !s->running; }),
                  routines_.end());
  components_.erase(std::remove_if(components_.begin(), components_.end(),
                                   [](Component* c) { return c->destroyed_; }),
                    components_.end());
  for (auto& o : objects_) {
    auto& cs = o->components_;
    cs.erase(std::remove_if(cs.begin(), cs.end(), [](const auto& c) { return c->destroyed_; }),
             cs.end());
  }
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                [](const auto& o) { return o->destroyed_; }),
                 objects_.end());
}

}  // namespace sf

namespace sf {

void Scene::RunContacts() {
  // Index loop: a contact listener may make a service of its own.
  for (size_t i = 0; i < services_.size(); ++i) services_[i].second->RunContacts();
}

}  // namespace sf
