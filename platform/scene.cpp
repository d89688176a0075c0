/*
 * Owns a scene's objects, components, routines and delayed calls, and runs their callbacks phase
 * by phase. While the scene is building, components are only registered; Awaken creates and
 * enables them, and from then on Instantiate does so itself for its copies. Destroying runs the
 * endings at once but only marks the dead, and CollectGarbage frees them later. Pointers held by a
 * phase in progress therefore stay valid, provided CollectGarbage is not called from inside one.
 */
#include "platform/scene.h"

#include <algorithm>
#include <stdexcept>

#include "platform/contacts.h"
#include "platform/engine.h"

namespace sf {

// One started coroutine. The slot lives on the heap, so pointers to it survive growth of
// routines_. An empty handle means the coroutine frame is gone; running is true while its code is
// on the stack, when the frame must not be destroyed.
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

// An operation to call by name once scene time reaches due. The weak life tells whether the owner
// still lives without keeping it alive, and seq keeps calls with equal due times in the order they
// were added.
struct Scene::DelayedCall {
  Component* owner = nullptr;
  std::weak_ptr<Liveness> life;
  std::string op;
  double due = 0;
  uint64_t seq = 0;
  bool cancelled = false;
};

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
  // Everything ends with the scene: on-disable of the enabled, then on-destroy of all.
  ending_ = true;
  // Coroutine frames go first, because destroying one runs the destructors of its locals while the
  // components they may refer to still exist.
  for (auto& slot : routines_)
    if (slot->handle) {
      slot->handle.destroy();
      slot->handle = {};
    }
  delayed_.clear();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c->enabledState_ && !c->destroyed_) {
      // Cleared before the callback, so an UpdateEnabled reached from OnDisable finds no change
      // and does not call it twice.
      c->enabledState_ = false;
      c->OnDisable();
    }
  }
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c->destroyed_) continue;
    c->destroyed_ = true;
    // A component whose OnCreate never ran, such as one on a template, gets no OnDestroy either.
    if (c->created_) c->OnDestroy();
    c->life_.Kill();
  }
  for (auto& o : objects_) o->life_.Kill();
  // Routines started during the endings above never ran past their first step.
  for (auto& slot : routines_)
    if (slot->handle) slot->handle.destroy();
}

double Scene::Now() const { return engine_->time(); }
uint64_t Scene::Frame() const { return engine_->frameCount(); }

GameObject* Scene::NewObject(std::string name, GameObject* parent, bool isTemplate) {
  auto obj = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject* raw = obj.get();
  objects_.push_back(std::move(obj));
  // Everything made under a template is a template too. One without a parent is kept out of
  // roots_, so Find cannot reach it.
  raw->template_ = isTemplate || (parent && parent->template_);
  raw->parent_ = parent;
  if (parent) {
    parent->children_.push_back(raw);
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
  } else if (!raw->template_) {
    roots_.push_back(raw);
  }
  return raw;
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
  return NewObject(std::move(name), parent, false);
}

GameObject* Scene::CreateTemplate(std::string name, GameObject* parent) {
  return NewObject(std::move(name), parent, true);
}

// Walks the path one name at a time, starting from the roots. "a[2]/b" takes the third living root
// named a, then its first living child named b; a name without brackets means index 0. A malformed
// index or a missing step gives null.
GameObject* Scene::Find(const std::string& path) const {
  const std::vector<GameObject*>* level = &roots_;
  GameObject* found = nullptr;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    int index = 0;
    if (!part.empty() && part.back() == ']') {
      size_t open = part.rfind('[');
      if (open == std::string::npos) return nullptr;
      std::string digits = part.substr(open + 1, part.size() - open - 2);
      // At most six digits are accepted, so std::stoi stays within int and cannot throw.
      if (digits.empty() || digits.size() > 6 ||
          digits.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
      index = std::stoi(digits);
      part = part.substr(0, open);
    }
    found = nullptr;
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

// The scene's list holds plain pointers; the objects own the components. A component must
// therefore leave this list before its object lets go of it.
void Scene::Register(Component* c) {
  c->order_ = nextOrder_++;
  components_.push_back(c);
}

void Scene::CreateComponent(Component* c) {
  if (c->created_ || c->destroyed_) return;
  // Set before the callback, so a nested call cannot run OnCreate twice.
  c->created_ = true;
  c->OnCreate();
}

// Compares the wanted state with the last one reported and calls back only on a difference, so
// repeated calls do nothing. The new state is stored first, so that a change made inside the
// callback is compared with it.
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
  // Held true until here so that no OnEnable runs before the creating pass is over. Components on
  // templates were skipped there, and being uncreated they stay disabled below.
  building_ = false;
  for (size_t i = 0; i < components_.size(); ++i) UpdateEnabled(components_[i]);
}

void Scene::DestroyComponent(Component* c) {
  if (c->destroyed_) return;
  if (c->enabledState_) {
    c->enabledState_ = false;
    c->OnDisable();
  }
  // Set before OnDestroy, so StartRoutine and AddDelayedCall refuse whatever the component tries
  // to start from there.
  c->destroyed_ = true;
  StopAllRoutines(c);
  CancelDelayedCalls(c, nullptr);
  // Colliders leave their list at once, while components_ keeps the dead entry until
  // CollectGarbage.
  if (auto* col = dynamic_cast<Collider*>(c))
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), col), colliders_.end());
  if (c->created_) c->OnDestroy();
  c->life_.Kill();
  garbage_ = true;
}

