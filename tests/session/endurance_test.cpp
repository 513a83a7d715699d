// A host session of thousands of imports in one process, through the
// built module: the process holds as many handles, USER and GDI objects
// and windows after as before; its private bytes grow by no more than the
// pixel buffers and frame arrays that the plug-in keeps for the host by
// design (what the delivered records announce, within 10 %); and every
// import delivers exactly what the first import of its model did.
//
// The number of imports comes from the run: the ctest entry endurance
// (label endurance) gives 10,000; elsewhere the test skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dll/plugin/exports.h"
#include "dll/records/records.h"
#include "poftool/paths.h"
#include "poftool/prepare.h"
#include "testing/invariants.h"
#include "testing/samples.h"
#include "testing/session_probes.h"
#include "testing/test_support.h"

namespace {

struct SessionModel {
  std::string folder;  // the model's textures lie here: the current folder while it imports
  std::string file;
};

Bytes Solid(int32_t w, int32_t h, uint8_t v) {
  return MakeBmp24(w, h, Bytes(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, v));
}

// The project's own models, each in a folder with its textures, and one
// of several textures: still, resampled, animated and missing.
std::vector<SessionModel> SampleSession(const TempDir& root) {
  std::vector<SessionModel> models;
  std::string samples = root.File("samples");
  MakeFolder(samples.c_str());
  for (const SampleFile& f : SampleModels()) {
    if (f.name == "broken.pof") continue;
    WriteBytesToFile(samples + "/" + f.name, f.bytes);
    models.push_back({samples, f.name});
  }
  for (const SampleFile& f : SampleBitmaps()) WriteBytesToFile(samples + "/" + f.name, f.bytes);

  std::string mixed = root.File("mixed");
  MakeFolder(mixed.c_str());
  const int32_t one = kFixedOne;
  BytecodeBuilder code;
  code.Points({{0, 0, 0}, {one, 0, 0}, {one, one, 0}, {0, one, 0}});
  for (int32_t t = 0; t < 4; ++t) code.TexturedPolygon(t, {0, 1, 2, 3}, {{0, 0}, {one / 2, 0}, {one / 2, one / 2}, {0, one / 2}});
  code.End();
  WriteBytesToFile(mixed + "/mixed.pof",
                   PofBuilder(8).Header(0).Textures({"plate", "grille", "lamp", "absent"}).Bytecode(code.code).file);
  WriteBytesToFile(mixed + "/plate.bmp", Solid(64, 64, 90));
  WriteBytesToFile(mixed + "/grille.bmp", Solid(100, 30, 140));
  for (int k = 1; k <= 3; ++k) WriteBytesToFile(mixed + "/lamp" + std::to_string(k) + ".bmp", Solid(32, 32, static_cast<uint8_t>(k)));
  models.push_back({mixed, "mixed.pof"});
  return models;
}

// What the plug-in keeps of one import for the host: every pixel buffer
// as its size code announces it, and every frame array.
uint64_t KeptBytes(const ImportOutcome& outcome) {
  uint64_t bytes = 0;
  for (const Delivery& d : outcome.deliveries) {
    if (d.message == kTexturesMessage) {
      for (int32_t i = 0; i < d.count; ++i) {
        SizePair s = SizeFromSizeCode(RecordAt<TextureRecord>(d, i).sizeCode);
        bytes += static_cast<uint64_t>(s.width) * static_cast<uint64_t>(s.height) * 3;
      }
    } else if (d.message == kAnimTexturesMessage) {
      for (const std::vector<TextureRecord>& frames : d.frames) {
        bytes += frames.size() * sizeof(TextureRecord);
        for (const TextureRecord& r : frames) {
          SizePair s = SizeFromSizeCode(r.sizeCode);
          bytes += static_cast<uint64_t>(s.width) * static_cast<uint64_t>(s.height) * 3;
        }
      }
    }
  }
  return bytes;
}

class Endurance : public BuiltModuleTest {
 protected:
  void SetUp() override {
    std::string setting = RunSetting("POFIMPORT_ENDURANCE_IMPORTS");
    if (setting.empty()) GTEST_SKIP() << "the ctest entry endurance runs this (POFIMPORT_ENDURANCE_IMPORTS=10000)";
    imports_ = std::atoi(setting.c_str());
    ASSERT_GT(imports_, 0);
    BuiltModuleTest::SetUp();
  }

