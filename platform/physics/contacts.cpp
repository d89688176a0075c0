/*
 * Registers the collider types, tests their shapes against each other in world space and reports
 * contacts. Colliders enter the scene's ContactWorld on creation and leave it on destruction. Each
 * RunContacts builds the list of overlapping pairs, compares it with the stored one from the
 * previous run, and tells the components on both objects what began, continued or ended.
 */
#include "platform/physics/contacts.h"

#include <algorithm>
#include <cmath>

#include "platform/reflect/reflect.h"
#include "platform/core/scene.h"

namespace sf {

SF_COMPONENT_ABSTRACT(Collider, Component) {
  t.Field("tag", &Collider::tag);
  t.Field("layer", &Collider::layer);
  t.Field("contactMask", &Collider::contactMask);
  t.Field("center", &Collider::center);
  // InMask answers false for a layer outside this range, so such a volume would touch nothing and
  // be met by no ray.
  t.Check([](const Collider& c, ReadContext& ctx) {
    if (c.layer < 0 || c.layer >= Collider::kLayers) {
      ctx.Push("layer");
      ctx.Fault("a layer from 0 to 31", c.layer);
      ctx.Pop();
    }
  });
}
SF_COMPONENT(MeshCollider, Collider) {
  t.Field("size", &MeshCollider::size);
  t.Op("SetEnabled", &MeshCollider::Switch);
}
SF_COMPONENT(BoxCollider, Collider) { t.Field("size", &BoxCollider::size); }
SF_COMPONENT(SphereCollider, Collider) { t.Field("radius", &SphereCollider::radius); }

namespace {

// World space: centre, unit axes and half the extent along each axis.
struct Box {
  Vec3 c;
  Vec3 axis[3];
  float half[3];
};

Box WorldBoxOf(const Collider& c, Vec3 size) {
  const GameObject& o = c.gameObject();
  Vec3 s = o.lossyScale();
  Quat r = o.rotation();
  Box box;
  box.c = o.TransformPoint(c.center);
  box.axis[0] = r * Vec3{1, 0, 0};
  box.axis[1] = r * Vec3{0, 1, 0};
  box.axis[2] = r * Vec3{0, 0, 1};
  // Extents must not be negative, so a mirroring scale loses its sign: size 2 at scale -3 gives a
  // half extent of 3.
  box.half[0] = std::fabs(size.x * s.x) * 0.5f;
  box.half[1] = std::fabs(size.y * s.y) * 0.5f;
  box.half[2] = std::fabs(size.z * s.z) * 0.5f;
  return box;
}

// Boxes and flat meshes alike: a mesh is a box of no thickness.
Box WorldBox(const Collider& c) {
  if (c.shape() == Collider::Shape::Mesh) {
    Vec2 size = static_cast<const MeshCollider&>(c).size;
    return WorldBoxOf(c, {size.x, size.y, 0});
  }
  // Anything not a mesh is cast to a box here, so a sphere must never be passed; Overlaps sorts
  // them out first.
  return WorldBoxOf(c, static_cast<const BoxCollider&>(c).size);
}

struct Ball {
  Vec3 c;
  float r;
};

Ball WorldBall(const SphereCollider& sc) {
  const GameObject& o = sc.gameObject();
  Vec3 s = o.lossyScale();
  float k = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  return {o.TransformPoint(sc.center), sc.radius * k};
}

bool BallBall(const Ball& a, const Ball& b) { return Distance(a.c, b.c) <= a.r + b.r; }

// Finds the box's nearest point to the ball's centre by clamping the offset on each axis. With a
// half extent of 1 and a centre 3 out along that axis, the nearest point is at 1, so a radius of 2
// just touches. A centre inside the box is its own nearest point, at distance 0.
bool BoxBall(const Box& b, const Ball& s) {
  Vec3 d = s.c - b.c, closest = b.c;
  for (int i = 0; i < 3; ++i) {
    float t = Clamp(Dot(d, b.axis[i]), -b.half[i], b.half[i]);
    closest += b.axis[i] * t;
  }
  return Distance(closest, s.c) <= s.r;
}

// Separating-axis test of two oriented boxes.
bool BoxBox(const Box& a, const Box& b) {
  Vec3 t = b.c - a.c;
  auto separated = [&](Vec3 axis) {
    // Parallel edges have a cross product near zero, which gives no direction to test; the face
    // axes decide such pairs.
    if (axis.Length() < 1e-6f) return false;
    axis = axis.Normalized();
    float ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += a.half[i] * std::fabs(Dot(a.axis[i], axis));
      rb += b.half[i] * std::fabs(Dot(b.axis[i], axis));
    }
    // Strictly greater, so boxes that only touch count as overlapping: unit boxes side by side
    // compare 1 with 0.5 + 0.5.
    return std::fabs(Dot(t, axis)) > ra + rb;
  };
  for (int i = 0; i < 3; ++i)
    if (separated(a.axis[i]) || separated(b.axis[i])) return false;
  // Edge against edge: boxes can be apart while all six face axes show them overlapping.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separated(Cross(a.axis[i], b.axis[j]))) return false;
  return true;
}

}  // namespace

