// Model files into a mission's HXM (poftool/archive/hxm_writer.h): the HXM
// read back by the HXM reader and applied over its base as the game applies
// it gives each model back, as `poftool extract` makes it, with its
// bytecode, texture names, guns and animation, while every model it leaves
// alone keeps its textures and every robot type its pose; what the game
// could not take is refused, saying why. With the demo's D2DEMO.HAM beside
// the project, its own models go in place of others and come back.
#include "poftool/archive/hxm_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "poftool/archive/game_models.h"
#include "poftool/build/engine_rules.h"
#include "poftool/game_data_files.h"
#include "testing/archive_samples.h"
#include "testing/game_data_builder.h"
#include "testing/jointed_sample.h"
#include "testing/pof_file_difference.h"
#include "testing/test_support.h"

namespace {

using samples::JointedAngles;
using samples::JointedPof;
using samples::kJointedSubmodels;
using samples::kOne;

GameData ReadOrFail(const Bytes& bytes) {
  GameData d;
  std::string error;
  EXPECT_TRUE(ReadGameData(bytes.data(), static_cast<uint32_t>(bytes.size()), d, error)) << error;
  return d;
}

PigFile PigOf(const Bytes& bytes) {
  PigFile pig;
  std::string error;
  EXPECT_TRUE(ReadPig(bytes.data(), static_cast<uint32_t>(bytes.size()), pig, error)) << error;
  return pig;
}

// The sample game (testing/game_data_builder.h) as a HAM read back, with
// `spareJoints` joints that no robot type uses, and robot type 1 (of no
// model, as in the demo) of model `robot1Model`.
GameData SampleBase(size_t spareJoints = 40, int32_t robot1Model = -1) {
  GameData d = samples::SampleGameData(false, true);
  d.robots[1].model = robot1Model;
  RobotJoint spare;
  spare.present = true;
  spare.submodel = 1;
  spare.angles = {11, 22, 33};
  d.joints.resize(d.joints.size() + spareJoints, spare);
  return ReadOrFail(BuildHam(d, 2).bytes);
}

PofFile JointedRobot(const std::vector<std::string>& textures) {
  PofFile f = JointedPof();
  f.textures = textures;
  return f;
}

PofFile TexturedCube(const std::vector<std::string>& textures) {
  PofFile f;
  std::string error;
  const Bytes bytes = samples::CubeWithTextures(textures);
  EXPECT_TRUE(ReadPofFile(bytes.data(), static_cast<uint32_t>(bytes.size()), f, error)) << error;
  // One submodel, its code all of the bytecode.
  f.submodels.assign(1, PofSubmodel());
  f.submodels[0].radius = 2 * kOne;
  f.radius = 2 * kOne;
  f.min = {-kOne, -kOne, -kOne};
  f.max = {kOne, kOne, kOne};
  return f;
}

// The base with the HXM applied, as `poftool extract --hxm` reads it.
GameData Applied(const GameData& base, const std::vector<uint8_t>& hxm) {
  GameData d = base;
  std::string error;
  const GameData overlay = ReadOrFail(hxm);
  EXPECT_EQ(overlay.layout, kGameDataHxm);
  EXPECT_TRUE(ApplyGameDataOverlay(d, overlay, error)) << error;
  return d;
}

std::vector<uint8_t> WriteOrFail(const GameData& base, const PigFile& pig, const std::vector<HxmModel>& models,
                                 std::vector<HxmLine>* notes = nullptr) {
  std::vector<uint8_t> file;
  std::vector<HxmLine> lines;
  HxmLine refusal;
  EXPECT_TRUE(WriteHxm(base, pig, models, CheckEngineLimits, file, lines, refusal)) << refusal.what;
  if (notes) *notes = lines;
  return file;
}

const GameModel* ModelNumbered(const std::vector<GameModel>& models, int32_t number) {
  for (const GameModel& m : models)
    if (m.number == number) return &m;
  return nullptr;
}

// What the model file of a model replaced gives back through the data: the
// file in version 8 with its textures in upper case; for a robot's model
// its guns by number, pointing forward (the data holds no direction), and
// five states of animation with the body unturned; else neither.
PofFile WhatComesBack(PofFile f, bool robot) {
  f.version = 8;
  for (std::string& t : f.textures) std::transform(t.begin(), t.end(), t.begin(), ::toupper);
  f.hasGuns = robot;
  f.hasAnimation = robot;
  if (!robot) {
    f.guns.clear();
    f.animation.clear();
    return f;
  }
  std::sort(f.guns.begin(), f.guns.end(), [](const PofGun& a, const PofGun& b) { return a.id < b.id; });
  for (PofGun& g : f.guns) g.direction = {0, 0, kOne};
  f.animation.resize(kAnimationStates, std::vector<PofAngles>(f.submodels.size()));
  for (std::vector<PofAngles>& state : f.animation) state[0] = PofAngles();
  return f;
}

// Model `number` of `data`, made as `poftool extract` makes it, against
// `expected`.
void ExpectExtracted(const GameData& data, const PigFile& pig, int32_t number, const PofFile& expected) {
  SCOPED_TRACE("model " + std::to_string(number));
  const std::vector<GameModel> models = DescribeGameModels(data);
  const GameModel* m = ModelNumbered(models, number);
  ASSERT_NE(m, nullptr);
  GameModelOutput out = MakeGameModelOutput(data, *m, pig, "test.pig");
  ASSERT_EQ(out.error, "");
  EXPECT_TRUE(out.unmapped.empty());
  EXPECT_TRUE(out.warnings.empty());
  PofFile got;
  std::string error;
  ASSERT_TRUE(ReadPofFile(out.bytes.data(), static_cast<uint32_t>(out.bytes.size()), got, error)) << error;
  EXPECT_EQ(DescribePofFileDifference(expected, got), "");
}

// Against the file that replaced it.
void ExpectComesBack(const GameData& data, const PigFile& pig, int32_t number, const PofFile& built, bool robot) {
  ExpectExtracted(data, pig, number, WhatComesBack(built, robot));
}

// What the HXM must leave as it was: the textures of every model it does
// not replace, and the pose of every robot type whose model stays.
void ExpectLeftAlone(const GameData& base, const GameData& applied, const PigFile& pig,
                     const std::vector<int32_t>& replaced) {
  for (size_t i = 0; i < base.models.size(); ++i) {
    if (std::find(replaced.begin(), replaced.end(), static_cast<int32_t>(i)) != replaced.end()) continue;
    SCOPED_TRACE("model " + std::to_string(i));
    const std::vector<ModelTexture> was = ModelTextures(base, static_cast<int32_t>(i), &pig);
    const std::vector<ModelTexture> is = ModelTextures(applied, static_cast<int32_t>(i), &pig);
    ASSERT_EQ(was.size(), is.size());
    for (size_t t = 0; t < was.size(); ++t) EXPECT_EQ(was[t].bitmapNumber, is[t].bitmapNumber) << "texture " << t;
  }
  for (size_t r = 0; r < base.robots.size(); ++r) {
    const int32_t model = base.robots[r].model;
    if (!base.robots[r].present || std::find(replaced.begin(), replaced.end(), model) != replaced.end()) continue;
    SCOPED_TRACE("robot type " + std::to_string(r));
    RobotPose was, is;
    std::string error;
    if (!RobotAnimationPose(base, static_cast<int32_t>(r), was, error)) continue;
    ASSERT_TRUE(RobotAnimationPose(applied, static_cast<int32_t>(r), is, error)) << error;
    for (uint32_t s = 0; s < kAnimationStates; ++s)
      for (uint32_t m = 0; m < kMaxSubmodels; ++m) {
        EXPECT_EQ(was.named[s][m], is.named[s][m]);
        EXPECT_EQ(was.angles[s][m].pitch, is.angles[s][m].pitch);
        EXPECT_EQ(was.angles[s][m].bank, is.angles[s][m].bank);
        EXPECT_EQ(was.angles[s][m].heading, is.angles[s][m].heading);
      }
  }
}

// ---- The round trip over the sample game ----

// Model 0 is robot types 0 and 2's (sharing joints 0 to 4) and has a
// simpler version, model 1, which shares its pointer slot 1; model 11 is
// used by nothing. The jointed robot needs 15 joints for each robot type,
// textures the base's object bitmaps lack (wide, door2) and an animation
// (eye, whose frames 2, 0, 1 entries 2, 3, 4 hold).
TEST(HxmWriter, ModelsComeBackThroughTheGamesOwnReading) {
  const GameData base = SampleBase();
  const PigFile pig = PigOf(samples::SamplePig(PigBuilder::kDescent2));
  const PofFile robot = JointedRobot({"wide", "EYE", "door2"});
  const PofFile cube = TexturedCube({"door", "wall"});
  std::vector<HxmLine> notes;
  const std::vector<uint8_t> hxm = WriteOrFail(base, pig, {{"ROBOT00.pof", robot}, {"11", cube}}, &notes);
  const GameData applied = Applied(base, hxm);
  ExpectComesBack(applied, pig, 0, robot, true);
  ExpectComesBack(applied, pig, 11, cube, false);
  ExpectLeftAlone(base, applied, pig, {0, 11});

  // Robot type 2 has the same guns and pose as robot type 0, from the
  // same joints, as in the base.
  RobotPose first, second;
  std::string error;
  ASSERT_TRUE(RobotAnimationPose(applied, 0, first, error)) << error;
  ASSERT_TRUE(RobotAnimationPose(applied, 2, second, error)) << error;
  for (uint32_t s = 0; s < kAnimationStates; ++s)
    for (int32_t m = 1; m < kJointedSubmodels; ++m) {
      EXPECT_TRUE(second.named[s][m]);
      EXPECT_EQ(second.angles[s][m].pitch, JointedAngles(static_cast<int32_t>(s), m).pitch);
      EXPECT_EQ(second.angles[s][m].heading, JointedAngles(static_cast<int32_t>(s), m).heading);
    }
  EXPECT_EQ(applied.robots[2].gunCount, 4);
  EXPECT_EQ(applied.robots[2].gunSubmodels[0], 2);
  for (size_t g = 0; g <= kMaxRobotGuns; ++g)
    for (uint32_t s = 0; s < kAnimationStates; ++s) {
      EXPECT_EQ(applied.robots[0].animationStates[g][s].count, applied.robots[2].animationStates[g][s].count);
      EXPECT_EQ(applied.robots[0].animationStates[g][s].offset, applied.robots[2].animationStates[g][s].offset);
    }
  // The rest of each record is the base's, byte for byte.
  for (size_t r : {size_t{0}, size_t{2}}) {
    ASSERT_EQ(applied.robots[r].record.size(), 480u);
    EXPECT_TRUE(std::equal(base.robots[r].record.begin() + 108, base.robots[r].record.begin() + 118,
                           applied.robots[r].record.begin() + 108));
    EXPECT_TRUE(std::equal(base.robots[r].record.begin() + 119, base.robots[r].record.begin() + 296,
                           applied.robots[r].record.begin() + 119));
    EXPECT_TRUE(std::equal(base.robots[r].record.end() - 4, base.robots[r].record.end(),
                           applied.robots[r].record.end() - 4));
  }
  // Its simpler version is let go, with a note; the dying and dead stay.
  EXPECT_EQ(applied.models[0].simplerModel, 0);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].model, 0);
  EXPECT_NE(notes[0].what.find("simpler version, model 1"), std::string::npos) << notes[0].what;
  EXPECT_EQ(applied.models[0].dyingModel, base.models[0].dyingModel);
  // The submodel boxes are those of each submodel's points.
  EXPECT_EQ(applied.models[0].submodelMins[0].x, -kOne / 4);
  EXPECT_EQ(applied.models[0].submodelMaxs[0].y, kOne / 4);
}