void Scene::DestroyTree(GameObject* o) {
  if (o->destroyed_) return;
  // Children end before their parent. The loop runs over a copy because endings run component code
  // that may alter children_.
  for (GameObject* ch : std::vector<GameObject*>(o->children_)) DestroyTree(ch);
  for (size_t i = 0; i < o->components_.size(); ++i) DestroyComponent(o->components_[i].get());
  o->destroyed_ = true;
  o->activeInHierarchy_ = false;
  o->life_.Kill();
}

void Scene::Destroy(GameObject* object) {
  if (!object || object->destroyed_ || &object->scene() != this) return;
  // On-disable for the whole tree first, then the endings.
  object->SetActive(false);
  DestroyTree(object);
  // Only the top of the tree is unlinked; the objects below keep their links until they are freed.
  // For a template without a parent the erase finds nothing.
  auto& from = object->parent_ ? object->parent_->children_ : roots_;
  from.erase(std::remove(from.begin(), from.end(), object), from.end());
  object->parent_ = nullptr;
  garbage_ = true;
}

// Works in passes: shells for all objects and components, then field values, then OnCreate for
// every copy, then OnEnable. With components A and B the calls are create A, create B, enable A,
// enable B, so an OnEnable can count on its siblings having been created.
GameObject* Scene::Instantiate(const GameObject& original, GameObject* parent) {
  CloneContext ctx;
  std::vector<std::pair<const Component*, Component*>> pairs;
  // Objects first so that references anywhere in the tree can be mapped.
  std::function<GameObject*(const GameObject&, GameObject*)> copyTree =
      [&](const GameObject& src, GameObject* under) {
        GameObject* o = NewObject(src.name_, under, false);
        o->activeSelf_ = src.activeSelf_;
        // NewObject took only the parent's state, so the object's own switch is added here. It
        // must be settled before the children are copied, since they build on it.
        o->activeInHierarchy_ = src.activeSelf_ && (under ? under->activeInHierarchy_ : true);
        o->localPosition_ = src.localPosition_;
        o->localRotation_ = src.localRotation_;
        o->localScale_ = src.localScale_;
        ctx.objects[&src] = o;
        for (auto& c : src.components_) {
          // Destroyed components and those whose type has no factory are left out of the copy.
          if (c->destroyed_ || !c->type_ || !c->type_->createComponent) continue;
          auto made = c->type_->createComponent();
          Component* raw = made.get();
          raw->object_ = o;
          raw->type_ = c->type_;
          raw->enabled_ = c->enabled_;
          o->components_.push_back(std::move(made));
          Register(raw);
          ctx.components[c.get()] = raw;
          pairs.emplace_back(c.get(), raw);
        }
        for (GameObject* ch : src.children_)
          if (!ch->destroyed_) copyTree(*ch, o);
        return o;
      };
  GameObject* root = copyTree(original, parent);
  for (auto& [src, dst] : pairs)
    for (auto& [owner, field] : src->type_->AllFields())
      field->copy(owner->fromComponent(const_cast<Component*>(src)), owner->fromComponent(dst), ctx);
  // During building this is left to Awaken, whose loops reach the newly registered copies.
  if (!building_) {
    for (auto& p : pairs) CreateComponent(p.second);
    for (auto& p : pairs) UpdateEnabled(p.second);
  }
  return root;
}

// ---- frame phases ----

void Scene::RunStarts() {
  // The size is read on each turn, so a component added and enabled by another's Start gets its
  // own Start in the same pass.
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
    // Requiring started_ means a component first enabled by an earlier Update in this pass waits
    // for RunStarts before it is updated.
    if (c->started_ && c->enabledState_ && !c->destroyed_) c->Update();
  }
}

