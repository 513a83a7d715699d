// Model folders prepared from the game's archives, each proved by an
// import through the plug-in: every texture the PIG holds arrives with its
// pixels in the palette's colours, animations with their frames in order.
#include "poftool/prepare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dll/plugin/exports.h"
#include "dll/records/records.h"
#include "host/host_platform.h"
#include "poftool/archive/palette.h"
#include "poftool/output_files.h"
#include "poftool/paths.h"
#include "testing/archive_samples.h"
#include "testing/test_support.h"

namespace {

using samples::SampleTexture;

// The sample game's files in a folder of their own.
struct SampleGame {
  explicit SampleGame(PigBuilder::Layout layout, const Bytes& hog = Bytes()) {
    dir.Write("game.hog", hog.empty() ? samples::SampleHog(layout) : hog);
    dir.Write("game.pig", samples::SamplePig(layout));
    options.hogPath = dir.File("game.hog");
    options.pigPath = dir.File("game.pig");
  }
  TempDir dir;
  PrepareOptions options;
};

// What the plug-in should show for a sample texture: its indices in the
// sample palette's colours, blue, green, red.
Bytes ExpectedPixels(const SampleTexture& t) {
  Bytes file = RampPaletteFile();
  Palette palette;
  std::string error;
  ReadPalette(file.data(), static_cast<uint32_t>(file.size()), palette, error);
  Bytes out;
  for (uint8_t i : samples::TextureIndices(t.width, t.height, t.seed))
    out.insert(out.end(), {palette.rgb[i][2], palette.rgb[i][1], palette.rgb[i][0]});
  return out;
}

SampleTexture Sample(const std::string& name, int32_t frame = -1) {
  for (const SampleTexture& t : samples::SampleTextures())
    if (t.name == name && t.frame == frame) return t;
  ADD_FAILURE() << "no sample " << name;
  return {};
}

ImportOutcome ImportPrepared(const PreparedModel& m) {
  CurrentDirScope cd(m.folder);
  return RunHostImport(LinkedPlugin(), NameOfPath(m.modelPath).c_str());
}

class PrepareFromLayout : public ::testing::TestWithParam<PigBuilder::Layout> {};

TEST_P(PrepareFromLayout, WritesAFolderWhoseImportFindsEveryTextureOfThePig) {
  SampleGame game(GetParam());
  TempDir out;
  PreparedModel m;
  std::string errorFile, error;
  ASSERT_TRUE(PrepareModel(game.options, "robot", out.File("robot"), m, errorFile, error))
      << errorFile << ": " << error;
  EXPECT_EQ(m.name, "robot.pof");
  EXPECT_EQ(m.folder, out.File("robot"));
  EXPECT_EQ(m.modelPath, JoinPath(m.folder, "robot.pof"));
  std::vector<std::string> expected = {"robot.pof", "door.bmp", "wall.bmp", "eye#00.bmp", "eye#01.bmp", "eye#02.bmp"};
  std::vector<std::string> written;
  for (const std::string& w : m.written) written.push_back(NameOfPath(w));
  EXPECT_EQ(written, expected);
  EXPECT_EQ(m.missingTextures, std::vector<std::string>{"gone"});
  EXPECT_TRUE(m.warnings.empty());
  EXPECT_TRUE(m.problems.empty());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(SortedFolder(m.folder), expected);

  ImportOutcome outcome = ImportPrepared(m);
  ASSERT_EQ(outcome.result, 1);
  const Delivery* textures = FindDelivery(outcome, kTexturesMessage);
  const Delivery* animated = FindDelivery(outcome, kAnimTexturesMessage);
  ASSERT_NE(textures, nullptr);
  ASSERT_NE(animated, nullptr);
  ASSERT_EQ(textures->count, 3);  // door, wall, and the placeholder of gone
  const char* still[] = {"door", "wall"};
  for (int i = 0; i < 2; ++i) {
    TextureRecord r = RecordAt<TextureRecord>(*textures, i);
    EXPECT_STREQ(r.name, still[i]);
    SizePair size = SizeFromSizeCode(r.sizeCode);
    EXPECT_EQ(size.width, static_cast<int32_t>(Sample(still[i]).width));
    EXPECT_EQ(size.height, static_cast<int32_t>(Sample(still[i]).height));
    EXPECT_EQ(textures->pixels[static_cast<size_t>(i)][0], ExpectedPixels(Sample(still[i]))) << still[i];
  }
  TextureRecord placeholder = RecordAt<TextureRecord>(*textures, 2);
  EXPECT_STREQ(placeholder.name, "gone");
  EXPECT_EQ(textures->pixels[2][0], Bytes(64 * 64 * 3, 0xFF));
  ASSERT_EQ(animated->count, 1);
  AnimTextureRecord eye = RecordAt<AnimTextureRecord>(*animated, 0);
  EXPECT_STREQ(eye.name, "eye");
  ASSERT_EQ(eye.frameCount, 3);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(animated->pixels[0][static_cast<size_t>(k)], ExpectedPixels(Sample("eye", k))) << "frame " << k;
}

std::string LayoutName(const ::testing::TestParamInfo<PigBuilder::Layout>& info) {
  static const char* const kNames[] = {"descent1_shareware", "descent1_registered", "descent2"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Layouts, PrepareFromLayout,
                         ::testing::Values(PigBuilder::kDescent1Shareware, PigBuilder::kDescent1Registered,
                                           PigBuilder::kDescent2),
                         LayoutName);

TEST(Prepare, WarnsOfANameWhoseSearchFindsAnotherTexturesFile) {
  SampleGame game(PigBuilder::kDescent1Shareware);
  TempDir out;
  PreparedModel m;
  std::string errorFile, error;
  ASSERT_TRUE(PrepareModel(game.options, "clash.pof", out.Path(), m, errorFile, error)) << error;
  ASSERT_EQ(m.warnings.size(), 1u);
  EXPECT_EQ(m.warnings[0],
            "texture \"door\": its search door*.bmp also finds door2.bmp (texture \"door2\"): the plug-in would make "
            "one animated texture of 2 files");
  // As the warning says.
  ImportOutcome outcome = ImportPrepared(m);
  ASSERT_EQ(outcome.result, 1);
  const Delivery* animated = FindDelivery(outcome, kAnimTexturesMessage);
  ASSERT_EQ(animated->count, 1);
  EXPECT_STREQ(RecordAt<AnimTextureRecord>(*animated, 0).name, "door");
}

TEST(Prepare, WarnsOfAMissingNameWhoseSearchFindsAFile) {
  SampleGame game(PigBuilder::kDescent1Shareware);
  game.dir.Write("model.pof", samples::CubeWithTextures({"doo", "door"}));
  TempDir out;
  PreparedModel m;
  std::string errorFile, error;
  ASSERT_TRUE(PrepareModel(game.options, game.dir.File("model.pof"), out.Path(), m, errorFile, error)) << error;
  EXPECT_EQ(m.missingTextures, std::vector<std::string>{"doo"});
  ASSERT_EQ(m.warnings.size(), 1u);
  EXPECT_EQ(m.warnings[0],
            "texture \"doo\": its search doo*.bmp also finds door.bmp (texture \"door\"): the plug-in would show it "
            "instead of its placeholder");
}

TEST(Prepare, WarnsOfFilesInTheFolderItDidNotWrite) {
  SampleGame game(PigBuilder::kDescent1Shareware);
  TempDir out;
  ASSERT_TRUE(out.Write("wall-old.bmp", Bytes{1}));
  PreparedModel m;
  std::string errorFile, error;
  ASSERT_TRUE(PrepareModel(game.options, "robot", out.Path(), m, errorFile, error)) << error;
  ASSERT_EQ(m.warnings.size(), 1u);
  EXPECT_NE(m.warnings[0].find("wall*.bmp also finds wall-old.bmp (not written for this model)"), std::string::npos)
      << m.warnings[0];
}

TEST(Prepare, TakesAModelFileWithAPaletteFileAndNoHog) {
  SampleGame game(PigBuilder::kDescent2);
  game.dir.Write("mine.pof", samples::SampleRobot());
  game.dir.Write("groupa.256", RampPaletteFile());
  PrepareOptions options = game.options;
  options.hogPath.clear();
  options.palettePath = game.dir.File("groupa.256");
  TempDir out;
  PreparedModel m;
  std::string errorFile, error;
  ASSERT_TRUE(PrepareModel(options, game.dir.File("mine.pof"), out.Path(), m, errorFile, error)) << error;
  EXPECT_EQ(m.name, "mine.pof");
  EXPECT_EQ(m.written.size(), 6u);
  EXPECT_EQ(ImportPrepared(m).result, 1);
}

struct PrepareFailureCase {
  const char* name;
  std::string model;
  bool withHog;
  bool withPalette;
  Bytes hog;              // empty: the sample's
  const char* errorFile;  // "hog", "model" or a literal
  const char* error;
};
void PrintTo(const PrepareFailureCase& c, std::ostream* os) { *os << c.name; }

class PrepareRefused : public ::testing::TestWithParam<PrepareFailureCase> {};

TEST_P(PrepareRefused, SaysWhichFileAndWhy) {
  const PrepareFailureCase& c = GetParam();
  SampleGame game(PigBuilder::kDescent1Shareware, c.hog);
  PrepareOptions options = game.options;
  if (!c.withHog) options.hogPath.clear();
  if (c.withPalette) {
    game.dir.Write("palette.256", RampPaletteFile());
    options.palettePath = game.dir.File("palette.256");
  }
  TempDir out;
  PreparedModel m;
  std::string errorFile, error;
  EXPECT_FALSE(PrepareModel(options, c.model, out.Path(), m, errorFile, error));
  std::string file = std::string(c.errorFile) == "hog" ? options.hogPath : c.errorFile;
  EXPECT_EQ(errorFile, file);
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
  ASSERT_EQ(m.problems.size(), 1u);
  EXPECT_EQ(m.problems[0].what, error);
  EXPECT_TRUE(SortedFolder(out.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareRefused,
    ::testing::Values(
        PrepareFailureCase{"unknown_model", "nosuch", true, false, Bytes(), "nosuch", "is neither an entry of"},
        PrepareFailureCase{"no_hog_for_an_entry", "robot", false, true, Bytes(), "", "no HOG archive given"},
        PrepareFailureCase{"no_palette_in_the_hog", "robot", true, false,
                           HogBuilder().Entry("robot.pof", samples::SampleRobot()).file, "hog",
                           "holds no palette.256, the palette of Descent 1 (shareware layout) textures"},
        PrepareFailureCase{"palette_entry_is_no_palette", "robot", true, false,
                           HogBuilder().Entry("robot.pof", samples::SampleRobot()).Entry("PALETTE.256", Bytes(9)).file,
                           "hog", "PALETTE.256: not a palette"},
        PrepareFailureCase{
            "damaged_hog", "robot", true, false,
            HogBuilder().Entry("robot.pof", samples::SampleRobot()).EntryWithLength("x", Bytes(), 9).file, "hog",
            "claims 9 bytes"},
        PrepareFailureCase{
            "model_of_another_version", "bad", true, false,
            HogBuilder().Entry("bad.pof", samples::Broken()).Entry("palette.256", RampPaletteFile()).file, "bad.pof",
            "version 9"}));

// The same run again changes nothing; a file of other bytes fails the
// whole run, which then writes nothing, until --force replaces it.
TEST(Prepare, AcceptsTheSameBytesAndReplacesOthersOnlyWithForce) {
  SampleGame game(PigBuilder::kDescent1Shareware);
  TempDir out;
  PreparedModel m;
  std::string errorFile, error;
  ASSERT_TRUE(PrepareModel(game.options, "ROBOT.POF", out.Path(), m, errorFile, error)) << error;
  const std::vector<std::string> files = SortedFolder(out.Path());
  ASSERT_TRUE(PrepareModel(game.options, "robot", out.Path(), m, errorFile, error)) << error;
  EXPECT_EQ(m.written.size(), 6u) << "in place already, and so written";
  EXPECT_EQ(SortedFolder(out.Path()), files);

  ASSERT_TRUE(out.Write("door.bmp", Bytes{'k', 'e', 'p', 't'}));
  ASSERT_TRUE(RemoveFile(out.File("wall.bmp").c_str()));
  EXPECT_FALSE(PrepareModel(game.options, "robot", out.Path(), m, errorFile, error));
  EXPECT_EQ(errorFile, JoinPath(out.Path(), "door.bmp"));
  EXPECT_EQ(error, "exists already (--force replaces it)");
  EXPECT_TRUE(m.modelPath.empty());
  EXPECT_TRUE(m.written.empty());
  Bytes kept;
  ASSERT_TRUE(ReadBytesFromFile(out.File("door.bmp"), kept));
  EXPECT_EQ(kept, (Bytes{'k', 'e', 'p', 't'}));
  EXPECT_FALSE(PathExists(out.File("wall.bmp").c_str())) << "a refused run writes nothing, not even missing files";
  EXPECT_EQ(SortedFolder(out.Path()).size(), files.size() - 1) << "and leaves no staged file";

  PrepareOptions force = game.options;
  force.force = true;
  ASSERT_TRUE(PrepareModel(force, "robot", out.Path(), m, errorFile, error)) << error;
  EXPECT_EQ(ImportPrepared(m).result, 1);
  ASSERT_TRUE(ReadBytesFromFile(out.File("door.bmp"), kept));
  EXPECT_EQ(kept.size(), 1078u + 16 * 8);
  EXPECT_EQ(SortedFolder(out.Path()), files);
}

// A PIG whose bitmap data is cut short is damaged: the model fails and
// leaves nothing, neither its files nor the folder made for them.
TEST(Prepare, ADamagedBitmapFailsTheModelAndLeavesNothing) {
  SampleGame game(PigBuilder::kDescent1Shareware);
  PigBuilder pig;
  pig.Still("door", 4, 4, Bytes(16, 3));
  pig.Raw({"wall", -1, 64, 64, 0, Bytes(10, 1), -1});  // 10 bytes of 4096
  game.dir.Write("game.pig", pig.Build());
  TempDir parent;
  const std::string folder = parent.File("robot");
  PreparedModel m;
  std::string errorFile, error;
  EXPECT_FALSE(PrepareModel(game.options, "robot", folder, m, errorFile, error));
  EXPECT_EQ(errorFile, JoinPath(folder, "wall.bmp"));
  EXPECT_NE(error.find("bitmap \"wall\" of the PIG cannot be read: a bitmap of 64 x 64 pixels needs 4096 bytes"),
            std::string::npos)
      << error;
  EXPECT_TRUE(SortedFolder(parent.Path()).empty());
  EXPECT_TRUE(m.written.empty());
  EXPECT_TRUE(m.modelPath.empty());
  EXPECT_EQ(m.missingTextures, (std::vector<std::string>{"eye", "gone"}));
}

TEST(Prepare, NamesTexturesThePluginNeverSearchesFor) {
  SampleGame game(PigBuilder::kDescent1Shareware);
  game.dir.Write("model.pof", samples::CubeWithTextures({"sub/door", std::string(95, 'x'), "door"}));
  TempDir out;
  PreparedModel m;
  std::string errorFile, error;
  ASSERT_TRUE(PrepareModel(game.options, game.dir.File("model.pof"), out.Path(), m, errorFile, error)) << error;
  ASSERT_EQ(m.warnings.size(), 2u);
  EXPECT_EQ(m.warnings[0].find("texture \"sub/door\": the plug-in never searches"), 0u) << m.warnings[0];
  EXPECT_EQ(SortedFolder(out.Path()), (std::vector<std::string>{"door.bmp", "model.pof"}));
}

// An empty name's search "*.bmp" would find every bitmap of the folder,
// the PIG's bitmap of an empty name as well: none is written for it.
TEST(Prepare, WritesNothingForAnEmptyTextureName) {
  SampleGame game(PigBuilder::kDescent1Shareware);
  PigBuilder pig;
  pig.Still("", 4, 4, Bytes(16, 3));
  pig.Still("door", 4, 4, Bytes(16, 5));
  game.dir.Write("game.pig", pig.Build());
  game.dir.Write("model.pof", samples::CubeWithTextures({"", "door"}));
  TempDir out;
  PreparedModel m;
  std::string errorFile, error;
  ASSERT_TRUE(PrepareModel(game.options, game.dir.File("model.pof"), out.Path(), m, errorFile, error)) << error;
  // The plug-in's search finds the model's other bitmap all the same.
  ASSERT_EQ(m.warnings.size(), 2u);
  EXPECT_EQ(m.warnings[0].find("texture 0 has an empty name, whose search *.bmp finds every bitmap"), 0u)
      << m.warnings[0];
  EXPECT_EQ(m.warnings[1].find("texture \"\": its search *.bmp also finds door.bmp (texture \"door\")"), 0u)
      << m.warnings[1];
  EXPECT_EQ(SortedFolder(out.Path()), (std::vector<std::string>{"door.bmp", "model.pof"}));
}

// One refused model fails the run: every model is still tried, so that
// each problem is told, and none is written.
TEST(PrepareAll, RefusesHostileNamesAndThenWritesNoModel) {
  Bytes robot = samples::SampleRobot();
  SampleGame game(PigBuilder::kDescent1Shareware, HogBuilder()
                                                      .Entry("robot.pof", robot)
                                                      .Entry("palette.256", RampPaletteFile())
                                                      .Entry("../evil.pof", robot)
                                                      .Entry("clash.pof", samples::SampleClash())
                                                      .Entry("ROBOT.POF", robot)
                                                      .Entry("CON.pof", robot)
                                                      .Entry("notes.txt", Bytes(3, 'x'))
                                                      .file);
  TempDir parent;
  std::string folder = parent.File("models");
  std::vector<PreparedModel> models;
  std::string errorFile, error;
  EXPECT_FALSE(PrepareAllModels(game.options, folder, models, errorFile, error));
  EXPECT_EQ(errorFile, "../evil.pof");
  EXPECT_EQ(error, "refused as a folder name: it holds a folder separator or a drive colon");
  ASSERT_EQ(models.size(), 5u);
  EXPECT_EQ(models[0].folder, JoinPath(folder, "robot"));
  EXPECT_TRUE(models[0].problems.empty());
  EXPECT_TRUE(models[0].modelPath.empty()) << "not written";
  EXPECT_EQ(models[1].name, "../evil.pof");
  EXPECT_TRUE(models[1].modelPath.empty());
  EXPECT_EQ(models[2].folder, JoinPath(folder, "clash"));
  EXPECT_EQ(models[2].warnings.size(), 1u);
  EXPECT_TRUE(models[2].problems.empty());
  ASSERT_EQ(models[3].problems.size(), 1u);
  EXPECT_EQ(models[3].problems[0].what, "another model of the archive went into the folder robot already");
  ASSERT_EQ(models[4].problems.size(), 1u);
  EXPECT_EQ(models[4].problems[0].what, "refused as a folder name: it is the name of a device");
  EXPECT_TRUE(SortedFolder(parent.Path()).empty()) << "no folder of the run stays";
}

// Every model of a run lands, or none: a second run of the same changes
// nothing; one file of other bytes in one model's folder refuses them all.
TEST(PrepareAll, IsOneRunAgainAndAgain) {
  SampleGame game(PigBuilder::kDescent1Shareware);
  TempDir out;
  std::vector<PreparedModel> models;
  std::string errorFile, error;
  ASSERT_TRUE(PrepareAllModels(game.options, out.Path(), models, errorFile, error)) << errorFile << ": " << error;
  EXPECT_EQ(SortedFolder(out.Path()), (std::vector<std::string>{"clash", "robot"}));
  const std::vector<std::string> robot = SortedFolder(out.File("robot"));
  ASSERT_TRUE(PrepareAllModels(game.options, out.Path(), models, errorFile, error)) << errorFile << ": " << error;
  EXPECT_EQ(SortedFolder(out.Path()), (std::vector<std::string>{"clash", "robot"}));
  EXPECT_EQ(SortedFolder(out.File("robot")), robot);

  ASSERT_TRUE(RemoveFile(out.File("robot/door.bmp").c_str()));
  ASSERT_TRUE(RemoveFile(out.File("clash/clash.pof").c_str()));
  ASSERT_TRUE(out.Write("clash/clash.pof", Bytes{'m', 'i', 'n', 'e'}));
  EXPECT_FALSE(PrepareAllModels(game.options, out.Path(), models, errorFile, error));
  EXPECT_EQ(errorFile, JoinPath(JoinPath(out.Path(), "clash"), "clash.pof"));
  EXPECT_EQ(error, "exists already (--force replaces it)");
  EXPECT_FALSE(PathExists(out.File("robot/door.bmp").c_str())) << "another model's missing file stays missing";
  EXPECT_EQ(SortedFolder(out.Path()), (std::vector<std::string>{"clash", "robot"}));
  for (const PreparedModel& m : models) EXPECT_TRUE(m.written.empty()) << m.name;

  PrepareOptions force = game.options;
  force.force = true;
  ASSERT_TRUE(PrepareAllModels(force, out.Path(), models, errorFile, error)) << errorFile << ": " << error;
  EXPECT_EQ(SortedFolder(out.File("robot")), robot);
  EXPECT_EQ(ImportPrepared(models[0]).result, 1);
}

}  // namespace
