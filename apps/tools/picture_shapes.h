#pragma once
// The shapes the level pictures are drawn from, in the sheet's picture coordinates: u to the
// right, v downwards, 0 to 1 across the sheet. A shape answers whether a point is inside; the
// generator samples it (8 x 8 where a pixel is partly in) into a 1024 x 1024 coverage mask.
//
// Curved outlines are smooth splines flattened into short edges; the edges are sorted into
// horizontal bands, so a point is tested against the few edges of its band and a whole level
// still renders in a fraction of a second.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sfcontent {

using Shape = std::function<bool(float u, float v)>;
using Pt = std::pair<float, float>;

constexpr float kPi = 3.14159265f;

inline Shape Circle(float cx, float cy, float r) {
  return [=](float u, float v) { return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= r * r; };
}
inline Shape Ellipse(float cx, float cy, float rx, float ry) {
  return [=](float u, float v) {
    const float x = (u - cx) / rx, y = (v - cy) / ry;
    return x * x + y * y <= 1;
  };
}
// An ellipse turned `degrees` clockwise on the sheet (v grows downwards).
inline Shape Oval(float cx, float cy, float rx, float ry, float degrees) {
  const float a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  return [=](float u, float v) {
    const float du = u - cx, dv = v - cy;
    const float x = (du * c + dv * s) / rx, y = (-du * s + dv * c) / ry;
    return x * x + y * y <= 1;
  };
}
inline Shape Rect(float u0, float v0, float u1, float v1) {
  return [=](float u, float v) { return u >= u0 && u < u1 && v >= v0 && v < v1; };
}
// A convex polygon given counter- or clockwise.
inline Shape Poly(std::vector<Pt> p) {
  return [p](float u, float v) {
    int sign = 0;
    for (size_t i = 0; i < p.size(); ++i) {
      const Pt& a = p[i];
      const Pt& b = p[(i + 1) % p.size()];
      const float cross = (b.first - a.first) * (v - a.second) - (b.second - a.second) * (u - a.first);
      const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
      if (s == 0) continue;
      if (sign == 0) sign = s;
      if (s != sign) return false;
    }
    return true;
  };
}
inline Shape Any(std::vector<Shape> parts) {
  return [parts](float u, float v) {
    for (const Shape& s : parts)
      if (s(u, v)) return true;
    return false;
  };
}
inline Shape Minus(Shape a, Shape b) {
  return [a, b](float u, float v) { return a(u, v) && !b(u, v); };
}
inline Shape Both(Shape a, Shape b) {
  return [a, b](float u, float v) { return a(u, v) && b(u, v); };
}
inline Shape Moved(Shape a, float du, float dv) {
  return [a, du, dv](float u, float v) { return a(u - du, v - dv); };
}
// The shape grown `k` times about (cx, cy).
inline Shape Scaled(Shape a, float cx, float cy, float k) {
  return [a, cx, cy, k](float u, float v) { return a(cx + (u - cx) / k, cy + (v - cy) / k); };
}
// A rectangle with corners rounded to `r`.
inline Shape RoundRect(float u0, float v0, float u1, float v1, float r) {
  return [=](float u, float v) {
    if (u < u0 || u >= u1 || v < v0 || v >= v1) return false;
    const float x = std::max({u0 + r - u, u - (u1 - r), 0.0f}), y = std::max({v0 + r - v, v - (v1 - r), 0.0f});
    return x * x + y * y <= r * r;
  };
}
// The shape mirrored about the vertical line u = `axis`.
inline Shape Mirrored(Shape a, float axis = 0.5f) {
  return [a, axis](float u, float v) { return a(2 * axis - u, v); };
}

// ---- Edges sorted into bands ----------------------------------------------------------------

struct Edge {
  float u0, v0, u1, v1;
  float w0 = 0, w1 = 0;  // half widths at the ends, for strokes
};