void Collider::OnCreate() { scene().Service<ContactWorld>().Add(this); }

void Collider::OnDestroy() { scene().Service<ContactWorld>().Remove(this); }

void ContactWorld::Remove(Collider* c) {
  // Keeps the remaining colliders in creation order, which the pairing in RunContacts relies on.
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
}

bool Collider::Overlaps(const Collider& other) const {
  if (shape() == Shape::Sphere && other.shape() == Shape::Sphere)
    return BallBall(WorldBall(static_cast<const SphereCollider&>(*this)),
                    WorldBall(static_cast<const SphereCollider&>(other)));
  if (shape() != Shape::Sphere && other.shape() != Shape::Sphere)
    return BoxBox(WorldBox(*this), WorldBox(other));
  // Exactly one of the two is a sphere by now.
  const Collider& box = shape() == Shape::Sphere ? other : *this;
  const auto& ball = static_cast<const SphereCollider&>(shape() == Shape::Sphere ? *this : other);
  return BoxBall(WorldBox(box), WorldBall(ball));
}

namespace {
enum class ContactKind { Enter, Stay, Exit };

void Tell(Collider* self, Collider* other, ContactKind kind) {
  if (!self) return;
  // Snapshot: a listener may add or remove components on its object.
  std::vector<Ref<Component>> listeners;
  for (auto& c : self->gameObject().components()) listeners.emplace_back(c.get());
  for (auto& ref : listeners) {
    // Looked up again at each turn, since an earlier listener may have destroyed or disabled this
    // one.
    Component* c = ref.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    if (kind == ContactKind::Enter) c->OnContactEnter(*other);
    else if (kind == ContactKind::Stay) c->OnContactStay(*other);
    else c->OnContactExit(*other);
  }
}
}  // namespace

void ContactWorld::RunContacts() {
  std::vector<Collider*> live;
  for (Collider* c : colliders_)
    if (c->IsActiveAndEnabled()) live.push_back(c);
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> now;
  // With j after i, each pair is tested once and holds the older volume first. The mask check
  // comes before the costlier shape test.
  for (size_t i = 0; i < live.size(); ++i)
    for (size_t j = i + 1; j < live.size(); ++j)
      if (&live[i]->gameObject() != &live[j]->gameObject() && live[i]->ContactsWith(*live[j]) &&
          live[i]->Overlaps(*live[j]))
        now.emplace_back(live[i], live[j]);
  // Compares first with first and second with second, which suffices because both lists keep the
  // same order within a pair.
  auto same = [](const auto& a, const auto& b) {
    return a.first.Raw() == b.first.Raw() && a.second.Raw() == b.second.Raw() &&
           a.first.Live() && a.second.Live();
  };
  auto had = [&](const auto& list, const auto& p) {
    return std::any_of(list.begin(), list.end(), [&](const auto& q) { return same(p, q); });
  };
  // The stored list is replaced before any listener runs, and the loops below walk local lists, so
  // what listeners do to volumes shows up in the next run's pairs. A volume switched off drops out
  // of them, which ends its contacts with an exit.
  auto last = std::move(touching_);
  touching_ = now;
  // Exits of pairs that ended, then enters and stays. A pair with a destroyed volume ends
  // silently: its other side cannot be handed a volume that no longer exists.
  for (auto& p : last)
    if (!had(now, p)) {
      Collider* a = p.first.Get();
      Collider* b = p.second.Get();
      if (a && b) {
        Tell(a, b, ContactKind::Exit);
        // Listeners on the first side may have destroyed either volume, so both are checked again
        // before the other side is told.
        if (p.first.Live() && p.second.Live()) Tell(b, a, ContactKind::Exit);
      }
    }
  for (auto& p : now) {
    // A pair overlapping for two runs and then parting gets Enter, Stay and Exit, one per run.
    ContactKind kind = had(last, p) ? ContactKind::Stay : ContactKind::Enter;
    Collider* a = p.first.Get();
    Collider* b = p.second.Get();
    // An exit listener or an earlier pair's listener may have destroyed one of these since the
    // list was built.
    if (!a || !b) continue;
    Tell(a, b, kind);
    if (p.second.Live() && p.first.Live()) Tell(b, a, kind);
  }
}

}  // namespace sf
