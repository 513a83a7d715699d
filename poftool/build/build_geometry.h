// The geometry shared by the model compiler's passes and its checkers:
// polygons as corner lists over a submodel's points, and the one epsilon
// that says whether a point lies in front of a plane, behind it or on it.
// Points are the file's 16.16 integers; the geometry between them is done
// in double, which holds their products exactly enough for these tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "poftool/build/build_model.h"

// Distance from a plane (in 16.16 units, 1/65536 of a game unit) within
// which a point counts as on it: a polygon's corners lie on its plane within
// it, a sorting plane's two sides are told apart by it. Far above the
// rounding of a cut edge's new point (under one unit), far below any detail
// of the game's models.
const double kOnPlaneEpsilon = 64.0;

// The engines draw at most 24 corners of a polygon (their lists hold 25).
const int kMaxPolygonCorners = 24;

struct Vec3d {
  double x, y, z;
};

inline Vec3d ToVec(const PofVector& v) { return {double(v.x), double(v.y), double(v.z)}; }
inline Vec3d operator-(Vec3d a, Vec3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3d operator+(Vec3d a, Vec3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3d operator*(Vec3d a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(Vec3d a, Vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3d Cross(Vec3d a, Vec3d b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(Vec3d a) { return std::sqrt(Dot(a, a)); }

// A polygon of one submodel: corners in the game's winding (build_model.h),
// one texture or flat colour.
struct BuildPolygon {
  std::vector<BuildCorner> corners;
  int32_t texture = -1;
  uint16_t colour = 0;
  int16_t glow = -1;
};

// A plane as the engines' facing test reads it: in front where
// Dot(p - point, normal) > 0.
struct Plane {
  Vec3d normal;  // unit length
  Vec3d point;
};

inline double Distance(const Plane& plane, Vec3d p) { return Dot(p - plane.point, plane.normal); }

// The normal of a polygon's winding, the engines' cross product of
// consecutive edges (p1 - p0) x (p2 - p1) summed around it (Newell's sum),
// not normalised; zero for a polygon of no area.
Vec3d WindingNormal(const std::vector<PofVector>& points, const std::vector<BuildCorner>& corners);

// The plane of a polygon: its unit winding normal through its first corner.
// False for a polygon of no area.
bool PolygonPlane(const std::vector<PofVector>& points, const std::vector<BuildCorner>& corners, Plane& plane);

// Empty when `corners` are flat and convex as the engines draw a polygon:
// every corner within kOnPlaneEpsilon of the plane of the winding through
// the first, and inside every side (by kOnPlaneEpsilon, and by the
// rounding of the side's integer ends magnified at the corner's distance;
// a side shorter than 1/256 of a unit has no direction to judge by);
// otherwise what is wrong.
std::string FlatAndConvex(const std::vector<PofVector>& points, const std::vector<BuildCorner>& corners);

// A unit vector as the file stores it (each axis rounded to 16.16).
PofVector ToFixedUnit(Vec3d unit);
// A position rounded to the file's 16.16 integers.
PofVector ToFixed(Vec3d v);
