// Small models for the tests of what poftool makes of an import: square
// plates with a letter texture or a flat colour, and helpers that import a
// model with its bitmaps beside it.
#pragma once

#include <string>
#include <vector>

#include "poftool/scene/file_texcoords.h"
#include "poftool/scene/scene.h"
#include "poftool/scene/submodel_tree.h"
#include "poftool/texture_alpha.h"
#include "testing/jointed_sample.h"
#include "testing/samples.h"
#include "testing/test_support.h"

namespace fixtures {

typedef BytecodeBuilder::Point P;
const int32_t kOne = kFixedOne;
// Texel coordinates keep only the fraction: the far edge of a texture.
const int32_t kEdge = 0xFE00;

// The letter F on 16 x 16 texels (x right, y down from the top row).
inline bool LetterTexel(int32_t x, int32_t y) {
  bool stem = x >= 2 && x <= 5 && y >= 1 && y <= 14;
  bool top = x >= 2 && x <= 13 && y >= 1 && y <= 4;
  bool middle = x >= 2 && x <= 10 && y >= 7 && y <= 9;
  return stem || top || middle;
}

// The letter in red on white.
inline Bytes LetterBitmap() {
  Bytes pixels;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      bool letter = LetterTexel(x, y);
      pixels.push_back(letter ? 0 : 255);    // blue
      pixels.push_back(letter ? 0 : 255);    // green
      pixels.push_back(255);                 // red
    }
  return MakeBmp24(16, 16, pixels);
}

// Bitmaps that differ from each other: one colour all over.
inline Bytes SolidBitmap(uint8_t red, uint8_t green, uint8_t blue, int32_t side = 8) {
  Bytes pixels;
  for (int32_t i = 0; i < side * side; ++i) {
    pixels.push_back(blue);
    pixels.push_back(green);
    pixels.push_back(red);
  }
  return MakeBmp24(side, side, pixels);
}

using samples::FrontSquare;

struct Plate {
  std::vector<P> corners;
  int32_t texture = -1;  // -1: flat
  int32_t color = 0;     // 15-bit colour of a flat plate
};

inline Plate FlatPlate(std::vector<P> corners, int32_t color) {
  Plate p;
  p.corners = std::move(corners);
  p.color = color;
  return p;
}

inline Plate TexturedPlate(std::vector<P> corners, int32_t texture) {
  Plate p;
  p.corners = std::move(corners);
  p.texture = texture;
  return p;
}

// The plates' points in one list, then one polygon per plate. A textured
// plate's corners take its texture's four corners in order.
inline Bytes PlatesModel(const std::vector<Plate>& plates, const std::vector<std::string>& textures) {
  BytecodeBuilder code;
  std::vector<P> points;
  for (const Plate& p : plates) points.insert(points.end(), p.corners.begin(), p.corners.end());
  code.Points(points);
  int32_t first = 0;
  for (const Plate& p : plates) {
    std::vector<int32_t> corners;
    for (size_t k = 0; k < p.corners.size(); ++k) corners.push_back(first + static_cast<int32_t>(k));
    if (p.texture < 0) {
      code.FlatPolygon(p.color, corners);
    } else {
      std::vector<BytecodeBuilder::Corner> uv = {{0, 0}, {kEdge, 0}, {kEdge, kEdge}, {0, kEdge}};
      uv.resize(p.corners.size(), BytecodeBuilder::Corner{0, 0});
      code.TexturedPolygon(p.texture, corners, uv);
    }
    first += static_cast<int32_t>(p.corners.size());
  }
  code.End();
  return PofBuilder(8).Header(0).Textures(textures).Bytecode(code.code).file;
}

// A plate two units square facing the front, textured with the letter F:
// seen from the front the letter reads as it stands in its bitmap.
inline Bytes LetterPlate() { return PlatesModel({TexturedPlate(FrontSquare(kOne), 0)}, {"letterf"}); }

