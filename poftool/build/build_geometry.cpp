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

PofVector ToFixed(Vec3d v) {
  return {static_cast<int32_t>(std::lround(v.x)), static_cast<int32_t>(std::lround(v.y)),
          static_cast<int32_t>(std::lround(v.z))};
}

PofVector ToFixedUnit(Vec3d unit) { return ToFixed(unit * 65536.0); }