  void RunSession(const std::vector<SessionModel>& models) {
    ASSERT_FALSE(models.empty());
    // One round first: the first import of each model is what every later
    // one must deliver, and what the system sets up for good at its first
    // use (the first box among it) is in place before the count.
    std::vector<ImportOutcome> first;
    for (const SessionModel& m : models) {
      CurrentDirScope cd(m.folder);
      first.push_back(RunHostImport(api_, m.file.c_str()));
      ASSERT_EQ(first.back().result, 1) << m.file;
      ASSERT_EQ(CheckImportInvariants(first.back()), "") << m.file;
    }
    ASSERT_EQ(RunHostImport(api_, "no-such-model-for-the-first-box.pof").messageBoxes.size(), 1u);

    ProcessResources before, after;
    ASSERT_TRUE(MeasureProcessResources(before));
    uint64_t kept = 0;
    int differing = 0;
    std::string firstDifference;
    for (int n = 0; n < imports_; ++n) {
      size_t which = static_cast<size_t>(n) % models.size();
      CurrentDirScope cd(models[which].folder);
      ImportOutcome outcome = RunHostImport(api_, models[which].file.c_str());
      kept += KeptBytes(outcome);
      std::string difference = DescribeDeliveryDifference(first[which], outcome);
      if (!difference.empty() && differing++ == 0)
        firstDifference = "import " + std::to_string(n) + " of " + models[which].file + ": " + difference;
    }
    ASSERT_TRUE(MeasureProcessResources(after));

    EXPECT_EQ(differing, 0) << firstDifference;
    // Handles: the system's count (a stub under wine that answers 0) and
    // the handles counted one by one (which wine answers for).
    EXPECT_EQ(after.handleCount, before.handleCount);
    EXPECT_EQ(after.openHandles, before.openHandles);
    // USER and GDI objects: the system's counts (stubs under wine that
    // answer 0), and the windows of the process.
    EXPECT_EQ(after.userObjects, before.userObjects);
    EXPECT_EQ(after.gdiObjects, before.gdiObjects);
    EXPECT_EQ(after.windows, before.windows);

    const int64_t growth = PrivateBytes(after) - PrivateBytes(before);
    const double ratio = kept ? static_cast<double>(growth) / static_cast<double>(kept) : 0.0;
    RecordProperty("imports", imports_);
    RecordProperty("kept_bytes", std::to_string(kept));
    RecordProperty("private_bytes_growth", std::to_string(growth));
    EXPECT_GT(kept, 0u);
    // Within 10 % of what is kept by design: more is a leak; much less
    // means the counter does not see the kept buffers at all.
    EXPECT_LE(ratio, 1.10) << growth << " bytes more for " << kept << " bytes kept";
    EXPECT_GE(ratio, 0.90) << growth << " bytes more for " << kept << " bytes kept";
  }

  int imports_ = 0;
};

// The models of the freely distributable game archive, each prepared
// with its textures from the PIG in a folder of its own.
TEST_F(Endurance, GameModels) {
  PrepareOptions options;
  options.hogPath = SharedDataFile("descent1-shareware.hog");
  options.pigPath = SharedDataFile("descent1-shareware.pig");
  if (options.hogPath.empty() || options.pigPath.empty()) GTEST_SKIP() << "no game archive and PIG beside the project";
  TempDir root;
  std::vector<PreparedModel> prepared;
  std::string errorFile, error;
  ASSERT_TRUE(PrepareAllModels(options, root.Path(), prepared, errorFile, error)) << errorFile << ": " << error;
  std::vector<SessionModel> models;
  for (const PreparedModel& m : prepared) models.push_back({m.folder, NameOfPath(m.modelPath)});
  RunSession(models);
}

TEST_F(Endurance, SampleModels) {
  TempDir root;
  RunSession(SampleSession(root));
}

}  // namespace
