// A model on its way back into the game: what the glTF and OBJ readers make
// of their files (build_readers), and what the model compiler turns into a
// model file (model_compiler). Everything is already in the model file's
// own axes and units: points and offsets as 16.16 fixed point, texture
// coordinates as the file's own u,v (16.16, 1.0 is one texture width).
// The readers convert once, at their edge; the compiler never sees floats
// of the input formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "poftool/archive/pof_file.h"  // PofVector, PofAngles, PofFile

// One corner of a triangle: a point of its submodel, and where it lies on
// the texture (unused for a flat colour).
struct BuildCorner {
  int32_t point = 0;  // index into BuildSubmodel::points
  int32_t u = 0, v = 0;
};

// Corners in the order a polygon of the game's own files lists them, so
// that the compiler's normal from that winding faces outward: the engines'
// normal of corners p0, p1, p2 is (p1 - p0) x (p2 - p1), and every polygon
// of the game's files stores that normal (the file's left-handed axes: x
// right, y up, z forward), so seen from the front, outside, the corners
// run clockwise. Their facing test draws a polygon when the viewer is on
// its normal's side.
struct BuildTriangle {
  BuildCorner corners[3];
  int32_t texture = -1;  // index into BuildModel::textures; -1 for a flat colour
  uint16_t colour = 0;   // 15-bit RGB (5 bits each, red highest) of a flat triangle
  // The engines' glow number (a GLOW instruction before the polygon) whose
  // value lights it instead of its facing, as the ship's exhaust; -1 for none.
  int16_t glow = -1;
};

struct BuildSubmodel {
  std::string name;      // where it came from (a node's or group's name), for messages
  int32_t parent = -1;   // -1 only for submodel 0, the root
  PofVector offset = {};  // its origin from its parent's
  std::vector<PofVector> points;  // from its own origin
  std::vector<BuildTriangle> triangles;
};

struct BuildGun {
  int32_t submodel = 0;
  PofVector point = {};      // from its submodel's origin
  PofVector direction = {};  // unit length (0x10000), the way it fires
};

struct BuildModel {
  std::vector<BuildSubmodel> submodels;  // entry i is submodel number i
  std::vector<std::string> textures;     // texture number i, upper case
  std::vector<BuildGun> guns;            // entry i is gun number i
  bool hasAnimation = false;
  // animation[state][submodel]: the 5 states (rest, alert, fire, recoil,
  // flinch), one angle triple per submodel.
  std::vector<std::vector<PofAngles>> animation;
};