// One plate with the letter F at its corners' own u,v (16.16, one per
// corner of `corners`, in their order): point k is corner k.
inline Bytes LetterPlateAt(const std::vector<P>& corners, const std::vector<BytecodeBuilder::Corner>& uv) {
  BytecodeBuilder code;
  code.Points(corners);
  std::vector<int32_t> points;
  for (size_t k = 0; k < corners.size(); ++k) points.push_back(static_cast<int32_t>(k));
  code.TexturedPolygon(0, points, uv);
  code.End();
  return PofBuilder(8).Header(0).Textures({"letterf"}).Bytecode(code.code).file;
}

// Imports `model` with `files` in the current folder, as the host would.
inline ImportOutcome ImportWithFiles(const Bytes& model, const std::vector<SampleFile>& files) {
  TempDir dir;
  for (const SampleFile& f : files) dir.Write(f.name, f.bytes);
  CurrentDirScope cd(dir.Path());
  return ImportBytes(model);
}

inline Scene SceneOf(const Bytes& model, const std::vector<SampleFile>& files = {},
                     float scale = kDefaultSceneScale) {
  return BuildScene(ImportWithFiles(model, files), scale);
}

inline Scene LetterScene() { return SceneOf(LetterPlate(), {{"letterf.bmp", LetterBitmap()}}); }

// An 8-bit bitmap `side` texels square as the game's are: white (index 1)
// with a window of the transparent index 255 (shown magenta) where
// `window` says, and a top row of index 254 (dark blue).
const uint8_t kWhiteIndex = 1;
const uint8_t kSuperTransparentIndex = 254;
inline Bytes GrilleBitmap(int32_t side, bool (*window)(int32_t x, int32_t y, int32_t side)) {
  Bytes palette(768, 0);
  for (int k = 0; k < 3; ++k) palette[3 * kWhiteIndex + static_cast<size_t>(k)] = 255;
  palette[3 * 254] = 120;                  // blue
  palette[3 * 255] = palette[3 * 255 + 2] = 255;  // blue and red
  Bytes indices;
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x)
      indices.push_back(window(x, y, side) ? kTransparentIndex : y == 0 ? kSuperTransparentIndex : kWhiteIndex);
  return MakeBmpIndexed(side, side, 8, palette, indices);
}
inline bool CentreWindow(int32_t x, int32_t y, int32_t side) {
  return x >= side / 4 && x < 3 * side / 4 && y >= side / 4 && y < 3 * side / 4;
}
inline bool LeftHalfWindow(int32_t x, int32_t, int32_t side) { return x < side / 2; }

// The scene as convert builds it: imported with `files` in a folder, and
// the game's transparent colour read from the bitmaps there.
inline Scene MaskedSceneOf(const Bytes& model, const std::vector<SampleFile>& files) {
  TempDir dir;
  for (const SampleFile& f : files) dir.Write(f.name, f.bytes);
  ImportOutcome outcome;
  {
    CurrentDirScope cd(dir.Path());
    outcome = ImportBytes(model);
  }
  Scene scene = BuildScene(outcome, kDefaultSceneScale);
  MaskTransparentTexels(scene, dir.Path());
  return scene;
}

using samples::JointedAngles;
using samples::JointedModel;
using samples::JointedOptions;
using samples::JointedPof;

// The scene as convert builds it from the model file, with the file's own
// tree where the tools read the file; `warnings` what the user is told.
inline Scene TreeSceneOf(const Bytes& model, std::vector<std::string>* warnings = nullptr) {
  Scene scene = SceneOf(model);
  std::vector<std::string> told = PlaceModelFile(scene, model.data(), static_cast<uint32_t>(model.size()));
  if (warnings) *warnings = told;
  return scene;
}

// The scene as convert builds it by default: the texture positions of
// `file` (the model file the import read, unless told otherwise), with
// `warnings` what the user is told.
inline Scene FileTexCoordsSceneOf(const Bytes& model, const std::vector<SampleFile>& files,
                                  std::vector<std::string>* warnings = nullptr, const Bytes* file = nullptr) {
  Scene scene = SceneOf(model, files);
  const Bytes& read = file ? *file : model;
  std::vector<std::string> told = UseFileTexCoords(scene, read.data(), static_cast<uint32_t>(read.size()));
  if (warnings) *warnings = told;
  return scene;
}

}  // namespace fixtures
