// The models of the freely distributable game archive, when it lies beside
// the project (it is not part of it): every one must import cleanly, and
// every one prepared by poftool must find every texture its PIG holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dll/plugin/exports.h"
#include "dll/records/records.h"
#include "poftool/archive/hog.h"
#include "poftool/archive/palette.h"
#include "poftool/archive/pig.h"
#include "poftool/model_textures.h"
#include "poftool/paths.h"
#include "poftool/prepare.h"
#include "testing/invariants.h"
#include "testing/test_support.h"

namespace {

TEST(RealModels, EveryModelOfTheShareArchiveImports) {
  // An empty path means the archive is not there; the test is then skipped and does not fail.
  if (SharedDataFile("descent1-shareware.hog").empty()) GTEST_SKIP() << "no game archive beside the project";
  std::vector<SampleFile> files;
  std::string error;
  ASSERT_TRUE(SharewareModelFiles(files, error)) << error;
  int models = 0;
  TempDir dir;
  // Each model is written into this folder and imported by its bare name, which works only while
  // the folder is the current one.
  CurrentDirScope cd(dir.Path());
  for (const SampleFile& e : files) {
    ++models;
    ASSERT_TRUE(dir.Write(e.name, e.bytes));
    ImportOutcome outcome = RunHostImport(LinkedPlugin(), e.name.c_str());
    EXPECT_EQ(outcome.result, 1) << e.name;
    EXPECT_EQ(CheckImportInvariants(outcome), "") << e.name;
    const Delivery* faces = FindDelivery(outcome, kFacesMessage);
    const Delivery* vertices = FindDelivery(outcome, kVerticesMessage);
    ASSERT_NE(faces, nullptr) << e.name;
    EXPECT_GT(faces->count, 0) << e.name;
    EXPECT_GT(vertices->count, 0) << e.name;
  }
  // The fixed count keeps the test from passing when the archive yields fewer models or none.
  EXPECT_EQ(models, 45);
}

// The game's archives read as poftool reads them, for the expected pixels.
struct ShareGame {
  // Both archives stay in memory whole, because the entries and bitmaps are only looked up in them
  // later: an entry's offset counts from the start of hog, and Pixels decodes out of pig.
  Bytes hog, pig;
  std::vector<HogEntry> entries;
  PigFile pigFile;
  Palette palette = {};