class Bands {
 public:
  Bands(std::vector<Edge> edges, float reach) : edges_(std::move(edges)) {
    v0_ = 1e9f, v1_ = -1e9f, u0_ = 1e9f, u1_ = -1e9f;
    for (const Edge& e : edges_) {
      v0_ = std::min({v0_, e.v0 - reach, e.v1 - reach}), v1_ = std::max({v1_, e.v0 + reach, e.v1 + reach});
      u0_ = std::min({u0_, e.u0 - reach, e.u1 - reach}), u1_ = std::max({u1_, e.u0 + reach, e.u1 + reach});
    }
    bands_.resize(kCount);
    for (size_t i = 0; i < edges_.size(); ++i) {
      const Edge& e = edges_[i];
      const float lo = std::min(e.v0, e.v1) - reach, hi = std::max(e.v0, e.v1) + reach;
      for (int b = Band(lo); b <= Band(hi); ++b) bands_[static_cast<size_t>(b)].push_back(i);
    }
  }
  bool Near(float u, float v) const { return u >= u0_ && u <= u1_ && v >= v0_ && v <= v1_; }
  const std::vector<size_t>& At(float v) const { return bands_[static_cast<size_t>(Band(v))]; }
  const Edge& operator[](size_t i) const { return edges_[i]; }

 private:
  static constexpr int kCount = 256;
  int Band(float v) const {
    const float span = std::max(v1_ - v0_, 1e-6f);
    return std::clamp(static_cast<int>((v - v0_) / span * kCount), 0, kCount - 1);
  }
  std::vector<Edge> edges_;
  std::vector<std::vector<size_t>> bands_;
  float u0_, v0_, u1_, v1_;
};

// Points along a Catmull-Rom spline through `p` (closed: round to the first point again),
// `perSpan` points between two given ones.
inline std::vector<Pt> Spline(const std::vector<Pt>& p, bool closed, int perSpan) {
  std::vector<Pt> out;
  const int n = static_cast<int>(p.size());
  auto at = [&](int i) {
    if (closed) return p[static_cast<size_t>((i % n + n) % n)];
    return p[static_cast<size_t>(std::clamp(i, 0, n - 1))];
  };
  const int spans = closed ? n : n - 1;
  for (int i = 0; i < spans; ++i) {
    const Pt a = at(i - 1), b = at(i), c = at(i + 1), d = at(i + 2);
    for (int k = 0; k < perSpan; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(perSpan), t2 = t * t, t3 = t2 * t;
      auto f = [&](float x0, float x1, float x2, float x3) {
        return 0.5f * (2 * x1 + (-x0 + x2) * t + (2 * x0 - 5 * x1 + 4 * x2 - x3) * t2 + (-x0 + 3 * x1 - 3 * x2 + x3) * t3);
      };
      out.push_back({f(a.first, b.first, c.first, d.first), f(a.second, b.second, c.second, d.second)});
    }
  }
  if (!closed) out.push_back(p.back());
  return out;
}

// A closed outline, tested by crossings (even-odd), so it may be concave.
inline Shape Outline(const std::vector<Pt>& q) {
  std::vector<Edge> edges;
  for (size_t i = 0; i < q.size(); ++i) {
    const Pt& a = q[i];
    const Pt& b = q[(i + 1) % q.size()];
    edges.push_back({a.first, a.second, b.first, b.second});
  }
  auto bands = std::make_shared<Bands>(std::move(edges), 0.0f);
  return [bands](float u, float v) {
    if (!bands->Near(u, v)) return false;
    bool in = false;
    for (size_t i : bands->At(v)) {
      const Edge& e = (*bands)[i];
      if ((e.v0 > v) != (e.v1 > v) && u < (e.u1 - e.u0) * (v - e.v0) / (e.v1 - e.v0) + e.u0) in = !in;
    }
    return in;
  };
}

// A smooth closed outline through the given points.
inline Shape Blob(const std::vector<Pt>& points, int perSpan = 16) { return Outline(Spline(points, true, perSpan)); }
// The same, mirrored about u = `axis`: the points give the right half from top to bottom.
inline Shape SymmetricBlob(const std::vector<Pt>& half, float axis = 0.5f, int perSpan = 16) {
  std::vector<Pt> all = half;
  for (size_t i = half.size(); i-- > 0;) {
    const float u = 2 * axis - half[i].first;
    if (std::fabs(u - half[i].first) > 1e-4f) all.push_back({u, half[i].second});
  }
  return Blob(all, perSpan);
}