// Takes the coroutine over and runs it up to its first suspension before returning, so the id may
// belong to a routine that has already ended. Returns 0 when nothing was started; the released
// handle then has to be destroyed by hand.
RoutineId Scene::StartRoutine(Component* owner, Routine r) {
  Routine::Handle h = r.Release();
  if (!h) return 0;
  if (owner->destroyed_ || !owner->object_->activeInHierarchy() || ending_) {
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

// Runs the routine to its next suspension or its end. While running is set, StopRoutine only marks
// the slot, and the frame is destroyed here after control comes back.
void Scene::Resume(RoutineSlot& slot) {
  slot.running = true;
  slot.handle.promise().wait = RoutineWait::None;
  slot.handle.resume();
  slot.running = false;
  auto& promise = slot.handle.promise();
  // Copied out because the promise is destroyed together with the frame, before the rethrow.
  std::exception_ptr failure = promise.failure;
  if (slot.handle.done() || slot.stopped || failure) {
    slot.handle.destroy();
    slot.handle = {};
    slot.stopped = true;
    garbage_ = true;
    if (failure) std::rethrow_exception(failure);
    return;
  }
  slot.suspendFrame = Frame();
  if (promise.wait == RoutineWait::Seconds) slot.wake = Now() + promise.seconds;
}

// Does nothing for an id that is unknown, already stopped or owned by another component.
void Scene::StopRoutine(Component* owner, RoutineId id) {
  for (auto& slot : routines_) {
    if (slot->id != id || slot->owner != owner || slot->stopped) continue;
    slot->stopped = true;
    garbage_ = true;
    // A running routine (one that stops itself) is destroyed once it suspends.
    if (!slot->running && slot->handle) {
      slot->handle.destroy();
      slot->handle = {};
    }
  }
}

void Scene::StopAllRoutines(Component* owner) {
  for (auto& slot : routines_)
    if (slot->owner == owner && !slot->stopped) StopRoutine(owner, slot->id);
}

size_t Scene::RoutineCount() const {
  size_t n = 0;
  for (auto& slot : routines_) n += slot->handle && !slot->stopped ? 1 : 0;
  return n;
}

// A wait of 0.5 seconds begun at time 2.0 in frame 100 gets wake 2.5 and resumes at the first call
// from then on. The frame test makes even a wait of 0 last until frame 101.
void Scene::RunTimedRoutines() {
  std::vector<RoutineSlot*> due;
  for (auto& slot : routines_)
    if (slot->Waiting(RoutineWait::Seconds) && slot->suspendFrame < Frame() && Now() >= slot->wake)
      due.push_back(slot.get());
  // Asked again because a routine resumed earlier in this loop may have stopped this one. If a
  // routine throws, the loop ends and those after it stay waiting for the next call.
  for (RoutineSlot* s : due)
    if (s->Waiting(RoutineWait::Seconds)) Resume(*s);
}

void Scene::RunEndOfFrame() {
  // Gathered before any resumes, so a routine that waits for the end of frame again runs at the
  // next call, not in this one.
  std::vector<RoutineSlot*> due;
  for (auto& slot : routines_)
    if (slot->Waiting(RoutineWait::EndOfFrame)) due.push_back(slot.get());
  for (RoutineSlot* s : due)
    if (s->Waiting(RoutineWait::EndOfFrame)) Resume(*s);
}

void Scene::AddDelayedCall(Component* owner, const std::string& op, float seconds) {
  if (owner->destroyed_ || ending_) return;
  // Checked when the call is added, so a wrong name fails at its source; RunDelayedCalls relies on
  // this and uses the operation it finds without a null test.
  if (!owner->type_ || !owner->type_->FindOp(op, ArgKind::None))
    throw std::logic_error("Invoke: " + owner->TypeName() + " has no operation '" + op +
                           "' without an argument");
  auto call = std::make_shared<DelayedCall>();
  call->owner = owner;
  call->life = owner->life_.Weak();
  call->op = op;
  call->due = Now() + seconds;
  call->seq = nextCall_++;
  delayed_.push_back(std::move(call));
}

// A null op cancels every pending call of the owner.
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
  double now = Now();
  for (auto& call : delayed_)
    if (call->due <= now) due.push_back(call);
  if (due.empty()) return;
  // The due calls leave the list before any runs. An operation that schedules itself again, even
  // with 0 seconds, is thus kept for the next pass instead of looping in this one.
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                [now](const auto& c) { return c->due <= now; }),
                 delayed_.end());
  // Calls with due times 1.0, 1.5 and 1.0, added in that order, run first, third, second.
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
    return a->due != b->due ? a->due < b->due : a->seq < b->seq;
  });
  for (auto& call : due) {
    // An earlier call in this pass may have destroyed the owner, so its life is checked before the
    // owner pointer is used.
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
  // A slot still running is kept even without a handle, since Resume goes on using it.
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const auto& s) { return !s->handle && !s->running; }),
                  routines_.end());
  // The plain pointers go before the owning lists below free the components, because the test
  // reads each component.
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
