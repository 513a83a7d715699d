// What a model file shows, for judging a built file against what it was
// built from: its bytecode back into a BuildModel, and its surface, the
// triangles of each submodel and texture or colour with their positions
// and u,v, compared within stated tolerances.
#pragma once

#include <string>
#include <vector>

#include "poftool/archive/pof_file.h"
#include "poftool/build/build_geometry.h"

// `file`'s model as the engines draw it (the walk from byte 0, into every
// sorting side and call): each submodel's points from its DEFP_START (or
// DEFPOINTS), each polygon fanned into triangles (p0, pk-1, pk), with the
// glow number of a GLOW just before it, on the
// submodel whose code holds it, its point numbers made the submodel's own;
// the submodels' parents and offsets, the guns and the animation from the
// tables; textures as named. False, with `error`, for bytecode that names
// points no list of its submodel defined, or that the walk cannot follow.
bool DecompileModel(const PofFile& file, BuildModel& model, std::string& error);

struct SurfaceCorner {
  Vec3d position;  // in the submodel's frame, 16.16 units
  double u, v;
};

struct SurfaceTriangle {
  SurfaceCorner corners[3];
};

// The triangles of one submodel that show one texture (by name) or colour.
struct SurfacePatch {
  int32_t submodel = 0;
  std::string material;  // the texture's name, or "colour N", and " glow N" for a glowing one
  std::vector<SurfaceTriangle> triangles;
};

// The surface of `model`, one patch per submodel and material that shows
// any area, in submodel then material order. Triangles of no area stay: a polygon with
// a corner along a straight side fans into one, and it holds that corner.
std::vector<SurfacePatch> ModelSurface(const BuildModel& model);

// Positions within which two corners are the same (16.16 units: a
// thousandth of a game unit, above the rounding of a cut edge's point).
const double kSurfacePositionTolerance = 64.0;
// u,v within which two corners are the same (1/16 of a 64-texel texel).
const double kSurfaceUvTolerance = 64.0;
// The share by which two patches' areas, and their summed area normals
// (their orientation), may differ, beyond the area within the position
// tolerance of the original's edges (a needle of a cut, too thin to keep).
const double kSurfaceAreaTolerance = 1e-4;

// Empty when `built` shows what `original` shows: the same patches (but
// one of the original's of needles alone, triangles narrower than twice
// the position tolerance, which a cut may drop); in each every corner of
// the original's triangles but needles a corner of the built one (the same position and u,v) or on one of its triangles
// with the u,v there (the tip of a needle a cut left too thin to keep), every corner of the built one on one of the
// original's triangles with the u,v there, and the same area and orientation. Otherwise the first difference.
std::string CompareSurfaces(const std::vector<SurfacePatch>& original, const std::vector<SurfacePatch>& built);
