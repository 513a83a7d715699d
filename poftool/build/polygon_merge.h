// Coplanar neighbours back into one polygon: a modelling program hands the
// game's n-gons over as fans of triangles, and the file is smaller (and
// draws as the game's own) with the n-gon again.
#pragma once

#include <vector>

#include "poftool/build/build_geometry.h"

// Texture coordinates (16.16, 65536 one texture width) within which a
// corner's u,v counts as on the affine map of the polygon it joins: 1/16
// of a texel of a 64-texel texture.
const double kUvEpsilon = 64.0;

// `triangles` (each of area) merged into convex polygons of at most
// kMaxPolygonCorners corners: a triangle joins a polygon across an edge the
// two share (the same two points, the same u,v at both), when it has the
// same texture or colour and glow, its third corner lies on the polygon's plane
// (kOnPlaneEpsilon), its u,v on the polygon's affine map (kUvEpsilon), and
// the polygon stays convex. Corners keep the triangles' winding.
std::vector<BuildPolygon> MergeTriangles(const std::vector<PofVector>& points,
                                         const std::vector<BuildPolygon>& triangles);
