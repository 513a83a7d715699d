// The readers of `poftool build`: a glTF 2.0 file (.glb, or .gltf with its
// buffers beside it) or a Wavefront OBJ file (with its material library)
// as a BuildModel, the inverse of what `poftool convert` writes. Safe for
// untrusted input: a damaged file gives an error, never a crash.
//
// Axes and units are turned back once, here: the files' x is the mirror of
// the game's, `scale` output units make one model unit (1/50 of a game
// unit) as in convert, and a triangle's corners run counter-clockwise seen
// from its front, the reverse of the game's order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "poftool/build/build_model.h"

// Reads a file that the model file names (a .gltf's buffer, an .obj's
// material library), by the name as the model file gives it. False, with
// `error` saying why, when there is no such file.
typedef std::function<bool(const std::string& name, std::vector<uint8_t>& bytes, std::string& error)> CompanionReader;

struct ReadResult {
  BuildModel model;
  std::vector<std::string> notes;  // what was left out or assumed, one line each
  std::string error;               // why nothing could be read
};

// `binary`: a .glb; otherwise the JSON form. False, with result.error set,
// for a damaged file or one that names what the game cannot hold.
bool ReadGltfModel(const uint8_t* data, size_t size, bool binary, float scale, const CompanionReader& companions,
                   ReadResult& result);

bool ReadObjModel(const uint8_t* data, size_t size, float scale, const CompanionReader& companions, ReadResult& result);

// ---- The conversions both readers share ----

// A coordinate of the files (output units, the files' axes) as a 16.16
// value in the model file's axes; `axis` 0 (x) is mirrored. False when it
// does not fit the file's 32 bits.
bool FixedOfOutput(double value, int axis, float scale, int32_t& out);

// A texture coordinate of the files (1.0 is one texture width) as the
// model file's 16.16 value. False when it does not fit.
bool FixedOfTexCoord(double value, int32_t& out);

// The 15-bit colour (5 bits a channel, red highest) nearest to an sRGB
// colour of 0..1 a channel, the channels the game shows being 8 times their
// 5 bits. The inverse of the face colours that convert writes.
uint16_t FlatColourOfSrgb(double red, double green, double blue);

// A texture's name as the model file keeps it, from an image's name or
// file name: upper case, without a folder, an image extension or the
// "#NN" of an animation's frame. False, with `why`, when the game cannot
// hold it (the PIG's names have at most 8 characters).
bool TextureNameOf(const std::string& imageName, std::string& name, std::string& why);