// A brush stroke along a smooth open curve through `points`: `width` across at its start,
// `endWidth` at its end (the same when negative), with round ends.
inline Shape Brush(const std::vector<Pt>& points, float width, float endWidth = -1, int perSpan = 12) {
  if (endWidth < 0) endWidth = width;
  const std::vector<Pt> q = Spline(points, false, perSpan);
  std::vector<Edge> edges;
  const float n = static_cast<float>(q.size() - 1);
  for (size_t i = 0; i + 1 < q.size(); ++i) {
    const float t0 = static_cast<float>(i) / n, t1 = static_cast<float>(i + 1) / n;
    edges.push_back({q[i].first, q[i].second, q[i + 1].first, q[i + 1].second, (width + (endWidth - width) * t0) / 2,
                     (width + (endWidth - width) * t1) / 2});
  }
  auto bands = std::make_shared<Bands>(std::move(edges), std::max(width, endWidth) / 2);
  return [bands](float u, float v) {
    if (!bands->Near(u, v)) return false;
    for (size_t i : bands->At(v)) {
      const Edge& e = (*bands)[i];
      const float du = e.u1 - e.u0, dv = e.v1 - e.v0, l2 = du * du + dv * dv;
      const float t = l2 > 0 ? std::clamp(((u - e.u0) * du + (v - e.v0) * dv) / l2, 0.0f, 1.0f) : 0;
      const float x = e.u0 + du * t - u, y = e.v0 + dv * t - v, r = e.w0 + (e.w1 - e.w0) * t;
      if (x * x + y * y <= r * r) return true;
    }
    return false;
  };
}

// A leaf or a petal: pointed at both ends, `length` long and `width` across at its middle,
// its axis turned `degrees` clockwise from pointing right.
inline Shape Leaf(float cx, float cy, float length, float width, float degrees) {
  const float a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  const float h = length / 2, w = width / 2;
  return [=](float u, float v) {
    const float du = u - cx, dv = v - cy;
    const float x = (du * c + dv * s) / h, y = (-du * s + dv * c) / w;
    if (x <= -1 || x >= 1) return false;
    const float edge = 1 - x * x;  // a lens: widest at the middle, pointed at the tips
    return std::fabs(y) <= edge * (1 - 0.15f * x * x);
  };
}

// A rounded star: `points` tips on `outer`, the valleys on `inner`, each side a smooth curve.
inline Shape SoftStar(float cx, float cy, float outer, float inner, int points = 5, float turn = 0) {
  std::vector<Pt> p;
  for (int i = 0; i < 2 * points; ++i) {
    const float a = static_cast<float>(i) * kPi / static_cast<float>(points) + turn, r = i % 2 ? inner : outer;
    p.push_back({cx + r * std::sin(a), cy - r * std::cos(a)});
  }
  return Blob(p, 10);
}
// A five-pointed star with straight sides.
inline Shape Star(float cx, float cy, float outer, float inner) {
  std::vector<Pt> p;
  for (int i = 0; i < 10; ++i) {
    const float a = static_cast<float>(i) * kPi / 5, r = i % 2 ? inner : outer;
    p.push_back({cx + r * std::sin(a), cy - r * std::cos(a)});
  }
  return Outline(p);
}
inline Shape Ring(float cx, float cy, float r0, float r1) { return Minus(Circle(cx, cy, r1), Circle(cx, cy, r0)); }
// A heart, its dip at (cx, cy - size / 3) and its point at the bottom.
inline Shape Heart(float cx, float cy, float size) {
  const float s = size;
  return SymmetricBlob({{cx, cy - 0.28f * s}, {cx + 0.22f * s, cy - 0.5f * s}, {cx + 0.48f * s, cy - 0.32f * s},
                        {cx + 0.4f * s, cy + 0.05f * s}, {cx, cy + 0.5f * s}},
                       cx);
}
// A wavy band across the whole sheet: its top follows a gentle wave about `top`.
inline Shape Waves(float top, float amplitude, float waves, float phase = 0, float bottom = 1.01f) {
  return [=](float u, float v) {
    return v <= bottom && v >= top + amplitude * std::sin((u * waves + phase) * 2 * kPi);
  };
}

}  // namespace sfcontent
