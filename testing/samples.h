// The project's sample models and bitmaps, built in memory: written out by
// make_samples, swept byte by byte by the tests, and the seeds of the fuzz
// corpora.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "testing/pof_builder.h"

struct SampleFile {
  std::string name;
  Bytes bytes;
};
inline void PrintTo(const SampleFile& f, std::ostream* os) { *os << f.name; }

namespace samples {

typedef BytecodeBuilder::Point P;
typedef BytecodeBuilder::Corner C;

const int32_t kOne = kFixedOne;

// A square in the game's axes facing the front (+z), its corners clockwise
// as seen from there, the game's way: the viewer's top-left, top-right,
// bottom-right, bottom-left. The viewer's left is +x.
inline std::vector<P> FrontSquare(int32_t half, int32_t z = 0, int32_t cx = 0, int32_t cy = 0) {
  return {{cx + half, cy + half, z}, {cx - half, cy + half, z}, {cx - half, cy - half, z}, {cx + half, cy - half, z}};
}

inline std::vector<P> CubePoints(int32_t half) {
  return {{-half, -half, -half}, {half, -half, -half}, {half, half, -half}, {-half, half, -half},
          {-half, -half, half},  {half, -half, half},  {half, half, half},  {-half, half, half}};
}

inline Bytes TexturedCubeCode() {
  // Texel coordinates keep only the fraction, so 1.0 would wrap to 0: the
  // far edge is 0xFE00, the largest fraction that still rounds to texel 64.
  const int32_t edge = 0xFE00;
  const std::vector<C> quad = {{0, 0}, {edge, 0}, {edge, edge}, {0, edge}};
  BytecodeBuilder code;
  code.Points(CubePoints(kOne));
  const std::vector<std::vector<int32_t>> sides = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                                                   {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  for (const std::vector<int32_t>& side : sides) code.TexturedPolygon(0, side, quad);
  code.End();
  return code.code;
}

inline Bytes TexturedCube() { return PofBuilder(8).Header(0).Textures({"cubeface"}).Bytecode(TexturedCubeCode()).file; }

// Two submodels, the second stacked on the first, with flat and textured
// sides; `base` and `top` are where their code starts.
inline Bytes TwoPartsCode(int32_t* base, int32_t* top) {
  BytecodeBuilder code;
  *base = code.Position();
  code.SubmodelPoints(CubePoints(kOne / 2));
  code.FlatPolygon(0x7C00, {0, 1, 2, 3});
  code.FlatPolygon(0x03E0, {5, 4, 7, 6});
  code.FlatPolygon(0x001F, {4, 0, 3, 7});
  code.Opaque(4, 32);
  *top = code.Position();
  code.SubmodelPoints({{0, 0, 0}, {kOne, 0, 0}, {0, kOne, 0}});
  code.TexturedPolygon(0, {8, 9, 10}, {{0, 0}, {kOne / 2, 0}, {0, kOne / 2}});
  code.End();
  return code.code;
}

inline Bytes TwoParts() {
  int32_t base = 0, top = 0;
  Bytes code = TwoPartsCode(&base, &top);
  return PofBuilder(8)
      .Header(2)
      .Submodel(0, -1, 0, 0, 0, base)
      .Submodel(1, 0, 0, 2 * kOne, 0, top)
      .Textures({"cubeface"})
      .Bytecode(code)
      .file;
}

// A file of a version no reader knows.
inline Bytes Broken() {
  BytecodeBuilder code;
  code.End();
  return PofBuilder(9).Header(0).Bytecode(code.code).file;
}

// 16 x 16: a red-to-blue gradient with a white cross.
inline Bytes CubeFaceBitmap() {
  Bytes pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool cross = x == 7 || x == 8 || y == 7 || y == 8;
      pixels.push_back(cross ? 255 : static_cast<uint8_t>(x * 16));        // blue
      pixels.push_back(cross ? 255 : 0);                                   // green
      pixels.push_back(cross ? 255 : static_cast<uint8_t>(255 - x * 16));  // red
    }
  return MakeBmp24(16, 16, pixels);
}

// A ramp of n values from `from` in steps of `step`, wrapping at 256.
inline Bytes Ramp(size_t n, int from, int step) {
  Bytes b;
  for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(from + step * static_cast<int>(i)));
  return b;
}

}  // namespace samples

// What make_samples writes: the models and the bitmap of the textured cube.
inline std::vector<SampleFile> SampleModels() {
  return {{"cube.pof", samples::TexturedCube()}, {"twoparts.pof", samples::TwoParts()},
          {"broken.pof", samples::Broken()}};
}

// Bitmaps of every depth the reader takes, in sizes that are kept as they
// are, enlarged and shrunk, with odd widths whose rows need padding.
inline std::vector<SampleFile> SampleBitmaps() {
  using samples::Ramp;
  return {
      {"cubeface.bmp", samples::CubeFaceBitmap()},
      {"rgb3x1.bmp", MakeBmp24(3, 1, Ramp(9, 0, 40))},
      {"rgb300x2.bmp", MakeBmp24(300, 2, Ramp(1800, 7, 13))},
      {"grey8bit5x3.bmp", MakeBmpIndexed(5, 3, 8, Ramp(768, 0, 1), Ramp(15, 0, 17))},
      {"nibbles9x2.bmp", MakeBmpIndexed(9, 2, 4, Ramp(48, 0, 16), Ramp(18, 0, 1))},
  };
}
