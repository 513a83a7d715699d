// Every model of the shared game data (the shareware HOG's 45, the demo
// HAM's 71), which keeps the engines' limits, taken back to a BuildModel
// and compiled again: the file keeps every rule of a built model, reads
// back, imports through the plug-in, shows the same surface with the same
// submodel tree, guns and animation, and fits the engines' 32 KB. The
// sizes against the originals are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "dll/common/byte_reader.h"
#include "dll/pof/bytecode_walk.h"
#include "poftool/archive/game_model_file.h"
#include "poftool/build/engine_rules.h"
#include "poftool/build/model_compiler.h"
#include "poftool/build/model_surface.h"
#include "poftool/game_data_files.h"
#include "poftool/input_files.h"
#include "testing/test_support.h"

namespace {

struct SharedModel {
  std::string name;
  PofFile file;
  size_t bytes = 0;  // of the original file
};

// The shareware HOG's models as they are; the demo HAM's as poftool makes
// their files, textures named T0, T1 ... (no PIG beside the project names
// them, and the names the data gives do not fit a PIG's 8 characters).
std::vector<SharedModel> LoadSharedModels(std::string& skipped) {
  std::vector<SharedModel> out;
  std::vector<SampleFile> files;
  std::string error;
  if (SharewareModelFiles(files, error)) {
    for (const SampleFile& f : files) {
      SharedModel m;
      m.name = f.name;
      m.bytes = f.bytes.size();
      EXPECT_TRUE(ReadPofFile(f.bytes.data(), uint32_t(f.bytes.size()), m.file, error)) << f.name << ": " << error;
      out.push_back(m);
    }
  } else {
    skipped += "no shareware HOG; ";
  }
  const std::string hamPath = SharedDataFile("descent2-demo.ham");
  if (hamPath.empty()) {
    skipped += "no demo HAM; ";
    return out;
  }
  InputFile ham;
  std::string errorFile;
  GameData data;
  std::vector<GameModel> models;
  EXPECT_TRUE(ReadInputFile(hamPath, ham, error)) << error;
  EXPECT_TRUE(ReadModelsOfFile(ham, "", {}, data, models, errorFile, error)) << error;
  for (const GameModel& model : models) {
    GameModelFile made;
    EXPECT_TRUE(MakeGameModelFile(data, model, nullptr, made, error)) << model.name << ": " << error;
    SharedModel m;
    m.name = "d2demo/" + model.name;
    m.file = made.file;
    for (size_t i = 0; i < m.file.textures.size(); ++i) m.file.textures[i] = "T" + std::to_string(i);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WritePofFile(m.file, bytes, error)) << error;
    m.bytes = bytes.size();
    out.push_back(m);
  }
  return out;
}

// Polygons and sorting planes in the plug-in's walk of the bytecode.
std::pair<int, int> PolygonsAndPlanes(const PofFile& file) {
  std::pair<int, int> n = {0, 0};
  ByteReader stream(file.bytecode.data(), uint32_t(file.bytecode.size()));
  PofInstruction in;
  while (NextInstruction(stream, in)) {
    n.first += in.opcode == kOpFlatPolygon || in.opcode == kOpTexturedPolygon;
    n.second += in.opcode == 4;
  }
  return n;
}

bool SameVector(const PofVector& a, const PofVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST(SharedModelsRebuilt, KeepTheRulesImportAndShowTheSameSurface) {
  std::string skipped;
  std::vector<SharedModel> models = LoadSharedModels(skipped);
  if (models.empty()) GTEST_SKIP() << skipped;
  size_t originalTotal = 0, builtTotal = 0;
  double worst = 0, slowest = 0;
  std::string worstName, slowestName;
  for (const SharedModel& m : models) {
    SCOPED_TRACE(m.name);
    // The game's own files keep the engines' limits (what the HXM writer asks).
    EXPECT_EQ(CheckEngineLimits(m.file), "");
    BuildModel source;
    std::string error;
    ASSERT_TRUE(DecompileModel(m.file, source, error)) << error;
    PofFile built;
    std::vector<std::string> notes;
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(CompileModel(source, built, notes, error)) << error;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    if (seconds > slowest) {
      slowest = seconds;
      slowestName = m.name;
    }
    EXPECT_EQ(CheckBuiltModel(built), "");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WritePofFile(built, bytes, error)) << error;
    EXPECT_LE(bytes.size(), kGameMaxModelBytes);
    PofFile again;
    ASSERT_TRUE(ReadPofFile(bytes.data(), uint32_t(bytes.size()), again, error)) << error;
    EXPECT_EQ(ImportBytes(bytes).result, 1);

    BuildModel rebuilt;
    ASSERT_TRUE(DecompileModel(again, rebuilt, error)) << error;
    EXPECT_EQ(CompareSurfaces(ModelSurface(source), ModelSurface(rebuilt)), "");
    ASSERT_EQ(again.submodels.size(), m.file.submodels.size());
    for (size_t i = 0; i < again.submodels.size(); ++i) {
      EXPECT_EQ(again.submodels[i].parent, m.file.submodels[i].parent) << "submodel " << i;
      EXPECT_TRUE(SameVector(again.submodels[i].offset, m.file.submodels[i].offset)) << "submodel " << i;
    }
    ASSERT_EQ(again.guns.size(), m.file.guns.size());
    for (size_t g = 0; g < again.guns.size(); ++g) {
      const PofGun* original = nullptr;
      for (const PofGun& o : m.file.guns)
        if (o.id == again.guns[g].id) original = &o;
      ASSERT_NE(original, nullptr);
      EXPECT_EQ(again.guns[g].submodel, original->submodel);
      EXPECT_TRUE(SameVector(again.guns[g].point, original->point));
      EXPECT_TRUE(SameVector(again.guns[g].direction, original->direction));
    }
    EXPECT_EQ(again.hasAnimation, m.file.hasAnimation);
    ASSERT_EQ(again.animation.size(), m.file.animation.size());
    for (size_t s = 0; s < again.animation.size(); ++s)
      for (size_t i = 0; i < again.animation[s].size(); ++i) {
        const PofAngles& a = again.animation[s][i];
        const PofAngles& b = m.file.animation[s][i];
        EXPECT_TRUE(a.pitch == b.pitch && a.bank == b.bank && a.heading == b.heading)
            << "state " << s << " submodel " << i;
      }
    originalTotal += m.bytes;
    builtTotal += bytes.size();
    const double ratio = double(bytes.size()) / double(m.bytes);
    if (ratio > worst) {
      worst = ratio;
      worstName = m.name;
    }
    const auto before = PolygonsAndPlanes(m.file), after = PolygonsAndPlanes(again);
    std::printf("  %-28s %6zu -> %6zu bytes (%.2f), polygons %4d -> %4d, planes %3d -> %3d\n", m.name.c_str(), m.bytes,
                bytes.size(), ratio, before.first, after.first, before.second, after.second);
  }
  std::printf("%zu models: %zu bytes rebuilt from %zu (%.3f); worst %.2f (%s); slowest %.3f s (%s)%s%s\n",
              models.size(), builtTotal, originalTotal, double(builtTotal) / double(originalTotal), worst,
              worstName.c_str(), slowest, slowestName.c_str(), skipped.empty() ? "" : "; ", skipped.c_str());
}

}  // namespace
