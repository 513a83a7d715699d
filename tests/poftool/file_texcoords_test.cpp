// The model file's own texture positions in the scene: tied face by face
// to what the host received, checked against its texels, kept as the
// host's where the file disagrees; and over the game's own models, the
// corners that lie in other texture cells than their neighbours.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "dll/plugin/exports.h"
#include "dll/pof/bytecode_walk.h"
#include "dll/pof/texcoords.h"
#include "dll/records/records.h"
#include "poftool/archive/pof_file.h"
#include "poftool/game_data_files.h"
#include "poftool/input_files.h"
#include "poftool/paths.h"
#include "poftool/prepare.h"
#include "testing/scene_fixtures.h"

namespace {

using fixtures::kOne;
typedef BytecodeBuilder::Corner UV;

const std::vector<SampleFile>& LetterFiles() {
  static const std::vector<SampleFile> files = {{"letterf.bmp", fixtures::LetterBitmap()}};
  return files;
}

// The plate's u,v across three texture cells and below zero.
const std::vector<UV> kAcrossCells = {{-kOne / 2, kOne / 4}, {3 * kOne / 2, kOne / 4}, {3 * kOne / 2, 11 * kOne / 4},
                                      {-kOne / 2, 11 * kOne / 4}};

Bytes AcrossCellsPlate() { return fixtures::LetterPlateAt(fixtures::FrontSquare(kOne), kAcrossCells); }

// Every textured corner of the scene, by its point: (fixedU, fixedV).
std::map<int32_t, std::pair<int32_t, int32_t>> CornersByPoint(const Scene& scene) {
  std::map<int32_t, std::pair<int32_t, int32_t>> out;
  for (const SceneNode& node : scene.nodes)
    for (const ScenePrimitive& p : node.primitives)
      for (const SceneTriangle& t : p.triangles)
        for (const SceneCorner& c : t.corners) out[c.point] = std::make_pair(c.fixedU, c.fixedV);
  return out;
}

TEST(FileTexCoords, CornersInOtherCellsKeepTheFilesOwnUV) {
  std::vector<std::string> warnings;
  Scene scene = fixtures::FileTexCoordsSceneOf(AcrossCellsPlate(), LetterFiles(), &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  EXPECT_EQ(scene.texCoords, kFileTexCoords);
  ASSERT_EQ(SceneTriangleCount(scene), 2);
  for (const SceneNode& node : scene.nodes)
    for (const ScenePrimitive& p : node.primitives)
      for (const SceneTriangle& t : p.triangles)
        for (const SceneCorner& c : t.corners) {
          const UV& file = kAcrossCells[static_cast<size_t>(c.point)];
          EXPECT_EQ(c.fixedU, file.u) << "point " << c.point;
          EXPECT_EQ(c.fixedV, file.v) << "point " << c.point;
          EXPECT_EQ(c.u, static_cast<float>(file.u) / 65536.0f);
          EXPECT_EQ(c.v, static_cast<float>(file.v) / 65536.0f);
        }
  // The host's view of the same plate: each corner wrapped on its own.
  Scene host = fixtures::SceneOf(AcrossCellsPlate(), LetterFiles());
  EXPECT_EQ(host.texCoords, kHostTexels);
  EXPECT_EQ(CornersByPoint(host)[1], std::make_pair(32 * 1024, 16 * 1024));
}

// The file read again is not the file the host received: the scene keeps
// the host's texels, unchanged, and says why.
struct MismatchCase {
  const char* name;
  Bytes file;
  const char* why;
};
void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.name; }

class FileTexCoordsMismatch : public testing::TestWithParam<MismatchCase> {};

TEST_P(FileTexCoordsMismatch, KeepsTheHostsTexelsAndSaysWhy) {
  const MismatchCase& c = GetParam();
  std::vector<std::string> warnings;
  Scene scene = fixtures::FileTexCoordsSceneOf(AcrossCellsPlate(), LetterFiles(), &warnings, &c.file);
  Scene host = fixtures::SceneOf(AcrossCellsPlate(), LetterFiles());
  EXPECT_EQ(scene.texCoords, kHostTexels);
  EXPECT_EQ(CornersByPoint(scene), CornersByPoint(host));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], HostTexelsKept(c.why));
}

Bytes PlateWith(const std::vector<UV>& uv) { return fixtures::LetterPlateAt(fixtures::FrontSquare(kOne), uv); }

Bytes ShiftedPlate() {
  std::vector<UV> uv = kAcrossCells;
  uv[2].u += 1024;  // one texel
  return PlateWith(uv);
}

