// Writes the sample models (and the bitmap of the textured cube) into a
// folder: make_samples [FOLDER], default "examples".
#include <cstdio>
#include <string>

#include "tools/pof_builder.h"

namespace {

typedef BytecodeBuilder::Point P;
typedef BytecodeBuilder::Corner C;

const int32_t kOne = kFixedOne;

std::vector<P> CubePoints(int32_t half) {
  return {{-half, -half, -half}, {half, -half, -half}, {half, half, -half}, {-half, half, -half},
          {-half, -half, half},  {half, -half, half},  {half, half, half},  {-half, half, half}};
}

Bytes TexturedCube() {
  const std::vector<C> quad = {{0, 0}, {kOne, 0}, {kOne, kOne}, {0, kOne}};
  BytecodeBuilder code;
  code.Points(CubePoints(kOne));
  const std::vector<std::vector<int32_t>> sides = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                                                   {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  for (const std::vector<int32_t>& side : sides) code.TexturedPolygon(0, side, quad);
  code.End();
  return PofBuilder(8).Header(0).Textures({"cubeface"}).Bytecode(code.code).file;
}

// Two submodels, the second stacked on the first, with flat and textured sides.
Bytes TwoParts() {
  BytecodeBuilder code;
  int32_t base = code.Position();
  code.SubmodelPoints(CubePoints(kOne / 2));
  code.FlatPolygon(0x7C00, {0, 1, 2, 3});
  code.FlatPolygon(0x03E0, {5, 4, 7, 6});
  code.FlatPolygon(0x001F, {4, 0, 3, 7});
  code.Opaque(4, 32);
  int32_t top = code.Position();
  code.SubmodelPoints({{0, 0, 0}, {kOne, 0, 0}, {0, kOne, 0}});
  code.TexturedPolygon(0, {8, 9, 10}, {{0, 0}, {kOne / 2, 0}, {0, kOne / 2}});
  code.End();
  return PofBuilder(8)
      .Header(2)
      .Submodel(0, -1, 0, 0, 0, base)
      .Submodel(1, 0, 0, 2 * kOne, 0, top)
      .Textures({"cubeface"})
      .Bytecode(code.code)
      .file;
}

// A file of a version no reader knows.
Bytes Broken() {
  BytecodeBuilder code;
  code.End();
  return PofBuilder(9).Header(0).Bytecode(code.code).file;
}

// 16 x 16: a red-to-blue gradient with a white cross.
Bytes CubeFaceBitmap() {
  Bytes pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool cross = x == 7 || x == 8 || y == 7 || y == 8;
      pixels.push_back(cross ? 255 : static_cast<uint8_t>(x * 16));         // blue
      pixels.push_back(cross ? 255 : 0);                                    // green
      pixels.push_back(cross ? 255 : static_cast<uint8_t>(255 - x * 16));   // red
    }
  return MakeBmp24(16, 16, pixels);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "examples";
  struct Sample {
    const char* name;
    Bytes bytes;
  } samples[] = {
      {"cube.pof", TexturedCube()},
      {"twoparts.pof", TwoParts()},
      {"broken.pof", Broken()},
      {"cubeface.bmp", CubeFaceBitmap()},
  };
  for (const Sample& s : samples) {
    std::string path = folder + "/" + s.name;
    if (!WriteBytesToFile(path, s.bytes)) {
      std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("wrote %s (%u bytes)\n", path.c_str(), static_cast<unsigned>(s.bytes.size()));
  }
  return 0;
}
