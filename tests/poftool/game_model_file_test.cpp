// The models of game data as model files, made as `poftool extract` and
// `prepare` make them: every model of every layout comes out and imports
// through the plug-in with the records its own bytecode gives; the chunks
// hold what the data holds (texture names from the PIG, guns of robots, the
// ship and reactors, robot animations); data that makes no sound file is
// refused. When the shareware archives lie beside the project, their models
// go into built game data of every layout and come out again with the same
// bytecode and texture names, delivering what the game's own files deliver;
// the demo's D2DEMO.HAM gives every one of its models.
#include "poftool/archive/game_model_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dll/plugin/exports.h"
#include "dll/records/records.h"
#include "poftool/archive/name_match.h"
#include "poftool/game_data_files.h"
#include "poftool/paths.h"
#include "poftool/prepare.h"
#include "poftool/scene/file_texcoords.h"
#include "testing/archive_samples.h"
#include "testing/game_data_builder.h"
#include "testing/invariants.h"
#include "testing/pof_file_difference.h"
#include "testing/test_support.h"

namespace {

using samples::kOne;

PofFile ReadOrFail(const Bytes& file, const std::string& name) {
  PofFile pof;
  std::string error;
  EXPECT_TRUE(ReadPofFile(file.data(), static_cast<uint32_t>(file.size()), pof, error)) << name << ": " << error;
  return pof;
}

ImportOutcome ImportIn(const std::string& folder, const std::string& file) {
  CurrentDirScope cd(folder);
  return RunHostImport(LinkedPlugin(), file.c_str());
}

// The models that come out of a file of game data, read as poftool reads it.
struct ModelsOfFile {
  GameData data;
  std::vector<GameModel> models;
  InputFile pigFile;
  PigFile pig;
};

void ReadModels(const std::string& path, const std::string& ham, const std::string& pigPath, ModelsOfFile& out) {
  InputFile file;
  std::string error, errorFile;
  ASSERT_TRUE(ReadInputFile(path, file, error)) << error;
  ASSERT_TRUE(ReadModelsOfFile(file, ham, {}, out.data, out.models, errorFile, error)) << errorFile << ": " << error;
  ASSERT_TRUE(ReadInputFile(pigPath, out.pigFile, error)) << error;
  ASSERT_TRUE(ReadPig(out.pigFile.Data(), out.pigFile.Size(), out.pig, error)) << error;
}

// ---- Every layout: every model out, and imported as its bytecode gives ----

struct LayoutCase {
  const char* name;
  Bytes file;
  Bytes base;  // the HAM an add-on HAM or HXM goes over; empty for none
  Bytes pig;   // empty: the file is a PIG itself
  size_t models;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

std::vector<LayoutCase> LayoutCases() {
  const Bytes d2pig = samples::SamplePig(PigBuilder::kDescent2);
  GameData ham3 = samples::SampleGameData(false, false);
  GameData ham2 = samples::SampleGameData(false, true);
  return {
      {"ham_version_3", BuildHam(ham3, 3).bytes, Bytes(), d2pig, 12},
      {"ham_version_2", BuildHam(ham2, 2).bytes, Bytes(), d2pig, 12},
      {"add_on_over_the_full_game", BuildAddOnHam(samples::AddOnGameData()).bytes,
       BuildHam(samples::FullSizeGameData(), 3).bytes, d2pig, 2},
      {"hxm_over_the_sample", BuildHxm(samples::ReplacementsGameData()).bytes, BuildHam(ham2, 2).bytes, d2pig, 1},
      {"descent1_pig_pc",
       BuildDescent1Pig(samples::SampleGameData(true), false, samples::SamplePigBitmaps(PigBuilder::kDescent1Registered))
           .bytes,
       Bytes(), Bytes(), 12},
      {"descent1_pig_macintosh",
       BuildDescent1Pig(samples::SampleGameData(true), true,
                        samples::SamplePigBitmaps(PigBuilder::kDescent1Registered, true))
           .bytes,
       Bytes(), Bytes(), 12},
  };
}

class GameModelFiles : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GameModelFiles, EveryModelComesOutAndImportsAsItsBytecodeGives) {
  const LayoutCase& c = GetParam();
  TempDir dir;
  ASSERT_TRUE(dir.Write("data", c.file));
  if (!c.base.empty()) {
    ASSERT_TRUE(dir.Write("base.ham", c.base));
  }
  if (!c.pig.empty()) {
    ASSERT_TRUE(dir.Write("textures.pig", c.pig));
  }
  ASSERT_TRUE(dir.Write("palette.256", RampPaletteFile()));
  ModelsOfFile m;
  ReadModels(dir.File("data"), c.base.empty() ? "" : dir.File("base.ham"),
             dir.File(c.pig.empty() ? "data" : "textures.pig"), m);
  ASSERT_EQ(m.models.size(), c.models);
  PrepareOptions options;
  options.pigPath = dir.File(c.pig.empty() ? "data" : "textures.pig");
  options.palettePath = dir.File("palette.256");
  for (const GameModel& model : m.models) {
    SCOPED_TRACE(model.name);
    GameModelOutput out = MakeGameModelOutput(m.data, model, m.pig, "textures.pig");
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.fileName, model.name + ".pof");
    const PolygonModel& data = m.data.models[static_cast<size_t>(model.number)];
    PofFile pof = ReadOrFail(out.bytes, model.name);
    EXPECT_EQ(pof.version, 8);
    EXPECT_EQ(pof.bytecode, data.bytecode);
    EXPECT_EQ(pof.textures, out.textures);

