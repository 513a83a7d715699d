// The painter's order of one submodel: a tree of sorting planes (the
// bytecode's SORTNORM) over its polygons and the calls of its child
// submodels, so that the engines' software renderer, which draws the far
// side of each plane first, draws everything back to front.
//
// A set needs no plane when its items can be put in one order in which
// each item can never hide one drawn before it: A may go before B when A
// lies behind B's plane (B, seen, is never behind A) or B lies in front of
// A's plane (B, drawn later, is the nearer one). Such a set is a leaf, in
// that order. Otherwise a plane of one of its polygons divides it: the one
// of least cost, `cutCost` for each polygon it cuts plus the difference of the two
// sides' counts, among those that leave items on both sides. A polygon on
// the plane goes with the side its normal faces; one across it is cut in
// two, the new corners' u,v interpolated along the cut edge and their
// points added to the submodel's (one epsilon says which side a point is
// on, everywhere: half of kOnPlaneEpsilon, leaving the rest to the
// rounding of the points that later cuts make). A child submodel that a
// plane would cut (its points at rest on both sides) rules that plane out;
// a set that no plane can divide (child submodels that overlap) becomes a
// leaf in the best order there is.
#pragma once

#include <cstdint>
#include <vector>

#include "poftool/build/build_geometry.h"

// A child submodel as the sorting sees it: where its points (and those of
// its own children) lie at rest, in its parent's frame.
struct DrawCall {
  int32_t submodel = 0;
  std::vector<Vec3d> points;
};

struct DrawItem {
  bool call = false;  // a child's call, or a polygon
  int32_t index = 0;  // into the calls, or the polygons
};

struct DrawNode {
  bool leaf = true;
  Plane plane = {};  // a plane node's, as the file stores it
  PofVector normal = {}, point = {};
  int32_t front = -1, back = -1;  // a plane node's two sides (nodes)
  std::vector<DrawItem> items;    // a leaf's, in drawing order
};

// The sorting tree of `polygons` and `calls`; node 0 is its root. Cut
// polygons are replaced by their pieces in `polygons` (a piece where the
// polygon was, the other at the end) and new points are added to `points`.
// Only planes that cut at most `maxCuts` polygons divide a set (fewer for
// a model that would not fit the engines' buffer otherwise): what they
// cannot order becomes a leaf in the best order there is.
// `cutCost` weighs a cut polygon against a count of imbalance.
std::vector<DrawNode> BuildDrawTree(std::vector<PofVector>& points, std::vector<BuildPolygon>& polygons,
                                    const std::vector<DrawCall>& calls, size_t maxCuts = SIZE_MAX,
                                    double cutCost = 20.0);

// The plane of a polygon as the file stores it (normal rounded to 16.16,
// through its first corner); false for a polygon of no area.
bool StoredPolygonPlane(const std::vector<PofVector>& points, const BuildPolygon& polygon, PofVector& normal,
                        Plane& plane);