// A model whose textures its slots already name keeps them without a
// written pointer; replaced together, a model keeps its simpler version.
TEST(HxmWriter, KeepsWhatAlreadyFits) {
  const GameData base = SampleBase();
  const PigFile pig = PigOf(samples::SamplePig(PigBuilder::kDescent2));
  // Model 0's slots 0 and 1 name door and wall; model 1's slot 1 wall.
  const PofFile robot = JointedRobot({"door", "wall"});
  const PofFile simpler = TexturedCube({"wall"});
  std::vector<HxmLine> notes;
  const std::vector<uint8_t> hxm = WriteOrFail(base, pig, {{"robot00", robot}, {"robot00-simpler", simpler}}, &notes);
  const GameData overlay = ReadOrFail(hxm);
  for (int32_t p : overlay.objectBitmapPointers) EXPECT_LT(p, 0);
  for (int32_t b : overlay.objectBitmaps) EXPECT_LT(b, 0);
  const GameData applied = Applied(base, hxm);
  EXPECT_EQ(applied.models[0].firstTexture, 0);
  EXPECT_EQ(applied.models[0].simplerModel, 2);
  EXPECT_TRUE(notes.empty());
  ExpectComesBack(applied, pig, 0, robot, true);
  ExpectComesBack(applied, pig, 1, simpler, false);
  ExpectLeftAlone(base, applied, pig, {0, 1});
}

