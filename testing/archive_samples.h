// A small game of the project's own, for the tests, the fuzzers' seeds and
// the command-line fixtures: a HOG with two models and the palette, and a
// PIG of still, run-length coded, wide and animated bitmaps (the frames of
// the animation stored out of order).
#pragma once

#include <string>
#include <vector>

#include "testing/archive_builder.h"
#include "testing/samples.h"

namespace samples {

// The bitmaps' indices: a pattern of each texture's own, runs included,
// and values whose top three bits are set (which the code must escape).
inline Bytes TextureIndices(uint32_t width, uint32_t height, int seed) {
  Bytes b;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      b.push_back(static_cast<uint8_t>(x < width / 3 ? 0xE0 + seed : (x / 2 * 7 + y * 13 + seed * 29) & 0xFF));
  return b;
}

// A cube whose six sides carry the model's textures in turn.
inline Bytes CubeWithTextures(const std::vector<std::string>& textures) {
  const int32_t edge = 0xFE00;
  const std::vector<C> quad = {{0, 0}, {edge, 0}, {edge, edge}, {0, edge}};
  BytecodeBuilder code;
  code.Points(CubePoints(kOne));
  const std::vector<std::vector<int32_t>> sides = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                                                   {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  for (size_t i = 0; i < sides.size(); ++i)
    code.TexturedPolygon(static_cast<int32_t>(i % textures.size()), sides[i], quad);
  code.End();
  return PofBuilder(8).Header(0).Textures(textures).Bytecode(code.code).file;
}

struct SampleTexture {
  std::string name;
  int32_t frame;  // -1: still
  uint32_t width, height;
  bool rle;
  int seed;
};

// In the PIG's order.
inline std::vector<SampleTexture> SampleTextures() {
  return {
      {"door", -1, 16, 8, false, 1}, {"wall", -1, 32, 16, true, 2}, {"eye", 2, 8, 8, true, 5},
      {"eye", 0, 8, 8, true, 3},     {"eye", 1, 8, 8, false, 4},    {"door2", -1, 8, 8, false, 6},
      {"wide", -1, 300, 2, true, 7},
  };
}

// robot.pof names door, wall, eye (animated, 3 frames) and gone (in no
// PIG); clash.pof names door and door2, whose files door*.bmp both find.
inline Bytes SampleRobot() { return CubeWithTextures({"door", "wall", "eye", "gone"}); }
inline Bytes SampleClash() { return CubeWithTextures({"door", "door2"}); }

// The sample PIG's bitmaps; `swapped` stores palette indices 0 and 255
// swapped, as the Macintosh edition's PIG does.
inline PigBuilder SamplePigBitmaps(PigBuilder::Layout layout, bool swapped = false) {
  PigBuilder pig(layout);
  if (layout != PigBuilder::kDescent2) pig.sounds = 2;
  for (const SampleTexture& t : SampleTextures()) {
    Bytes indices = TextureIndices(t.width, t.height, t.seed);
    if (swapped)
      for (uint8_t& i : indices)
        if (i == 0 || i == 255) i = static_cast<uint8_t>(255 - i);
    pig.Add(t.name, t.frame, t.width, t.height, indices, t.rle);
  }
  return pig;
}

inline Bytes SamplePig(PigBuilder::Layout layout) { return SamplePigBitmaps(layout).Build(); }

inline const char* SamplePaletteName(PigBuilder::Layout layout) {
  return layout == PigBuilder::kDescent2 ? "groupa.256" : "palette.256";
}

inline Bytes SampleHog(PigBuilder::Layout layout) {
  return HogBuilder()
      .Entry("robot.pof", SampleRobot())
      .Entry(SamplePaletteName(layout), RampPaletteFile())
      .Entry("clash.pof", SampleClash())
      .Entry("readme.txt", Bytes{'h', 'i', '\n'})
      .file;
}

}  // namespace samples