    // The model's folder as prepare makes it, and beside the model the
    // test's own file of the same model and names: the same deliveries.
    ASSERT_TRUE(dir.Write(out.fileName, out.bytes));
    const std::string folder = dir.File("prepared-" + model.name);
    PreparedModel prepared;
    std::string errorFile, error;
    ASSERT_TRUE(PrepareModel(options, dir.File(out.fileName), folder, prepared, errorFile, error)) << error;
    ASSERT_TRUE(WriteBytesToFile(JoinPath(folder, "own.pof"), PofOfGameModel(data, pof.textures)));
    ImportOutcome ours = ImportIn(folder, out.fileName);
    ImportOutcome own = ImportIn(folder, "own.pof");
    ASSERT_EQ(ours.result, 1);
    EXPECT_EQ(CheckImportInvariants(ours), "");
    EXPECT_EQ(DescribeDeliveryDifference(own, ours), "");
    // Every texture the PIG holds was found (no placeholder's size).
    const Delivery* textures = FindDelivery(ours, kTexturesMessage);
    ASSERT_NE(textures, nullptr);
    for (int32_t i = 0; i < textures->count; ++i) {
      TextureRecord t = RecordAt<TextureRecord>(*textures, i);
      if (FindPigTexture(m.pig, t.name).frames.empty()) continue;
      EXPECT_NE(t.sizeCode, kPlaceholderSizeCode) << t.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, GameModelFiles, ::testing::ValuesIn(LayoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The Macintosh edition's bitmaps, which store indices 0 and 255 swapped,
// come out as the PC edition's do.
TEST(GameModelFiles, MacintoshBitmapsAreWrittenAsThePcEditionsAre) {
  TempDir dir;
  GameData d = samples::SampleGameData(true);
  ASSERT_TRUE(dir.Write("pc.pig",
                        BuildDescent1Pig(d, false, samples::SamplePigBitmaps(PigBuilder::kDescent1Registered)).bytes));
  ASSERT_TRUE(dir.Write(
      "mac.pig", BuildDescent1Pig(d, true, samples::SamplePigBitmaps(PigBuilder::kDescent1Registered, true)).bytes));
  ASSERT_TRUE(dir.Write("game.hog", samples::SampleHog(PigBuilder::kDescent1Shareware)));
  std::vector<std::vector<std::string>> folders;
  for (const char* pig : {"pc.pig", "mac.pig"}) {
    PrepareOptions options;
    options.hogPath = dir.File("game.hog");
    options.pigPath = dir.File(pig);
    PreparedModel m;
    std::string errorFile, error;
    ASSERT_TRUE(PrepareModel(options, "robot00", dir.File(std::string(pig) + "-robot00"), m, errorFile, error))
        << error;
    folders.push_back(SortedFolder(m.folder));
  }
  ASSERT_EQ(folders[0], folders[1]);
  ASSERT_EQ(folders[0], (std::vector<std::string>{"DOOR.bmp", "WALL.bmp", "robot00.pof"}));
  for (const std::string& name : folders[0]) {
    Bytes pc, mac;
    ASSERT_TRUE(ReadBytesFromFile(dir.File("pc.pig-robot00/" + name), pc));
    ASSERT_TRUE(ReadBytesFromFile(dir.File("mac.pig-robot00/" + name), mac));
    EXPECT_EQ(pc, mac) << name;
  }
  // The wall's pixels hold index 0, which the Macintosh PIG stores as 255.
  Bytes wall;
  ASSERT_TRUE(ReadBytesFromFile(dir.File("pc.pig-robot00/WALL.bmp"), wall));
  EXPECT_NE(std::find(wall.begin() + 1078, wall.end(), 0), wall.end());
}

// ---- What the chunks hold ----

PofVector V(int32_t x, int32_t y, int32_t z) { return {x, y, z}; }

struct ChunkCase {
  const char* name;
  int32_t model;  // of the sample HAM of version 2
  std::vector<std::string> textures;
  std::vector<uint32_t> unmapped;
  bool hasGuns;
  std::vector<PofGun> guns;
  bool hasAnimation;
};
void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }

const PofVector kForward = {0, 0, kOne};

class GameModelChunks : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(GameModelChunks, HoldWhatTheDataHolds) {
  const ChunkCase& c = GetParam();
  GameData d = samples::SampleGameData(false, true);
  // A pointer beyond the table of pointers, for model 11.
  d.models[11].firstTexture = 40;
  Bytes pigFile = samples::SamplePig(PigBuilder::kDescent2);
  PigFile pig;
  std::string error;
  ASSERT_TRUE(ReadPig(pigFile.data(), static_cast<uint32_t>(pigFile.size()), pig, error));
  std::vector<GameModel> models = DescribeGameModels(d);
  GameModelFile out;
  ASSERT_TRUE(MakeGameModelFile(d, models[static_cast<size_t>(c.model)], &pig, out, error)) << error;
  const PofFile& f = out.file;
  EXPECT_EQ(f.version, 8);
  EXPECT_EQ(f.textures, c.textures);
  EXPECT_EQ(out.unmapped, c.unmapped);
  EXPECT_EQ(f.hasGuns, c.hasGuns);
  ASSERT_EQ(f.guns.size(), c.guns.size());
  for (size_t g = 0; g < c.guns.size(); ++g) {
    PofFile expected, actual;
    expected.guns = {c.guns[g]};
    actual.guns = {f.guns[g]};
    expected.hasGuns = actual.hasGuns = true;
    EXPECT_EQ(DescribePofFileDifference(expected, actual), "") << "gun " << g;
  }
  EXPECT_EQ(f.hasAnimation, c.hasAnimation);
  const PolygonModel& m = d.models[static_cast<size_t>(c.model)];
  ASSERT_EQ(f.submodels.size(), static_cast<size_t>(m.submodelCount));
  for (size_t s = 0; s < f.submodels.size(); ++s) {
    EXPECT_EQ(f.submodels[s].parent, m.submodelParents[s] == 255 ? -1 : m.submodelParents[s]);
    EXPECT_EQ(f.submodels[s].codeOffset, m.submodelPointers[s]);
    EXPECT_EQ(f.submodels[s].offset.y, m.submodelOffsets[s].y);
    EXPECT_EQ(f.submodels[s].radius, m.submodelRadii[s]);
  }
  EXPECT_EQ(f.radius, m.radius);
  EXPECT_EQ(f.max.z, m.maxs.z);
}

// Robot type 0 (of model 0): gun 0 on the arm, gun 1 on the body; the ship's
// eight guns, the reactor's two with their directions.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameModelChunks,
    ::testing::Values(
        ChunkCase{"robot_guns_and_animation",
                  0,
                  {"DOOR", "WALL"},
                  {},
                  true,
                  {{0, 1, V(kOne, 0, 0), kForward}, {1, 0, V(-kOne, kOne / 2, 3), kForward}},
                  true},
        ChunkCase{"a_robots_simpler_version_has_neither", 1, {"WALL"}, {}, false, {}, false},
        ChunkCase{"player_ship_on_its_body_pointing_forward",
                  2,
                  {"EYE", "EYE", "EYE"},
                  {},
                  true,
                  {{0, 0, V(kOne, 2, 3), kForward},
                   {1, 0, V(0, 0, 0), kForward},
                   {2, 0, V(0, 0, 0), kForward},
                   {3, 0, V(0, 0, 0), kForward},
                   {4, 0, V(0, 0, 0), kForward},
                   {5, 0, V(0, 0, 0), kForward},
                   {6, 0, V(0, 0, 0), kForward},
                   {7, 0, V(-4, -5, -kOne), kForward}},
                  false},
        ChunkCase{"reactor_with_its_directions",
                  4,
                  {"EYE"},
                  {},
                  true,
                  {{0, 0, V(1, 2, 3), V(0, 0, kOne)}, {1, 0, V(4, 5, 6), V(0, kOne, 0)}},
                  false},
        ChunkCase{"a_pointer_another_model_uses_too", 5, {"DOOR"}, {}, false, {}, false},
        ChunkCase{"bitmap_0_is_the_games_bogus_one", 6, {"BITMAP0"}, {0}, false, {}, false},
        ChunkCase{"a_bitmap_number_the_pig_lacks", 7, {"BITMAP99"}, {0}, false, {}, false},
        ChunkCase{"a_pointer_outside_the_table", 11, {"TEXTURE0"}, {0}, false, {}, false}));

TEST(GameModelChunks, AnimationStatesHoldTheJointsAngles) {
  GameData d = samples::SampleGameData(false, true);
  GameModelFile out;
  std::string error;
  ASSERT_TRUE(MakeGameModelFile(d, DescribeGameModels(d)[0], nullptr, out, error)) << error;
  ASSERT_EQ(out.file.animation.size(), kAnimationStates);
  for (uint32_t s = 0; s < kAnimationStates; ++s) {
    ASSERT_EQ(out.file.animation[s].size(), 2u);
    const PofAngles body = out.file.animation[s][0], arm = out.file.animation[s][1];
    EXPECT_EQ(body.pitch | body.bank | body.heading, 0) << "state " << s;
    EXPECT_EQ(arm.pitch, static_cast<int16_t>(1000 * s));
    EXPECT_EQ(arm.bank, -200);
    EXPECT_EQ(arm.heading, static_cast<int16_t>(s + 7));
  }
  // Without a PIG every texture is named after its bitmap number.
  EXPECT_EQ(out.file.textures, (std::vector<std::string>{"BITMAP1", "BITMAP2"}));
}

// The game takes a gun on a submodel the model lacks for one at the
// model's origin: the file puts it on the body and says so.
TEST(GameModelChunks, AGunOnASubmodelTheModelLacksGoesOnTheBody) {
  GameData d = samples::SampleGameData(false, true);
  d.robots[0].gunSubmodels[1] = 7;
  GameModelFile out;
  std::string error;
  ASSERT_TRUE(MakeGameModelFile(d, DescribeGameModels(d)[0], nullptr, out, error)) << error;
  ASSERT_EQ(out.file.guns.size(), 2u);
  EXPECT_EQ(out.file.guns[0].submodel, 1);
  EXPECT_EQ(out.file.guns[1].submodel, 0);
  EXPECT_EQ(out.file.guns[1].point.y, kOne / 2);
  EXPECT_EQ(out.warnings, (std::vector<std::string>{"gun 1 of robot type 0 sits on submodel 7, which the model lacks "
                                                    "(it has 2): the file puts it on submodel 0"}));
}

// ---- Data that makes no sound model file ----

struct RefusedCase {
  const char* name;
  void (*damage)(GameData& d);
  int32_t model;
  const char* error;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedGameModels : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedGameModels, SayWhatIsWrong) {
  const RefusedCase& c = GetParam();
  GameData d = samples::SampleGameData(false, true);
  c.damage(d);
  GameModelFile out;
  std::string error;
  EXPECT_FALSE(MakeGameModelFile(d, DescribeGameModels(d)[static_cast<size_t>(c.model)], nullptr, out, error));
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedGameModels,
    ::testing::Values(
        RefusedCase{"a_submodel_its_own_parent", [](GameData& d) { d.models[0].submodelParents[1] = 1; }, 0,
                    "its model file would break a rule: submodel 1 has parent 1"},
        RefusedCase{"two_submodels_each_others_parent",
                    [](GameData& d) {
                      d.models[0].submodelParents[0] = 1;
                      d.models[0].submodelParents[1] = 0;
                    },
                    0, "is its own ancestor"},
        RefusedCase{"code_past_the_bytecode",
                    [](GameData& d) { d.models[8].submodelPointers[0] = d.models[8].bytecodeSize; }, 8,
                    "submodel 0 starts at byte"},
        RefusedCase{"joints_outside_the_table", [](GameData& d) { d.robots[0].animationStates[0][3] = {3, 4}; }, 0,
                    "robot type 0's joints 4 to 6 lie outside its 5 joints"}));

// ---- Game data made of the shareware models, and its models out again ----

struct ShareModel {
  std::string name;
  Bytes file;
  PofFile pof;
};

struct Shareware {
  std::string hogPath, pigPath;
  Bytes pigBytes;
  PigFile pig;
  std::vector<ShareModel> models;
};

bool LoadShareware(Shareware& s) {
  s.hogPath = SharedDataFile("descent1-shareware.hog");
  s.pigPath = SharedDataFile("descent1-shareware.pig");
  if (s.hogPath.empty() || s.pigPath.empty() || !ReadBytesFromFile(s.pigPath, s.pigBytes)) return false;
  std::vector<SampleFile> files;
  std::string error;
  EXPECT_TRUE(SharewareModelFiles(files, error)) << error;
  EXPECT_TRUE(ReadPig(s.pigBytes.data(), static_cast<uint32_t>(s.pigBytes.size()), s.pig, error)) << error;
  for (const SampleFile& f : files) {
    ShareModel m;
    m.name = f.name;
    m.file = f.bytes;
    m.pof = ReadOrFail(m.file, m.name);
    s.models.push_back(m);
  }
  return true;
}

// The shareware PIG's bitmaps as they are stored, in its order, for a PIG
// of another layout; then a still bitmap for every texture name of the
// models that it lacks, so that the data can name them all.
PigBuilder ShareBitmaps(const Shareware& s, PigBuilder::Layout layout) {
  PigBuilder out(layout);
  for (const PigBitmap& b : s.pig.bitmaps) {
    size_t size = static_cast<size_t>(b.width) * b.height;
    if (b.flags & kPigFlagRle) {
      uint32_t total = 0;
      std::memcpy(&total, s.pigBytes.data() + b.dataOffset, 4);
      size = total;
    }
    Bytes data(s.pigBytes.begin() + b.dataOffset, s.pigBytes.begin() + b.dataOffset + size);
    out.Raw({b.name, b.animated ? b.frame : -1, b.width, b.height, b.flags, data, -1});
  }
  std::vector<std::string> added;
  for (const ShareModel& m : s.models)
    for (const std::string& t : m.pof.textures)
      if (FindPigTexture(s.pig, t).frames.empty() && std::find(added.begin(), added.end(), t) == added.end()) {
        added.push_back(t);
        out.Still(t, 4, 4, Bytes(16, 7));
      }
  return out;
}

bool IsRobot(const std::string& name) {
  return (name.size() == 11 && name.compare(0, 5, "robot") == 0) || name == "boss01.pof";
}

// The game data of the shareware models, as the game's converter would
// keep them: model i is the archive's model i; a robot type for each robot
// (its guns and animation), the ship, the reactor (its guns), and the
// simpler, dying and dead versions the names tell; texture names mapped
// through object bitmaps to the numbers of `bitmaps`.
GameData ShareGameData(const Shareware& s, const PigBuilder& bitmaps, bool descent1) {
  PigFile pig;
  Bytes built = bitmaps.Build();
  std::string error;
  EXPECT_TRUE(ReadPig(built.data(), static_cast<uint32_t>(built.size()), pig, error)) << error;
  GameData d;
  d.layout = descent1 ? kGameDataDescent1Pig : kGameDataHam;
  auto number = [&](const std::string& name) {
    for (size_t i = 0; i < s.models.size(); ++i)
      if (SameNameIgnoringCase(s.models[i].name, name)) return static_cast<int32_t>(i);
    return -1;
  };
  for (size_t i = 0; i < s.models.size(); ++i) {
    const ShareModel& m = s.models[i];
    d.models.push_back(PolygonModelOfPof(m.pof, static_cast<uint16_t>(d.objectBitmapPointers.size())));
    for (const std::string& t : m.pof.textures) {
      const PigBitmap* first = FindPigTexture(pig, t).frames.front();
      d.objectBitmapPointers.push_back(static_cast<int32_t>(d.objectBitmaps.size()));
      d.objectBitmaps.push_back(static_cast<int32_t>(first - pig.bitmaps.data()) + 1);
    }
    const int32_t model = static_cast<int32_t>(i);
    const std::string stem = m.name.substr(0, m.name.size() - 4);
    if (IsRobot(m.name)) d.robots.push_back(RobotTypeOfPof(m.pof, model, d.joints));
    if (number(stem + "s.pof") >= 0) d.models.back().simplerModel = static_cast<uint8_t>(number(stem + "s.pof") + 1);
    if (m.name == "pship1.pof") {
      d.playerShip.present = true;
      d.playerShip.model = model;
      for (const PofGun& g : m.pof.guns) d.playerShip.gunPoints[g.id] = {g.point.x, g.point.y, g.point.z};
      d.models.back().dyingModel = number("pship1b.pof");
    }
    if (m.name == "reactor.pof") {
      Reactor r;
      r.present = true;
      r.model = model;
      r.gunCount = static_cast<int32_t>(m.pof.guns.size());
      for (const PofGun& g : m.pof.guns) {
        r.gunPoints[g.id] = {g.point.x, g.point.y, g.point.z};
        r.gunDirections[g.id] = {g.direction.x, g.direction.y, g.direction.z};
      }
      d.reactors.push_back(r);
      d.models.back().deadModel = number("reactor2.pof");
    }
  }
  d.exitModel = number("exit01.pof");
  d.destroyedExitModel = number("exit01d.pof");
  return d;
}

// What of a game file's model the data keeps, as its file out of the data
// holds it: version 8; guns (by number) only where a robot, the ship or the
// reactor uses the model, those of robots and the ship pointing forward;
// five animation states only where a robot uses it, the body unturned.
PofFile WhatTheDataKeeps(const ShareModel& m) {
  PofFile p = m.pof;
  p.version = 8;
  const bool robot = IsRobot(m.name);
  const bool guns = robot || m.name == "pship1.pof" || m.name == "reactor.pof";
  p.hasGuns = guns;
  if (!guns) p.guns.clear();
  std::sort(p.guns.begin(), p.guns.end(), [](const PofGun& a, const PofGun& b) { return a.id < b.id; });
  if (m.name == "pship1.pof")
    for (PofGun& g : p.guns) g.direction = kForward;
  p.hasAnimation = robot;
  if (!robot) p.animation.clear();
  if (robot && p.animation.empty()) p.animation.assign(kAnimationStates, std::vector<PofAngles>(p.submodels.size()));
  for (std::vector<PofAngles>& state : p.animation)
    if (!state.empty()) state[0] = PofAngles();
  return p;
}

enum ShareLayout { kShareHam3, kShareHam2, kShareHxm, kSharePigPc, kSharePigMac };

class SharewareModelsThroughGameData : public ::testing::TestWithParam<ShareLayout> {};

TEST_P(SharewareModelsThroughGameData, ComeOutAsTheGamesOwnFiles) {
  const ShareLayout layout = GetParam();
  Shareware s;
  if (!LoadShareware(s)) GTEST_SKIP() << "no shareware archives beside the project";
  ASSERT_EQ(s.models.size(), 45u);
  const bool descent1 = layout == kSharePigPc || layout == kSharePigMac;
  PigBuilder bitmaps = ShareBitmaps(s, descent1 ? PigBuilder::kDescent1Registered : PigBuilder::kDescent2);
  GameData d = ShareGameData(s, bitmaps, descent1);
  TempDir dir;
  std::string base, pigPath = dir.File("textures.pig");
  switch (layout) {
    case kShareHam3:
    case kShareHam2:
      ASSERT_TRUE(dir.Write("data", BuildHam(d, layout == kShareHam3 ? 3 : 2).bytes));
      break;
    case kShareHxm: {
      // The base has models of its own in every place the HXM replaces.
      GameData under = d;
      for (PolygonModel& m : under.models) SetBytecode(m, samples::TexturedCubeCode());
      for (PolygonModel& m : under.models) m.submodelCount = 1;
      ASSERT_TRUE(dir.Write("base.ham", BuildHam(under, 2).bytes));
      base = dir.File("base.ham");
      GameData hxm = d;
      hxm.layout = kGameDataHxm;
      ASSERT_TRUE(dir.Write("data", BuildHxm(hxm).bytes));
      break;
    }
    case kSharePigPc:
    case kSharePigMac:
      ASSERT_TRUE(dir.Write("data", BuildDescent1Pig(d, layout == kSharePigMac, bitmaps).bytes));
      pigPath = dir.File("data");
      break;
  }
  if (!descent1) {
    ASSERT_TRUE(dir.Write("textures.pig", bitmaps.Build()));
  }
  ModelsOfFile m;
  ReadModels(dir.File("data"), base, pigPath, m);
  ASSERT_EQ(m.models.size(), s.models.size());

  PrepareOptions options;  // the textures of both from the shareware PIG
  options.hogPath = s.hogPath;
  options.pigPath = s.pigPath;
  for (size_t i = 0; i < s.models.size(); ++i) {
    const ShareModel& game = s.models[i];
    SCOPED_TRACE(game.name + " as " + m.models[i].name);
    GameModelOutput out = MakeGameModelOutput(m.data, m.models[i], m.pig, "textures.pig");
    ASSERT_EQ(out.error, "");
    EXPECT_TRUE(out.warnings.empty());
    PofFile ours = ReadOrFail(out.bytes, out.fileName);
    EXPECT_EQ(ours.bytecode, game.pof.bytecode);
    EXPECT_EQ(ours.textures, game.pof.textures);
    EXPECT_EQ(DescribePofFileDifference(WhatTheDataKeeps(game), ours), "");

    ASSERT_TRUE(dir.Write(out.fileName, out.bytes));
    PreparedModel gamePrepared, oursPrepared;
    std::string errorFile, error;
    ASSERT_TRUE(PrepareModel(options, game.name, dir.File("game-" + game.name), gamePrepared, errorFile, error))
        << error;
    ASSERT_TRUE(PrepareModel(options, dir.File(out.fileName), dir.File("ours-" + game.name), oursPrepared, errorFile,
                             error))
        << error;
    EXPECT_EQ(oursPrepared.missingTextures, gamePrepared.missingTextures);
    ImportOutcome fromGame = ImportIn(gamePrepared.folder, game.name);
    ImportOutcome fromOurs = ImportIn(oursPrepared.folder, out.fileName);
    ASSERT_EQ(fromGame.result, 1);
    EXPECT_EQ(DescribeDeliveryDifference(fromGame, fromOurs), "");
  }
}

std::string ShareLayoutName(const ::testing::TestParamInfo<ShareLayout>& info) {
  const char* names[] = {"HamVersion3", "HamVersion2", "HxmOverAHam", "Descent1PigPc", "Descent1PigMacintosh"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Layouts, SharewareModelsThroughGameData,
                         ::testing::Values(kShareHam3, kShareHam2, kShareHxm, kSharePigPc, kSharePigMac),
                         ShareLayoutName);

// ---- The demo's D2DEMO.HAM ----

// Its PIG is not beside the project: a Descent 2 PIG of small bitmaps, one
// for every bitmap number its object bitmaps use, each named after it.
TEST(DemoHamModels, EveryOneComesOutAndImportsWithItsTextures) {
  const std::string hamPath = SharedDataFile("descent2-demo.ham");
  if (hamPath.empty()) GTEST_SKIP() << "no descent2-demo.ham beside the project";
  InputFile ham;
  std::string error, errorFile;
  ASSERT_TRUE(ReadInputFile(hamPath, ham, error)) << error;
  GameData d;
  std::vector<GameModel> models;
  ASSERT_TRUE(ReadModelsOfFile(ham, "", {}, d, models, errorFile, error)) << error;
  ASSERT_EQ(models.size(), 71u);
  int32_t highest = 0;
  for (int32_t b : d.objectBitmaps) highest = std::max(highest, b);
  ASSERT_LT(highest, 100000);
  auto bitmapName = [](int32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "bm%05d", static_cast<int>(number));
    return std::string(name);
  };
  PigBuilder bitmaps(PigBuilder::kDescent2);
  for (int32_t b = 1; b <= highest; ++b) bitmaps.Still(bitmapName(b), 8, 8, Bytes(64, static_cast<uint8_t>(b)));
  const Bytes pigBytes = bitmaps.Build();
  TempDir dir;
  ASSERT_TRUE(dir.Write("d2demo.pig", pigBytes));
  ASSERT_TRUE(dir.Write("palette.256", RampPaletteFile()));
  PigFile pig;
  ASSERT_TRUE(ReadPig(pigBytes.data(), static_cast<uint32_t>(pigBytes.size()), pig, error)) << error;
  PrepareOptions options;
  options.pigPath = dir.File("d2demo.pig");
  options.palettePath = dir.File("palette.256");
  for (const GameModel& model : models) {
    SCOPED_TRACE(model.name);
    GameModelOutput out = MakeGameModelOutput(d, model, pig, "d2demo.pig");
    ASSERT_EQ(out.error, "");
    const PolygonModel& data = d.models[static_cast<size_t>(model.number)];
    // Texture k is named after its bitmap number.
    std::vector<ModelTexture> textures = ModelTextures(d, model.number, nullptr);
    ASSERT_EQ(out.textures.size(), textures.size());
    for (size_t i = 0; i < textures.size(); ++i) EXPECT_EQ(out.textures[i], "BM" + bitmapName(textures[i].bitmapNumber).substr(2));
    EXPECT_TRUE(out.warnings.empty());
    ASSERT_TRUE(dir.Write(out.fileName, out.bytes));
    const std::string folder = dir.File("prepared-" + model.name);
    PreparedModel prepared;
    ASSERT_TRUE(PrepareModel(options, dir.File(out.fileName), folder, prepared, errorFile, error)) << error;
    EXPECT_TRUE(prepared.missingTextures.empty());
    ASSERT_TRUE(WriteBytesToFile(JoinPath(folder, "own.pof"), PofOfGameModel(data, out.textures)));
    ImportOutcome ours = ImportIn(folder, out.fileName);
    ASSERT_EQ(ours.result, 1);
    EXPECT_EQ(CheckImportInvariants(ours), "");
    EXPECT_GT(FindDelivery(ours, kFacesMessage)->count, 0);
    EXPECT_EQ(DescribeDeliveryDifference(ImportIn(folder, "own.pof"), ours), "");
    // The model file made of it gives every face its own u,v.
    Scene scene = BuildScene(ours, kDefaultSceneScale);
    const std::vector<std::string> warnings =
        UseFileTexCoords(scene, out.bytes.data(), static_cast<uint32_t>(out.bytes.size()));
    EXPECT_TRUE(warnings.empty()) << warnings[0];
    EXPECT_EQ(scene.texCoords, kFileTexCoords);
  }
}

}  // namespace