// The same base and files always give the same bytes.
TEST(HxmWriter, SameInputSameBytes) {
  const GameData base = SampleBase();
  const PigFile pig = PigOf(samples::SamplePig(PigBuilder::kDescent2));
  const std::vector<HxmModel> models = {{"robot00", JointedRobot({"wide"})}, {"model011", TexturedCube({"eye"})}};
  EXPECT_EQ(WriteOrFail(base, pig, models), WriteOrFail(base, pig, models));
}

// ---- Refusals ----

std::string Boom(const PofFile& f) { return f.textures.size() == 3 ? "three textures, the engines draw two" : ""; }

struct RefusalCase {
  const char* name;
  GameData base;
  std::vector<HxmModel> models;
  HxmEngineLimits limits;
  int32_t model;      // the model the refusal names; -1 for the base
  const char* says;   // part of the refusal
  Bytes pig = samples::SamplePig(PigBuilder::kDescent2);
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

PofFile WithGuns(PofFile f, size_t guns) {
  f.guns.clear();
  for (size_t g = 0; g < guns; ++g) {
    PofGun gun;
    gun.id = static_cast<int16_t>(g);
    f.guns.push_back(gun);
  }
  return f;
}

PofFile WithSubmodels(size_t n) {
  PofFile f = TexturedCube({"door"});
  const PofSubmodel first = f.submodels[0];
  f.submodels.resize(n, first);
  for (size_t s = 1; s < n; ++s) f.submodels[s].parent = 0;
  return f;
}

// Every slot of the object bitmap pointers taken by models that stay.
GameData FullPointers() {
  GameData d = samples::SampleGameData(false, true);
  d.models[3].firstTexture = 0;
  d.models[3].textureCount = 255;
  d.models[5].firstTexture = 255;
  d.models[5].textureCount = 255;
  d.models[7].firstTexture = 510;
  d.models[7].textureCount = 90;
  return ReadOrFail(BuildHam(d, 2).bytes);
}

GameData Descent1Base() {
  GameData d = samples::SampleGameData(true);
  return d;
}

std::vector<RefusalCase> RefusalCases() {
  const PofFile cube = TexturedCube({"door"});
  return {
      {"unknown_name", SampleBase(), {{"robot99", cube}}, nullptr, 0, "the base has no model robot99"},
      {"number_beyond_the_models", SampleBase(), {{"12", cube}}, nullptr, 0, "the base has no model 12"},
      {"replaced_twice", SampleBase(), {{"model011", cube}, {"11", cube}}, nullptr, 1, "model 11 is replaced twice"},
      {"texture_not_in_the_pig", SampleBase(), {{"11", TexturedCube({"door", "gone"})}}, nullptr, 0,
       "texture 1, gone, is no bitmap of the PIG"},
      {"too_many_textures_for_a_model", SampleBase(),
       {{"11", TexturedCube(std::vector<std::string>(101, "door"))}}, nullptr, 0,
       "101 textures, the game draws a model with at most 100"},
      {"no_pointer_slots_free", FullPointers(), {{"11", TexturedCube({"door2"})}}, nullptr, 0,
       "need 1 object bitmap pointers in a row, and the game's 600 have at most 0 free"},
      {"too_many_joints", SampleBase(0), {{"robot00", JointedRobot({"door"})}}, nullptr, 0,
       "robot type 0 needs 15 joints (5 states of its 3 moving submodels) in runs, and of the base's 5 joints 5 "
       "are free"},
      {"joints_for_a_second_model", SampleBase(12, 11),
       {{"robot00", JointedRobot({"door"})}, {"robot01", JointedRobot({"wall"})}}, nullptr, 1,
       "robot type 1 needs 15 joints (5 states of its 3 moving submodels) in runs, and of the base's 17 joints 2 are "
       "free"},
      {"too_many_guns", SampleBase(), {{"robot00", WithGuns(JointedRobot({"door"}), 9)}}, nullptr, 0,
       "9 guns, and robot type 0 holds 8"},
      {"engine_limits", SampleBase(), {{"11", TexturedCube({"door", "wall", "eye"})}}, Boom, 0,
       "three textures, the engines draw two"},
      {"too_many_submodels", SampleBase(), {{"11", WithSubmodels(11)}}, CheckEngineLimits, 0, "11 submodels"},
      {"a_base_of_descent_1", Descent1Base(), {{"11", cube}}, nullptr, -1, "goes over a Descent 2 HAM"},
      {"nothing_to_replace", SampleBase(), {}, nullptr, -1, "no model to replace"},
      {"a_pig_of_descent_1", SampleBase(), {{"11", cube}}, nullptr, -1,
       "the textures of a Descent 2 HAM are the bitmaps of a Descent 2 PIG, not of a Descent 1",
       samples::SamplePig(PigBuilder::kDescent1Shareware)},
  };
}

class HxmRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(HxmRefusals, SayWhyAndWriteNothing) {
  const RefusalCase& c = GetParam();
  const PigFile pig = PigOf(c.pig);
  std::vector<uint8_t> file = {1, 2, 3};
  std::vector<HxmLine> notes;
  HxmLine refusal;
  EXPECT_FALSE(WriteHxm(c.base, pig, c.models, c.limits, file, notes, refusal));
  EXPECT_EQ(refusal.model, c.model);
  EXPECT_EQ(refusal.pig, c.pig != samples::SamplePig(PigBuilder::kDescent2));
  EXPECT_NE(refusal.what.find(c.says), std::string::npos) << refusal.what;
  EXPECT_TRUE(file.empty());
  EXPECT_TRUE(notes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, HxmRefusals, ::testing::ValuesIn(RefusalCases()),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// ---- The demo's D2DEMO.HAM ----

struct Demo {
  GameData base;
  PigFile pig;
  Bytes pigBytes;
  std::vector<GameModel> models;
};

bool LoadDemo(Demo& d) {
  const std::string path = SharedDataFile("descent2-demo.ham");
  Bytes ham;
  if (path.empty() || !ReadBytesFromFile(path, ham)) return false;
  d.base = ReadOrFail(ham);
  int32_t highest = 0;
  for (int32_t b : d.base.objectBitmaps) highest = std::max(highest, b);
  EXPECT_LT(highest, 100000);
  // Its PIG is not beside the project: one of a bitmap for every number.
  d.pigBytes = samples::PigOfBitmapNumbers(highest).Build();
  d.pig = PigOf(d.pigBytes);
  d.models = DescribeGameModels(d.base);
  return true;
}

PofFile FileOfModel(const Demo& d, const std::string& name) {
  PofFile f;
  for (const GameModel& m : d.models) {
    if (m.name != name) continue;
    GameModelOutput out = MakeGameModelOutput(d.base, m, d.pig, "d2demo.pig");
    EXPECT_EQ(out.error, "");
    std::string error;
    EXPECT_TRUE(ReadPofFile(out.bytes.data(), static_cast<uint32_t>(out.bytes.size()), f, error)) << error;
  }
  EXPECT_FALSE(f.bytecode.empty()) << name;
  return f;
}

int32_t NumberOf(const Demo& d, const std::string& name) {
  for (const GameModel& m : d.models)
    if (m.name == name) return m.number;
  return -1;
}

// Two robots of as many submodels swapped for each other, the smallest
// robot's file in place of the largest and the ship's own file back in
// place: each comes back whole, and what is left alone stays. The largest
// robot's file in place of the smallest needs joints the demo lacks.
TEST(HxmWriterDemo, ItsOwnModelsInPlaceOfOthersComeBack) {
  Demo d;
  if (!LoadDemo(d)) GTEST_SKIP() << "no descent2-demo.ham beside the project";
  std::vector<const GameModel*> robots;
  for (const GameModel& m : d.models)
    if (!m.roles.empty() && m.roles[0].kind == kRoleRobot && m.name.find('-') == std::string::npos)
      robots.push_back(&m);
  ASSERT_GE(robots.size(), 4u);
  auto submodels = [&](const GameModel* m) { return d.base.models[static_cast<size_t>(m->number)].submodelCount; };
  std::stable_sort(robots.begin(), robots.end(),
                   [&](const GameModel* a, const GameModel* b) { return submodels(a) < submodels(b); });
  const GameModel* few = robots.front();
  const GameModel* many = robots.back();
  const GameModel* pair[2] = {nullptr, nullptr};
  for (size_t i = 1; i + 2 < robots.size() && !pair[0]; ++i)
    if (submodels(robots[i]) == submodels(robots[i + 1]) && submodels(robots[i]) > 1) {
      pair[0] = robots[i];
      pair[1] = robots[i + 1];
    }
  ASSERT_NE(pair[0], nullptr);
  const std::vector<HxmModel> models = {{many->name, FileOfModel(d, few->name)},
                                        {pair[0]->name, FileOfModel(d, pair[1]->name)},
                                        {pair[1]->name + ".POF", FileOfModel(d, pair[0]->name)},
                                        {"pship", FileOfModel(d, "pship")}};
  std::vector<HxmLine> notes;
  const std::vector<uint8_t> hxm = WriteOrFail(d.base, d.pig, models, &notes);
  const GameData applied = Applied(d.base, hxm);
  ExpectComesBack(applied, d.pig, many->number, models[0].file, true);
  ExpectComesBack(applied, d.pig, pair[0]->number, models[1].file, true);
  ExpectComesBack(applied, d.pig, pair[1]->number, models[2].file, true);
  // The ship's guns are not the HXM's to give, and stay as they were.
  const int32_t ship = NumberOf(d, "pship");
  ExpectExtracted(applied, d.pig, ship, models[3].file);
  EXPECT_EQ(applied.playerShip.gunPoints[0].x, d.base.playerShip.gunPoints[0].x);
  ExpectLeftAlone(d.base, applied, d.pig, {many->number, pair[0]->number, pair[1]->number, ship});
  bool shipNote = false;
  for (const HxmLine& n : notes) shipNote = shipNote || (n.model == 3 && n.what.find("player ship") != std::string::npos);
  EXPECT_TRUE(shipNote);

  std::vector<uint8_t> file;
  HxmLine refusal;
  const PofFile larger = FileOfModel(d, many->name);
  if (!WriteHxm(d.base, d.pig, {{few->name, larger}}, CheckEngineLimits, file, notes, refusal)) {
    EXPECT_EQ(refusal.model, 0);
    EXPECT_NE(refusal.what.find("joints"), std::string::npos) << refusal.what;
  } else {
    ExpectComesBack(Applied(d.base, file), d.pig, few->number, larger, true);
  }
}

}  // namespace
