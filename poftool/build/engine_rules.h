// What the game engines need of a model file, from the limits of their
// loaders and renderers. Shared by `poftool build`, which never writes a
// file that breaks them, and `poftool hxm`, which refuses such a file.
#pragma once

#include <cstddef>
#include <string>

#include "poftool/archive/pof_file.h"

const size_t kGameMaxSubmodels = 10;
const size_t kGameMaxGuns = 8;
const size_t kGameAnimationStates = 5;  // rest, alert, fire, recoil, flinch
const size_t kGameMaxPoints = 1000;     // the interpreter's point buffer
// The morphing buffer of a robot leaving a materialisation centre: point
// numbers (start plus count) of every submodel below it.
const size_t kGameMorphPoints = 200;
const size_t kGameMaxTextures = 100;     // Descent 2's table of a model's textures
const size_t kDescent1MaxTextures = 50;  // Descent 1's
const size_t kGameMaxTextureName = 8;    // a PIG's bitmap names
// The engines read a model file whole into a buffer of this size, and the
// bytecode's own distances are int16.
const size_t kGameMaxModelBytes = 32768;

// Empty when the engines load and draw `model` without running past one of
// their tables or buffers; otherwise one line saying what breaks and the
// limit, as the user reads it ("11 submodels, the games allow 10"): the
// submodels, guns, animation states and textures, the file's size, and in
// the bytecode as the engines walk it (from byte 0, into every sorting
// side and call) the points, the corners of a polygon, the texture and
// submodel numbers it names, and that every instruction lies inside it.
std::string CheckEngineLimits(const PofFile& model);

// Empty when `model` follows every rule of a model that `poftool build`
// writes (engine limits above, then): submodel 0's code at byte 0; every
// submodel's code starting with its own DEFP_START, whose start is the
// number of points before it in the bytecode (the plug-in numbers them so),
// its polygons naming only those points; every call of a child from its
// parent's code, once, at the child's code with the child's number and
// offset; every polygon of 3 to 24 corners, convex (a side shorter than
// 1/256 of a unit too short to tell an outside by) and flat on the plane
// of its winding through its point (kOnPlaneEpsilon), its unit normal that
// of its winding; every sorting plane's front side holding only polygons in front
// of it or on it, its back side only those behind or on it; texture
// numbers 0 to k - 1 each used; the radius, box and submodel radii holding
// every point. Otherwise the first rule broken, and where.
std::string CheckBuiltModel(const PofFile& model);
