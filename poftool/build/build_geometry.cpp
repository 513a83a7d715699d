/*
 * Derives a polygon's plane from the order of its corners, then judges the polygon against it. The
 * summed edge products give a normal, which is scaled to unit length and placed at the first
 * corner. The shape test measures each corner against that plane and then against each side long
 * enough to have a direction.
 */
#include "poftool/build/build_geometry.h"

Vec3d WindingNormal(const std::vector<PofVector>& points, const std::vector<BuildCorner>& corners) {
  Vec3d sum = {0, 0, 0};
  const size_t n = corners.size();
  if (n < 3) return sum;
  // Edges from the first corner keep the products small and exact.
  const Vec3d origin = ToVec(points[static_cast<size_t>(corners[0].point)]);
  for (size_t i = 0; i < n; ++i) {
    Vec3d a = ToVec(points[static_cast<size_t>(corners[i].point)]) - origin;
    Vec3d b = ToVec(points[static_cast<size_t>(corners[(i + 1) % n].point)]) - origin;
    Vec3d c = ToVec(points[static_cast<size_t>(corners[(i + 2) % n].point)]) - origin;
    // Only the direction of the sum, and whether it is zero, can be relied on. Its length is no
    // fixed multiple of the area: a triangle gives 6 times its area, a square 4 times.
    sum = sum + Cross(b - a, c - b);
  }
  return sum;
}

bool PolygonPlane(const std::vector<PofVector>& points, const std::vector<BuildCorner>& corners, Plane& plane) {
  Vec3d n = WindingNormal(points, corners);
  double length = Length(n);
  if (!(length > 0)) return false;
  plane.normal = n * (1.0 / length);
  plane.point = ToVec(points[static_cast<size_t>(corners[0].point)]);
  return true;
}

std::string FlatAndConvex(const std::vector<PofVector>& points, const std::vector<BuildCorner>& corners) {
  Plane own;
  if (corners.size() < 3 || !PolygonPlane(points, corners, own)) return "has no area";
  const size_t m = corners.size();
  for (size_t i = 0; i < m; ++i) {
    const Vec3d a = ToVec(points[size_t(corners[i].point)]);
    const double off = std::fabs(Distance(own, a));
    if (off > kOnPlaneEpsilon)
      return "is not planar (corner " + std::to_string(i) + " of " + std::to_string(m) + " off by " +
             std::to_string(off) + ")";
    const Vec3d edge = ToVec(points[size_t(corners[(i + 1) % m].point)]) - a;
    const double length = Length(edge);
    if (!(length > 0)) return "repeats a corner";
    if (length < 256.0) continue;
    for (size_t j = 0; j < m; ++j) {
      const Vec3d to = ToVec(points[size_t(corners[j].point)]) - a;
      const double inside = Dot(Cross(edge, to), own.normal) / length;
      // The allowance grows with distance from the side's start. For a side 256 long and a corner
      // 2560 away it is 64 + 2 * 10 = 84 units.
      if (inside < -(kOnPlaneEpsilon + 2.0 * Length(to) / length))
        return "is not convex (corner " + std::to_string(j) + " outside side " + std::to_string(i) + " by " +
               std::to_string(-inside) + ", the side " + std::to_string(length) + " long)";
    }
  }
  return "";
}

PofVector ToFixed(Vec3d v) {
  return {static_cast<int32_t>(std::lround(v.x)), static_cast<int32_t>(std::lround(v.y)),
          static_cast<int32_t>(std::lround(v.z))};
}

PofVector ToFixedUnit(Vec3d unit) { return ToFixed(unit * 65536.0); }