  bool Load(const std::string& hogPath, const std::string& pigPath, std::string& error) {
    if (!ReadBytesFromFile(hogPath, hog) || !ReadBytesFromFile(pigPath, pig)) return false;
    if (!ReadHog(hog.data(), static_cast<uint32_t>(hog.size()), entries, error)) return false;
    if (!ReadPig(pig.data(), static_cast<uint32_t>(pig.size()), pigFile, error)) return false;
    // The palette is itself an entry of the HOG, so the entries must have been read before it can
    // be found.
    const HogEntry* p = FindHogEntry(entries, "palette.256");
    return p && ReadPalette(hog.data() + p->offset, p->size, palette, error);
  }
  // What the plug-in shows for one bitmap kept at its size: its palette
  // colours, blue, green, red.
  Bytes Pixels(const PigBitmap& b) const {
    std::vector<uint8_t> indices;
    std::string error;
    Bytes out;
    // A bitmap that cannot be decoded gives no bytes, so comparing it with a delivered picture
    // fails there.
    if (!DecodePigBitmap(pig.data(), static_cast<uint32_t>(pig.size()), b, indices, error)) return out;
    // Each index becomes three bytes, with the palette's red, green, blue order turned round. A 64
    // x 64 bitmap has 4096 indices and gives 12288 bytes.
    for (uint8_t i : indices) out.insert(out.end(), {palette.rgb[i][2], palette.rgb[i][1], palette.rgb[i][0]});
    return out;
  }
};

TEST(RealModels, EveryPreparedModelFindsEveryTextureOfThePig) {
  PrepareOptions options;
  options.hogPath = SharedDataFile("descent1-shareware.hog");
  options.pigPath = SharedDataFile("descent1-shareware.pig");
  if (options.hogPath.empty() || options.pigPath.empty()) GTEST_SKIP() << "no game archive and PIG beside the project";
  ShareGame game;
  std::string error;
  ASSERT_TRUE(game.Load(options.hogPath, options.pigPath, error)) << error;
  EXPECT_EQ(game.pigFile.layout, kPigDescent1Shareware);

  TempDir dir;
  std::vector<PreparedModel> models;
  std::string errorFile;
  ASSERT_TRUE(PrepareAllModels(options, dir.Path(), models, errorFile, error)) << errorFile << ": " << error;
  ASSERT_EQ(models.size(), 45u);
  int found = 0, placeholders = 0;
  for (const PreparedModel& m : models) {
    // The message is evaluated only when the check fails, so warnings[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(m.warnings.empty()) << m.name << ": " << m.warnings[0];
    ImportOutcome outcome;
    {
      // The import runs inside the model's own folder, where its textures are looked up by name.
      // The inner block ends the scope before the next model enters its folder.
      CurrentDirScope cd(m.folder);
      outcome = RunHostImport(LinkedPlugin(), NameOfPath(m.modelPath).c_str());
    }
    ASSERT_EQ(outcome.result, 1) << m.name;
    EXPECT_EQ(CheckImportInvariants(outcome), "") << m.name;
    const Delivery* still = FindDelivery(outcome, kTexturesMessage);
    const Delivery* animated = FindDelivery(outcome, kAnimTexturesMessage);
    ASSERT_TRUE(still && animated) << m.name;

    const HogEntry* entry = FindHogEntry(game.entries, m.name);
    ASSERT_NE(entry, nullptr) << m.name;
    std::vector<std::string> names;
    // The names come from the model as it lies in the HOG and not from the prepared file, so a
    // name lost while preparing would be noticed.
    ASSERT_TRUE(ReadModelTextureNames(game.hog.data() + entry->offset, entry->size, names, error)) << error;
    for (const std::string& name : names) {
      PigTexture texture = FindPigTexture(game.pigFile, name);
      const std::string what = m.name + ": " + name;
      // The number of frames in the PIG decides what to expect: two or more must arrive as an
      // animated texture, one as a still, and none as the placeholder.
      if (texture.frames.size() >= 2) {
        int32_t i = 0;
        while (i < animated->count && RecordAt<AnimTextureRecord>(*animated, i).name != name) ++i;
        // The search stops at the count when no record has the name, so this check also guards the
        // record access that follows.
        ASSERT_LT(i, animated->count) << what << " is no animated texture";
        ASSERT_EQ(RecordAt<AnimTextureRecord>(*animated, i).frameCount, static_cast<int32_t>(texture.frames.size()))
            << what;
        for (size_t k = 0; k < texture.frames.size(); ++k)
          EXPECT_EQ(animated->pixels[static_cast<size_t>(i)][k], game.Pixels(*texture.frames[k])) << what << " " << k;
        ++found;
        continue;
      }
      int32_t i = 0;
      while (i < still->count && RecordAt<TextureRecord>(*still, i).name != name) ++i;
      ASSERT_LT(i, still->count) << what << " has no texture record";
      const Bytes& pixels = still->pixels[static_cast<size_t>(i)][0];
      if (texture.frames.empty()) {
        // A texture the PIG lacks must be reported by the preparation and also show as a white 64
        // x 64 picture in the import.
        EXPECT_TRUE(std::find(m.missingTextures.begin(), m.missingTextures.end(), name) != m.missingTextures.end())
            << what;
        EXPECT_EQ(pixels, Bytes(64 * 64 * 3, 0xFF)) << what << " is not the placeholder";
        ++placeholders;
      } else {
        // Every texture of these models is 64 x 64, a size the plug-in keeps.
        EXPECT_EQ(pixels, game.Pixels(*texture.frames[0])) << what;
        ++found;
      }
    }
  }
  // Name by name, repeats included: GLOW01 (7 models), AMBER and SMISSILE
  // are not in the shareware PIG; everything else is.
  EXPECT_EQ(placeholders, 9);
  // Counted per use and not per distinct name: 7 + 1 + 1 = 9 placeholders and 82 found textures
  // make 91 names over the 45 models.
  EXPECT_EQ(found, 82);
}

}  // namespace
