#include "poftool/build/polygon_merge.h"

#include <cstdint>
#include <unordered_map>

namespace {

uint64_t EdgeKey(int32_t a, int32_t b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); }

// u and v as affine functions of the plane's own coordinates, from three
// corners of the polygon that span it.
struct UvMap {
  Vec3d origin = {0, 0, 0}, e1 = {0, 0, 0}, e2 = {0, 0, 0};
  double u[3] = {0, 0, 0}, v[3] = {0, 0, 0};  // constant, along e1, along e2

  bool Fit(const std::vector<PofVector>& points, const BuildCorner c[3], Vec3d normal) {
    origin = ToVec(points[size_t(c[0].point)]);
    Vec3d d1 = ToVec(points[size_t(c[1].point)]) - origin;
    double l = Length(d1);
    if (!(l > 0)) return false;
    e1 = d1 * (1.0 / l);
    e2 = Cross(normal, e1);
    double s[3], t[3];
    for (int i = 0; i < 3; ++i) {
      Vec3d d = ToVec(points[size_t(c[i].point)]) - origin;
      s[i] = Dot(d, e1);
      t[i] = Dot(d, e2);
    }
    // Solve f = a + b s + c t through the three corners.
    double det = (s[1] - s[0]) * (t[2] - t[0]) - (s[2] - s[0]) * (t[1] - t[0]);
    if (std::fabs(det) < 1e-9) return false;
    auto solve = [&](const double f[3], double out[3]) {
      double b = ((f[1] - f[0]) * (t[2] - t[0]) - (f[2] - f[0]) * (t[1] - t[0])) / det;
      double cc = ((s[1] - s[0]) * (f[2] - f[0]) - (s[2] - s[0]) * (f[1] - f[0])) / det;
      out[0] = f[0] - b * s[0] - cc * t[0];
      out[1] = b;
      out[2] = cc;
    };
    double fu[3] = {double(c[0].u), double(c[1].u), double(c[2].u)};
    double fv[3] = {double(c[0].v), double(c[1].v), double(c[2].v)};
    solve(fu, u);
    solve(fv, v);
    return true;
  }

  bool Holds(const std::vector<PofVector>& points, const BuildCorner& c) const {
    Vec3d d = ToVec(points[size_t(c.point)]) - origin;
    double s = Dot(d, e1), t = Dot(d, e2);
    return std::fabs(u[0] + u[1] * s + u[2] * t - c.u) <= kUvEpsilon &&
           std::fabs(v[0] + v[1] * s + v[2] * t - c.v) <= kUvEpsilon;
  }
};

// Every corner on the inner side of every edge, seen along the normal:
// convex as a whole (local turns alone let a polygon wind round twice).
bool Convex(const std::vector<PofVector>& points, const std::vector<BuildCorner>& corners, Vec3d normal) {
  const size_t m = corners.size();
  for (size_t i = 0; i < m; ++i) {
    const Vec3d a = ToVec(points[size_t(corners[i].point)]);
    const Vec3d edge = ToVec(points[size_t(corners[(i + 1) % m].point)]) - a;
    const double length = Length(edge);
    if (!(length > 0)) return false;
    for (size_t j = 0; j < m; ++j)
      if (Dot(Cross(edge, ToVec(points[size_t(corners[j].point)]) - a), normal) / length < -kOnPlaneEpsilon / 4)
        return false;
  }
  return true;
}

// A polygon the engines draw as the triangles it joins: on the plane of
// its own winding normal (within half the epsilon, leaving the rest to
// cuts), convex, and still facing as it started.
bool Acceptable(const std::vector<PofVector>& points, const std::vector<BuildCorner>& corners, Vec3d start) {
  Plane exact;
  if (!PolygonPlane(points, corners, exact) || Dot(exact.normal, start) < 0.99) return false;
  for (const BuildCorner& c : corners)
    if (std::fabs(Distance(exact, ToVec(points[size_t(c.point)]))) > kOnPlaneEpsilon / 2) return false;
  return Convex(points, corners, exact.normal);
}

bool SameCorner(const BuildCorner& a, const BuildCorner& b, bool textured) {
  return a.point == b.point && (!textured || (a.u == b.u && a.v == b.v));
}

}  // namespace

std::vector<BuildPolygon> MergeTriangles(const std::vector<PofVector>& points,
                                         const std::vector<BuildPolygon>& triangles) {
  const size_t n = triangles.size();
  std::unordered_map<uint64_t, std::vector<uint32_t>> byEdge;
  for (uint32_t t = 0; t < n; ++t)
    for (int i = 0; i < 3; ++i)
      byEdge[EdgeKey(triangles[t].corners[size_t(i)].point, triangles[t].corners[size_t((i + 1) % 3)].point)].push_back(
          t);
  std::vector<bool> used(n, false);
  std::vector<BuildPolygon> out;
  for (uint32_t start = 0; start < n; ++start) {
    if (used[start]) continue;
    used[start] = true;
    BuildPolygon poly = triangles[start];
    const bool textured = poly.texture >= 0;
    Plane plane;
    UvMap uv;
    if (!PolygonPlane(points, poly.corners, plane) ||
        (textured && !uv.Fit(points, poly.corners.data(), plane.normal))) {
      out.push_back(poly);
      continue;
    }
    bool grown = true;
    while (grown && poly.corners.size() < size_t(kMaxPolygonCorners)) {
      grown = false;
      const size_t m = poly.corners.size();
      for (size_t i = 0; i < m && !grown; ++i) {
        const BuildCorner& a = poly.corners[i];
        const BuildCorner& b = poly.corners[(i + 1) % m];
        auto found = byEdge.find(EdgeKey(b.point, a.point));
        if (found == byEdge.end()) continue;
        for (uint32_t t : found->second) {
          if (used[t]) continue;
          const BuildPolygon& tri = triangles[t];
          if (tri.texture != poly.texture || (!textured && tri.colour != poly.colour) || tri.glow != poly.glow)
            continue;
          // The neighbour's corners b, a and its third one c, in its winding.
          int at = 0;
          while (tri.corners[size_t(at)].point != b.point) ++at;
          const BuildCorner& tb = tri.corners[size_t(at)];
          const BuildCorner& ta = tri.corners[size_t((at + 1) % 3)];
          const BuildCorner& c = tri.corners[size_t((at + 2) % 3)];
          if (!SameCorner(ta, a, textured) || !SameCorner(tb, b, textured)) continue;
          bool repeated = false;
          // By position: the submodel may hold a point twice.
          const PofVector& third = points[size_t(c.point)];
          for (const BuildCorner& k : poly.corners) {
            const PofVector& pk = points[size_t(k.point)];
            repeated = repeated || (pk.x == third.x && pk.y == third.y && pk.z == third.z);
          }
          if (repeated) continue;
          Plane own;
          if (!PolygonPlane(points, tri.corners, own) || Dot(own.normal, plane.normal) <= 0) continue;
          const Vec3d pc = ToVec(points[size_t(c.point)]);
          if (std::fabs(Distance(plane, pc)) > kOnPlaneEpsilon) continue;
          if (textured && !uv.Holds(points, c)) continue;
          std::vector<BuildCorner> joined = poly.corners;
          joined.insert(joined.begin() + std::ptrdiff_t(i + 1), c);
          if (!Acceptable(points, joined, plane.normal)) continue;
          used[t] = true;
          poly.corners.swap(joined);
          grown = true;
          break;
        }
      }
    }
    out.push_back(poly);
  }
  return out;
}
