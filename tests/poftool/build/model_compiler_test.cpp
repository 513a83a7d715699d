// The model compiler on tiny models built here: every limit of the engines
// refused with what the model needs and the limit; a triangulated n-gon
// merged back into one polygon; a model whose faces see each other sorted
// by planes that really divide it, its polygons cut where they must be.
#include "poftool/build/model_compiler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "dll/common/byte_reader.h"
#include "dll/pof/bytecode_walk.h"
#include "poftool/build/engine_rules.h"
#include "poftool/build/model_surface.h"

namespace {

const int32_t kUnit = 65536;

BuildTriangle Tri(int32_t a, int32_t b, int32_t c, int32_t texture = 0) {
  BuildTriangle t;
  t.corners[0] = {a, 0, 0};
  t.corners[1] = {b, kUnit, 0};
  t.corners[2] = {c, kUnit, kUnit};
  t.texture = texture;
  return t;
}

// A box of one submodel, each face two triangles wound as the game winds
// them (its normal (p1 - p0) x (p2 - p1) outward), u,v continuous on a face.
BuildSubmodel Box(int32_t half) {
  BuildSubmodel s;
  for (int i = 0; i < 8; ++i)
    s.points.push_back({(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half});
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    BuildTriangle a, b;
    const int32_t u[4] = {0, kUnit, kUnit, 0}, v[4] = {0, 0, kUnit, kUnit};
    a.texture = b.texture = 0;
    for (int k = 0; k < 3; ++k) {
      a.corners[k] = {f[k], u[k], v[k]};
      const int m = k == 0 ? 0 : k + 1;
      b.corners[k] = {f[m], u[m], v[m]};
    }
    s.triangles.push_back(a);
    s.triangles.push_back(b);
  }
  return s;
}

BuildModel BoxModel() {
  BuildModel m;
  m.submodels.push_back(Box(kUnit));
  m.textures.push_back("RBOT001");
  return m;
}

struct LimitCase {
  const char* name;
  std::function<void(BuildModel&)> breakIt;
  const char* message;
};

class CompilerRefuses : public testing::TestWithParam<LimitCase> {};

TEST_P(CompilerRefuses, WhatBreaksALimitWithTheLimit) {
  BuildModel m = BoxModel();
  GetParam().breakIt(m);
  PofFile file;
  std::vector<std::string> notes;
  std::string error;
  EXPECT_FALSE(CompileModel(m, file, notes, error));
  if (GetParam().message)
    EXPECT_EQ(error, GetParam().message);
  else
    EXPECT_NE(error.find("the games read at most 32768"), std::string::npos) << error;
  EXPECT_TRUE(file.bytecode.empty());
}

BuildSubmodel Child(int32_t parent) {
  BuildSubmodel s = Box(kUnit / 4);
  s.parent = parent;
  s.offset = {2 * kUnit * (parent + 2), 0, 0};
  return s;
}

const LimitCase kLimitCases[] = {
    {"eleven_submodels",
     [](BuildModel& m) {
       for (int i = 0; i < 10; ++i) m.submodels.push_back(Child(0));
     },
     "11 submodels, the games allow 10"},
    {"nine_guns",
     [](BuildModel& m) {
       m.guns.assign(9, BuildGun{0, {}, {0, 0, kUnit}});
     },
     "9 guns, the games allow 8"},
    {"a_gun_off_the_model",
     [](BuildModel& m) {
       m.guns.assign(1, BuildGun{3, {}, {0, 0, kUnit}});
     },
     "gun 0 sits on submodel 3 of 1 submodels"},
    {"1001_points",
     [](BuildModel& m) {
       m.submodels[0].points.resize(1001, PofVector{0, 0, 0});
     },
     "1001 points, the games allow 1000"},
    {"a_long_texture_name", [](BuildModel& m) { m.textures[0] = "RBOT00123"; },
     "texture name \"RBOT00123\" of 9 characters, the PIG's names have 1 to 8"},
    {"101_textures",
     [](BuildModel& m) {
       for (int i = 1; i <= 100; ++i) {
         m.textures.push_back("T" + std::to_string(i));
         m.submodels[0].triangles.push_back(Tri(0, 2, 3, i));
       }
     },
     "101 textures, the games allow 100"},
    {"four_animation_states",
     [](BuildModel& m) {
       m.hasAnimation = true;
       m.animation.assign(4, std::vector<PofAngles>(1));
     },
     "4 animation states, the games have 5"},
    {"a_root_with_a_parent", [](BuildModel& m) { m.submodels[0].parent = 0; },
     "submodel 0 has parent 0, the root has none"},
    {"a_cycle_of_parents",
     [](BuildModel& m) {
       m.submodels.push_back(Child(2));
       m.submodels.push_back(Child(1));
     },
     "submodel 1 is its own ancestor, not a part of submodel 0"},
    {"no_submodels", [](BuildModel& m) { m.submodels.clear(); }, "no submodels, the games need at least 1"},
    {"a_model_beyond_32_kb",
     [](BuildModel& m) {
       // 330 separate quads facing every way: no merging, no 32 KB.
       BuildSubmodel& s = m.submodels[0];
       for (int i = 0; i < 330; ++i) {
         const int32_t base = int32_t(s.points.size());
         const int32_t x = (i % 10) * kUnit, y = ((i / 10) % 10) * kUnit, z = (i / 100) * kUnit;
         s.points.push_back({x, y, z});
         s.points.push_back({x + kUnit / 2, y, z + i});
         s.points.push_back({x + kUnit / 2, y + kUnit / 2, z + 2 * i});
         s.triangles.push_back(Tri(base, base + 1, base + 2));
       }
     },
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Limits, CompilerRefuses, testing::ValuesIn(kLimitCases),
                         [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// The opcodes of the bytecode in the plug-in's walk, with their counts.
std::vector<std::pair<int16_t, int16_t>> Instructions(const PofFile& file) {
  std::vector<std::pair<int16_t, int16_t>> out;
  ByteReader stream(file.bytecode.data(), uint32_t(file.bytecode.size()));
  PofInstruction in;
  while (NextInstruction(stream, in)) out.push_back({in.opcode, in.count});
  return out;
}

PofFile CompileOrFail(const BuildModel& m, std::vector<std::string>* notes = nullptr) {
  PofFile file;
  std::vector<std::string> own;
  std::string error;
  EXPECT_TRUE(CompileModel(m, file, notes ? *notes : own, error)) << error;
  EXPECT_EQ(CheckBuiltModel(file), "");
  BuildModel back;
  EXPECT_TRUE(DecompileModel(file, back, error)) << error;
  EXPECT_EQ(CompareSurfaces(ModelSurface(m), ModelSurface(back)), "");
  return file;
}

TEST(ModelCompiler, MergesATriangulatedHexagonBackIntoOnePolygon) {
  BuildModel m;
  BuildSubmodel s;
  for (int k = 0; k < 6; ++k) {
    const double a = -k * 3.14159265358979 / 3;  // the game's winding, seen from +z
    s.points.push_back({int32_t(std::lround(kUnit * std::cos(a))), int32_t(std::lround(kUnit * std::sin(a))), 0});
  }
  for (int k = 1; k + 1 < 6; ++k) {
    BuildTriangle t;
    const int idx[3] = {0, k, k + 1};
    for (int c = 0; c < 3; ++c) t.corners[c] = {idx[c], s.points[size_t(idx[c])].x, s.points[size_t(idx[c])].y};
    t.texture = 0;
    s.triangles.push_back(t);
  }
  m.submodels.push_back(s);
  m.textures.push_back("RBOT001");
  PofFile file = CompileOrFail(m);
  int polygons = 0;
  for (const auto& in : Instructions(file))
    if (in.first == kOpTexturedPolygon) {
      ++polygons;
      EXPECT_EQ(in.second, 6);
    }
  EXPECT_EQ(polygons, 1);
}

TEST(ModelCompiler, ABoxIsOneLeafOfSixQuads) {
  PofFile file = CompileOrFail(BoxModel());
  int quads = 0, planes = 0;
  for (const auto& in : Instructions(file)) {
    quads += in.first == kOpTexturedPolygon && in.second == 4;
    planes += in.first == 4;
  }
  EXPECT_EQ(quads, 6);
  EXPECT_EQ(planes, 0);
}

// A quad of 4 points, two triangles of the game's winding.
void AddQuad(BuildSubmodel& s, PofVector a, PofVector b, PofVector c, PofVector d) {
  const int32_t base = int32_t(s.points.size());
  s.points.insert(s.points.end(), {a, b, c, d});
  BuildTriangle t2;
  t2.corners[0] = {base, 0, 0};
  t2.corners[1] = {base + 2, kUnit, kUnit};
  t2.corners[2] = {base + 3, 0, kUnit};
  t2.texture = 0;
  s.triangles.push_back(Tri(base, base + 1, base + 2));
  s.triangles.push_back(t2);
}

int CountOf(const PofFile& file, int16_t opcode) {
  int n = 0;
  for (const auto& in : Instructions(file)) n += in.first == opcode;
  return n;
}

TEST(ModelCompiler, FacesThatCrossAreCutBySortingPlanes) {
  // Two quads through each other along the y axis: each has parts in
  // front of the other and behind it, so no order of the two is right
  // and a plane of one must cut the other.
  BuildModel m;
  BuildSubmodel s;
  const int32_t u = kUnit;
  AddQuad(s, {0, -u, -u}, {0, u, -u}, {0, u, u}, {0, -u, u});  // x = 0, facing +x
  AddQuad(s, {u, -u, 0}, {u, u, 0}, {-u, u, 0}, {-u, -u, 0});  // z = 0, facing +z
  m.submodels.push_back(s);
  m.textures.push_back("RBOT001");
  PofFile file = CompileOrFail(m);
  EXPECT_EQ(CountOf(file, 4), 1);
  EXPECT_EQ(CountOf(file, kOpTexturedPolygon), 3);
}

TEST(ModelCompiler, FacesThatSeeEachOtherNeedNoPlane) {
  // The walls of a trench facing each other over its floor: from anywhere
  // at most one wall shows, and the floor goes first.
  BuildModel m;
  BuildSubmodel s;
  const int32_t u = kUnit;
  AddQuad(s, {-u, 0, -u}, {-u, u, -u}, {-u, u, u}, {-u, 0, u});
  AddQuad(s, {u, 0, u}, {u, u, u}, {u, u, -u}, {u, 0, -u});
  AddQuad(s, {-2 * u, 0, -u}, {-2 * u, 0, u}, {2 * u, 0, u}, {2 * u, 0, -u});
  m.submodels.push_back(s);
  m.textures.push_back("RBOT001");
  PofFile file = CompileOrFail(m);
  EXPECT_EQ(CountOf(file, 4), 0);
  EXPECT_EQ(CountOf(file, kOpTexturedPolygon), 3);
}

TEST(ModelCompiler, AGlowingFaceKeepsItsGlowAndStaysApart) {
  BuildModel m = BoxModel();
  m.submodels[0].triangles[0].glow = 1;
  m.submodels[0].triangles[1].glow = 1;
  m.submodels[0].triangles[2].glow = 0;  // half a face: not merged with its other half
  PofFile file = CompileOrFail(m);
  EXPECT_EQ(CountOf(file, 8), 2);
  EXPECT_EQ(CountOf(file, kOpTexturedPolygon), 7);
}

TEST(ModelCompiler, ChildrenAreCalledFromTheirParentsAndKeepTheirTables) {
  BuildModel m = BoxModel();
  m.submodels.push_back(Child(0));
  m.submodels.push_back(Child(1));
  m.guns.push_back(BuildGun{2, {0, kUnit, 0}, {0, 0, kUnit}});
  m.hasAnimation = true;
  m.animation.assign(5, std::vector<PofAngles>(3));
  m.animation[2][1].pitch = 0x1000;
  PofFile file = CompileOrFail(m);
  ASSERT_EQ(file.submodels.size(), 3u);
  EXPECT_EQ(file.submodels[0].codeOffset, 0);
  EXPECT_EQ(file.submodels[2].parent, 1);
  ASSERT_EQ(file.guns.size(), 1u);
  EXPECT_EQ(file.guns[0].submodel, 2);
  EXPECT_EQ(file.animation[2][1].pitch, 0x1000);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(WritePofFile(file, bytes, error)) << error;
  PofFile again;
  EXPECT_TRUE(ReadPofFile(bytes.data(), uint32_t(bytes.size()), again, error)) << error;
}

TEST(ModelCompiler, NotesPointsBeyondTheMorphingBufferAndDropsTrianglesOfNoArea) {
  BuildModel m = BoxModel();
  BuildSubmodel& s = m.submodels[0];
  // A strip of 200 more points in a fan of thin triangles over the top face.
  for (int i = 0; i < 200; ++i) s.points.push_back({-kUnit + i * 600, kUnit + 1 + (i % 2) * 5000, -kUnit + i * 300});
  for (int i = 8; i + 2 < 208; i += 2) s.triangles.push_back(Tri(i, i + 1, i + 2));
  s.triangles.push_back(Tri(0, 0, 1));  // no area
  std::vector<std::string> notes;
  PofFile file;
  std::string error;
  ASSERT_TRUE(CompileModel(m, file, notes, error)) << error;
  bool morph = false, dropped = false;
  for (const std::string& n : notes) {
    morph = morph || n.find("morphing buffer") != std::string::npos;
    dropped = dropped || n.find("1 triangles of no area") != std::string::npos;
  }
  EXPECT_TRUE(morph);
  EXPECT_TRUE(dropped);
}

}  // namespace