// The same corners, their fan started at another corner.
Bytes TurnedPlate() {
  BytecodeBuilder code;
  code.Points(fixtures::FrontSquare(kOne));
  code.TexturedPolygon(0, {1, 2, 3, 0}, {kAcrossCells[1], kAcrossCells[2], kAcrossCells[3], kAcrossCells[0]});
  code.End();
  return PofBuilder(8).Header(0).Textures({"letterf"}).Bytecode(code.code).file;
}

Bytes FlatPlateOfTheSamePoints() {
  BytecodeBuilder code;
  code.Points(fixtures::FrontSquare(kOne));
  code.FlatPolygon(0x7C00, {0, 1, 2, 3});
  code.End();
  return PofBuilder(8).Header(0).Textures({"letterf"}).Bytecode(code.code).file;
}

Bytes PlateAndAFlatOne() {
  BytecodeBuilder code;
  code.Points(fixtures::FrontSquare(kOne));
  code.TexturedPolygon(0, {0, 1, 2, 3}, kAcrossCells);
  code.FlatPolygon(0x7C00, {0, 1, 2});
  code.End();
  return PofBuilder(8).Header(0).Textures({"letterf"}).Bytecode(code.code).file;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileTexCoordsMismatch,
    testing::Values(
        MismatchCase{"a_corner_one_texel_off", ShiftedPlate(), "face 0 has other texture positions in the model file's bytecode"},
        MismatchCase{"the_fan_from_another_corner", TurnedPlate(), "face 0 has other points in the model file's bytecode"},
        MismatchCase{"a_flat_polygon_there", FlatPlateOfTheSamePoints(),
                     "face 0 is textured for the host but not in the model file's bytecode"},
        MismatchCase{"a_face_more", PlateAndAFlatOne(), "the model file's bytecode makes 3 faces, the host received 2"},
        MismatchCase{"no_model_file", Bytes{'P', 'S', 'P', 'O'}, "the model file holds no bytecode the plug-in reads"}),
    [](const testing::TestParamInfo<MismatchCase>& info) { return std::string(info.param.name); });

// Texels as the plug-in's own rounding gives them, for every fraction and
// a span of whole parts of either sign.
TEST(FileTexCoords, HostTexelIsThePluginsRounding) {
  for (int64_t whole : {-32768LL, -2LL, -1LL, 0LL, 1LL, 255LL, 256LL, 32767LL})
    for (int32_t fraction = 0; fraction < 65536; ++fraction) {
      const int32_t fixed = static_cast<int32_t>(static_cast<uint32_t>(whole * 65536 + fraction));
      int32_t u = -1, v = -1;
      FixedToTexel(TexCorner{fixed, fixed}, &u, &v);
      ASSERT_EQ(HostTexelOf(fixed), u) << fixed;
    }
}

// Far out, float32 holds only some 16.16 values: the scene takes them all,
// and warns of those a glTF file rounds.
struct FarCase {
  const char* name;
  int32_t u;
  bool rounded;
};
void PrintTo(const FarCase& c, std::ostream* os) { *os << c.name; }

class FileTexCoordsFar : public testing::TestWithParam<FarCase> {};

