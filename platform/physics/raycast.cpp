#include "platform/physics/raycast.h"

#include <algorithm>
#include <cmath>

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sf {

const std::string& RaycastHit::tag() const {
  static const std::string none;
  return collider ? collider->tag : none;
}

namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Distance along the ray to where it enters a sphere, or a negative value.
float HitSphere(const SphereCollider& sc, const Ray& ray, Vec3* normal) {
  const GameObject& o = sc.gameObject();
  Vec3 s = o.lossyScale();
  float r = sc.radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  // The common case, no offset, skips a second walk up the parents.
  Vec3 c = sc.center == Vec3{} ? o.position() : o.TransformPoint(sc.center);
  Vec3 m = ray.origin - c;
  float b = Dot(m, ray.direction);
  float q = Dot(m, m) - r * r;
  // Starting inside (or on) the ball does not count; nor does a ball behind the origin.
  if (q <= 0 || b > 0) return -1;
  float disc = b * b - q;
  if (disc < 0) return -1;
  float t = -b - std::sqrt(disc);
  if (t < 0) return -1;
  *normal = ((ray.origin + ray.direction * t) - c).Normalized();
  return t;
}

// Slab test in the box's own frame; `thin` boxes (flat meshes) are met from either side.
float HitBox(const Collider& col, Vec3 size, const Ray& ray, Vec3* normal, bool flat, Vec2* uv) {
  const GameObject& o = col.gameObject();
  Vec3 s = o.lossyScale();
  Vec3 half{std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f, std::fabs(size.z * s.z) * 0.5f};
  Vec3 pos = o.position();
  // Most boxes a cast meets lie off the ray: their bounding ball rejects them before the
  // rotation (another walk up the parents) is needed.
  {
    Vec3 sc = Vec3::Scale(s, col.center);
    float reach = half.Length() + sc.Length();
    Vec3 m = ray.origin - pos;
    float b = Dot(m, ray.direction);
    float q = Dot(m, m) - reach * reach;
    if (q > 0 && (b > 0 || b * b < q)) return -1;
  }
  Quat r = o.rotation();
  Quat inv = r.Inverse();
  Vec3 c = pos + r * Vec3::Scale(s, col.center);
  Vec3 org = inv * (ray.origin - c), dir = inv * ray.direction;
  if (flat) {
    if (!(half.x > 0) || !(half.y > 0) || std::fabs(dir.z) < 1e-12f) return -1;
    float t = -org.z / dir.z;
    if (!(t >= 0)) return -1;
    Vec3 p = org + dir * t;
    if (std::fabs(p.x) > half.x || std::fabs(p.y) > half.y) return -1;
    *normal = r * Vec3{0, 0, dir.z > 0 ? -1.0f : 1.0f};
    // Local -x, -y corner is (0, 0); scale signs flip the quad's axes with it.
    float u = p.x / (2 * half.x), v = p.y / (2 * half.y);
    if (s.x < 0) u = -u;
    if (s.y < 0) v = -v;
    *uv = {u + 0.5f, v + 0.5f};
    return t;
  }
  float o3[3] = {org.x, org.y, org.z}, d3[3] = {dir.x, dir.y, dir.z}, h3[3] = {half.x, half.y, half.z};
  float tmin = -std::numeric_limits<float>::infinity(), tmax = std::numeric_limits<float>::infinity();
  int axis = -1;
  float sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d3[i]) < 1e-12f) {
      if (o3[i] < -h3[i] || o3[i] > h3[i]) return -1;
      continue;
    }
    float t1 = (-h3[i] - o3[i]) / d3[i], t2 = (h3[i] - o3[i]) / d3[i];
    float enterSign = -1;  // entering through the -h face
    if (t1 > t2) {
      std::swap(t1, t2);
      enterSign = 1;
    }
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
      sign = enterSign;
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return -1;
  }
  // Inside the box at the start: no entry.
  if (axis < 0 || tmin < 0) return -1;
  Vec3 n{};
  (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
  *normal = r * n;
  return tmin;
}

}  // namespace

namespace Physics {

bool RaycastCollider(const Collider& col, const Ray& ray, RaycastHit* hit, float maxDistance) {
  if (!col.IsActiveAndEnabled() || !(maxDistance >= 0) || !Finite(ray.origin) || !Finite(ray.direction))
    return false;
  Vec3 normal{};
  Vec2 uv{};
  float t = -1;
  switch (col.shape()) {
    case Collider::Shape::Sphere: t = HitSphere(static_cast<const SphereCollider&>(col), ray, &normal); break;
    case Collider::Shape::Box:
      t = HitBox(col, static_cast<const BoxCollider&>(col).size, ray, &normal, false, &uv);
      break;
    case Collider::Shape::Mesh: {
      Vec2 size = static_cast<const MeshCollider&>(col).size;
      t = HitBox(col, {size.x, size.y, 0}, ray, &normal, true, &uv);
      break;
    }
  }
  if (!(t >= 0) || t > maxDistance) return false;
  if (hit) {
    hit->point = ray.GetPoint(t);
    hit->normal = normal;
    hit->distance = t;
    hit->collider = const_cast<Collider*>(&col);
    hit->textureCoord = uv;
  }
  return true;
}

bool Raycast(Scene& scene, const Ray& ray, RaycastHit* hit, float maxDistance, int32_t layerMask) {
  Ray r{ray.origin, ray.direction.Normalized()};
  if (!(r.direction.Length() > 0)) return false;
  RaycastHit best;
  bool any = false;
  // Ties go to the collider made first, so a cast answers the same every run.
  for (const Collider* c : scene.Service<ContactWorld>().colliders()) {
    if (!c->InMask(layerMask)) continue;
    RaycastHit h;
    if (RaycastCollider(*c, r, &h, maxDistance) && (!any || h.distance < best.distance)) {
      best = h;
      any = true;
    }
  }
  if (any && hit) *hit = best;
  return any;
}

}  // namespace Physics

}  // namespace sf