TEST_P(FileTexCoordsFar, AreTakenWithAWarningWhereFloatRoundsThem) {
  const FarCase& c = GetParam();
  const std::vector<UV> far = {{0, 0}, {c.u, 0}, {c.u, kOne}, {0, kOne}};
  std::vector<std::string> warnings;
  Scene scene = fixtures::FileTexCoordsSceneOf(PlateWith(far), LetterFiles(), &warnings);
  EXPECT_EQ(scene.texCoords, kFileTexCoords);
  EXPECT_EQ(CornersByPoint(scene)[1].first, c.u) << "the scene holds the file's value exactly";
  ASSERT_EQ(warnings.size(), c.rounded ? 1u : 0u);
  if (c.rounded) {
    EXPECT_NE(warnings[0].find("256 texture widths"), std::string::npos) << warnings[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileTexCoordsFar,
                         testing::Values(FarCase{"just_below_256_widths", (1 << 24) - 1, false},
                                         FarCase{"one_unit_beyond", (1 << 24) + 1, true},
                                         FarCase{"int32_max", INT32_MAX, true},
                                         FarCase{"int32_min_as_a_game_file_holds_it", INT32_MIN, false},
                                         FarCase{"256_widths_and_a_half", (1 << 24) + (1 << 15), false}),
                         [](const testing::TestParamInfo<FarCase>& info) { return std::string(info.param.name); });

// ---- The game's own models ----

// One textured polygon of a model's bytecode: its corners' u,v, and the
// face records it makes (the fan's corners, as the interpreter cuts it).
struct FilePolygon {
  std::vector<int32_t> u, v;
};

// The textured polygons of a bytecode, walked instruction by instruction.
std::vector<FilePolygon> TexturedPolygons(const std::vector<uint8_t>& bytecode) {
  std::vector<FilePolygon> out;
  ByteReader stream(bytecode.data(), static_cast<uint32_t>(bytecode.size()));
  PofInstruction in;
  while (NextInstruction(stream, in)) {
    if (in.opcode != kOpTexturedPolygon || in.count < 3) continue;
    const uint32_t n = PositiveCount(in.count);
    ByteReader body = in.body;
    EXPECT_TRUE(body.Skip(kPofPolygonUnreadBytes + 2 + n * kPofPointNumberBytes + PadBytes(in.count)));
    FilePolygon p;
    for (uint32_t k = 0; k < n; ++k) {
      int32_t u = 0, v = 0;
      EXPECT_TRUE(body.ReadInt32(u) && body.ReadInt32(v) && body.Skip(4));
      p.u.push_back(u);
      p.v.push_back(v);
    }
    out.push_back(p);
  }
  return out;
}

// The whole-number cell of a 16.16 value: floor(value / 65536).
int32_t Cell(int32_t fixed) { return fixed >> 16; }

// Whether low..high (16.16) lies within one cell [n, n + 1].
bool FitsOneCell(int32_t low, int32_t high) {
  return static_cast<int64_t>(high) <= static_cast<int64_t>(Cell(low)) * kOne + kOne;
}

struct Figures {
  int32_t models = 0, textured = 0, outside = 0, spanning = 0, spanningModels = 0;
};

void Count(const std::vector<uint8_t>& bytecode, Figures& f) {
  ++f.models;
  bool spans = false;
  for (const FilePolygon& p : TexturedPolygons(bytecode)) {
    ++f.textured;
    bool outside = false;
    int32_t lowU = p.u[0], highU = p.u[0], lowV = p.v[0], highV = p.v[0];
    for (size_t k = 0; k < p.u.size(); ++k) {
      outside = outside || p.u[k] < 0 || p.u[k] > kOne || p.v[k] < 0 || p.v[k] > kOne;
      lowU = std::min(lowU, p.u[k]), highU = std::max(highU, p.u[k]);
      lowV = std::min(lowV, p.v[k]), highV = std::max(highV, p.v[k]);
    }
    // In one texture when its corners fit one cell [n, n + 1], edges included.
    const bool cells = !(FitsOneCell(lowU, highU) && FitsOneCell(lowV, highV));
    f.outside += outside ? 1 : 0;
    f.spanning += cells ? 1 : 0;
    spans = spans || cells;
  }
  f.spanningModels += spans ? 1 : 0;
}

void Report(const char* what, const Figures& f) {
  std::printf("%s: %d models, %d textured polygons, %d with corners outside 0..1, %d with corners in different "
              "whole-number cells (in %d models)\n",
              what, f.models, f.textured, f.outside, f.spanning, f.spanningModels);
}

TEST(GameModelTexCoords, MostPolygonsMapTheirTextureAcrossItsEdge) {
  std::vector<SampleFile> shareware;
  std::string error;
  const std::string hamPath = SharedDataFile("descent2-demo.ham");
  if (!SharewareModelFiles(shareware, error) || hamPath.empty()) GTEST_SKIP() << "no game files beside the project";
  Figures d1, d2;
  for (const SampleFile& m : shareware) {
    PofFile model;
    ASSERT_TRUE(ReadPofFile(m.bytes.data(), static_cast<uint32_t>(m.bytes.size()), model, error)) << m.name << error;
    Count(model.bytecode, d1);
  }
  InputFile ham;
  ASSERT_TRUE(ReadInputFile(hamPath, ham, error)) << error;
  GameData data;
  std::vector<GameModel> models;
  std::string errorFile;
  ASSERT_TRUE(ReadModelsOfFile(ham, "", {}, data, models, errorFile, error)) << error;
  for (const GameModel& m : models) Count(data.models[static_cast<size_t>(m.number)].bytecode, d2);
  Report("Descent 1 shareware", d1);
  Report("Descent 2 demo", d2);
  Figures all = d1;
  all.models += d2.models, all.textured += d2.textured, all.outside += d2.outside, all.spanning += d2.spanning;
  all.spanningModels += d2.spanningModels;
  Report("both", all);
  // Models of the same bytecode (one data, two names) counted once.
  std::set<std::vector<uint8_t>> seen;
  Figures distinct;
  for (const SampleFile& m : shareware) {
    PofFile model;
    ReadPofFile(m.bytes.data(), static_cast<uint32_t>(m.bytes.size()), model, error);
    if (seen.insert(model.bytecode).second) Count(model.bytecode, distinct);
  }
  for (const GameModel& m : models) {
    const std::vector<uint8_t>& code = data.models[static_cast<size_t>(m.number)].bytecode;
    if (seen.insert(code).second) Count(code, distinct);
  }
  Report("both, each bytecode once", distinct);
  // The figures of these files, as measured.
  EXPECT_EQ(std::vector<int32_t>({d1.models, d1.textured, d1.outside, d1.spanning, d1.spanningModels}),
            std::vector<int32_t>({45, 2082, 2005, 832, 27}));
  EXPECT_EQ(std::vector<int32_t>({d2.models, d2.textured, d2.outside, d2.spanning, d2.spanningModels}),
            std::vector<int32_t>({71, 2748, 2651, 945, 22}));
}

// Every shareware model prepared with its textures and imported: the
// scene takes every corner from the file, and the corners of a face that
// lie in different whole-number cells stay apart by whole textures.
TEST(GameModelTexCoords, SharewareCornersInOtherCellsComeOutUnwrapped) {
  PrepareOptions options;
  options.hogPath = SharedDataFile("descent1-shareware.hog");
  options.pigPath = SharedDataFile("descent1-shareware.pig");
  if (options.hogPath.empty() || options.pigPath.empty()) GTEST_SKIP() << "no shareware archives beside the project";
  TempDir dir;
  std::vector<PreparedModel> prepared;
  std::string errorFile, error;
  ASSERT_TRUE(PrepareAllModels(options, dir.Path(), prepared, errorFile, error)) << errorFile << ": " << error;
  int32_t spanningTriangles = 0;
  for (const PreparedModel& p : prepared) {
    SCOPED_TRACE(p.name);
    Bytes file;
    ASSERT_TRUE(ReadBytesFromFile(p.modelPath, file));
    ImportOutcome outcome;
    {
      CurrentDirScope cd(p.folder);
      outcome = RunHostImport(LinkedPlugin(), p.modelPath.c_str());
    }
    ASSERT_EQ(outcome.result, 1);
    Scene scene = BuildScene(outcome, kDefaultSceneScale);
    const Scene host = scene;
    std::vector<std::string> warnings = UseFileTexCoords(scene, file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_TRUE(warnings.empty()) << warnings[0];
    ASSERT_EQ(scene.texCoords, kFileTexCoords);
    for (size_t n = 0; n < scene.nodes.size(); ++n)
      for (size_t m = 0; m < scene.nodes[n].primitives.size(); ++m) {
        const ScenePrimitive& primitive = scene.nodes[n].primitives[m];
        if (scene.materials[static_cast<size_t>(primitive.material)].image < 0) continue;
        for (size_t i = 0; i < primitive.triangles.size(); ++i) {
          const SceneTriangle& t = primitive.triangles[i];
          const SceneTriangle& h = host.nodes[n].primitives[m].triangles[i];
          std::set<int32_t> cellsU, cellsV;
          for (int k = 0; k < 3; ++k) {
            const SceneCorner& c = t.corners[k];
            // The host's texel is the file's, wrapped and rounded.
            EXPECT_EQ(HostTexelOf(c.fixedU) * 1024, h.corners[k].fixedU);
            EXPECT_EQ(HostTexelOf(c.fixedV) * 1024, h.corners[k].fixedV);
            EXPECT_EQ(c.u, static_cast<float>(c.fixedU) / 65536.0f);
            cellsU.insert(Cell(c.fixedU));
            cellsV.insert(Cell(c.fixedV));
          }
          if (cellsU.size() == 1 && cellsV.size() == 1) continue;
          ++spanningTriangles;
          // Apart as in the file: the far corner's u lies whole textures
          // beyond 1, where the host's stays within 0..1.
          float low = 1e30f, high = -1e30f;
          for (const SceneCorner& c : t.corners) low = std::min(low, c.u), high = std::max(high, c.u);
          for (const SceneCorner& c : h.corners) EXPECT_TRUE(c.u >= 0.0f && c.u <= 1.0f);
          if (cellsU.size() > 1) {
            EXPECT_GT(std::floor(high), std::floor(low));
          }
        }
      }
  }
  std::printf("shareware: %d triangles with corners in different whole-number cells\n", spanningTriangles);
  EXPECT_GT(spanningTriangles, 1000);
}

}  // namespace
