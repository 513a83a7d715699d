// The readers of the game data that holds the models (registered Descent 1
// PIG files of the PC and Macintosh editions, Descent 2 HAM files of
// versions 2 and 3, Vertigo's add-on HAM, mission HXM files): every layout
// on fixtures that testing/game_data_builder.h writes, an HXM and an add-on
// applied over their base, the models' names and roles, their textures
// through a PIG, robot poses, damaged files of every kind, and the demo's
// D2DEMO.HAM when it lies beside the project: every model read and
// imported through the plug-in.
#include "poftool/archive/game_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "dll/plugin/exports.h"
#include "poftool/archive/game_models.h"
#include "poftool/archive/pig.h"
#include "testing/game_data_builder.h"
#include "testing/invariants.h"
#include "testing/pof_builder.h"
#include "testing/test_support.h"

namespace {

// ---- Everything a GameData holds, as text, so that differences show ----

std::ostream& operator<<(std::ostream& o, const FixVector& v) { return o << v.x << "," << v.y << "," << v.z; }

// Writes a whole GameData as text, so that tests compare two of them with one string equality and
// a failure shows the lines that differ. Entries marked absent are written too, with their values.
// The layout and version come first, so an expected GameData must have both set as the reader sets
// them. A field this function does not write, such as the shortfall, goes unnoticed by every
// comparison made through it.
std::string Describe(const GameData& d) {
  std::ostringstream o;
  o << "layout " << GameDataLayoutName(d.layout) << " version " << d.version << "\n";
  for (size_t i = 0; i < d.models.size(); ++i) {
    const PolygonModel& m = d.models[i];
    // The size the record claims and the number of bytes actually held are both written, since
    // either can be wrong alone. The int casts make byte-sized numbers print as digits; a uint8_t
    // streamed as it is would come out as a character.
    o << "model " << i << (m.present ? "" : " absent") << ": submodels " << m.submodelCount << ", bytes "
      << m.bytecodeSize << "/" << m.bytecode.size() << ", textures " << int(m.textureCount) << " from "
      << m.firstTexture << ", simpler " << int(m.simplerModel) << ", dying " << m.dyingModel << ", dead " << m.deadModel
      << ", radius " << m.radius << ", box " << m.mins << " " << m.maxs << "\n";
    // All slots are written, also those past submodelCount, so that stray values in the unused
    // ones show as a difference.
    for (uint32_t s = 0; s < kMaxSubmodels; ++s)
      o << "  " << s << ": at " << m.submodelPointers[s] << " offset " << m.submodelOffsets[s] << " normal "
        << m.submodelNormals[s] << " point " << m.submodelPoints[s] << " radius " << m.submodelRadii[s] << " parent "
        << int(m.submodelParents[s]) << " box " << m.submodelMins[s] << " " << m.submodelMaxs[s] << "\n";
    // The text carries a hash in place of the bytes. It relies on uint32_t wrapping modulo 2^32 at
    // each multiplication; a wider or signed type would give other numbers. An empty bytecode
    // gives the starting value, 2166136261.
    uint32_t hash = 2166136261u;  // FNV-1a of the bytecode
    for (uint8_t b : m.bytecode) hash = (hash ^ b) * 16777619u;
    o << "  code " << hash << "\n";
  }
  for (size_t i = 0; i < d.robots.size(); ++i) {
    const RobotType& r = d.robots[i];
    o << "robot " << i << (r.present ? "" : " absent") << ": model " << r.model << ", guns " << r.gunCount;
    for (uint32_t g = 0; g < kMaxRobotGuns; ++g) o << " [" << r.gunPoints[g] << " on " << int(r.gunSubmodels[g]) << "]";
    // Two levels: the outer index is the gun, the inner one the animation state. Each list prints
    // as count@offset, so 2@4 stands for joints 4 and 5 of the joint table.
    for (const auto& gun : r.animationStates)
      for (const JointList& l : gun) o << " " << l.count << "@" << l.offset;
    o << "\n";
  }
  for (size_t i = 0; i < d.joints.size(); ++i) {
    const RobotJoint& j = d.joints[i];
    o << "joint " << i << (j.present ? "" : " absent") << ": " << j.submodel << " " << j.angles.pitch << ","
      << j.angles.bank << "," << j.angles.heading << "\n";
  }
  for (size_t i = 0; i < d.weapons.size(); ++i) {
    const WeaponType& w = d.weapons[i];
    o << "weapon " << i << (w.present ? "" : " absent") << ": render " << w.renderType << " model " << w.model
      << " inner " << w.innerModel << "\n";
  }
  o << "object bitmaps";
  for (int32_t v : d.objectBitmaps) o << " " << v;
  o << "\npointers";
  for (int32_t v : d.objectBitmapPointers) o << " " << v;
  o << "\nship " << (d.playerShip.present ? "" : "absent ") << d.playerShip.model;
  for (const FixVector& v : d.playerShip.gunPoints) o << " [" << v << "]";
  for (size_t i = 0; i < d.reactors.size(); ++i) {
    const Reactor& r = d.reactors[i];
    o << "\nreactor " << i << (r.present ? "" : " absent") << ": model " << r.model << " guns " << r.gunCount;
    for (uint32_t g = 0; g < kMaxReactorGuns; ++g) o << " [" << r.gunPoints[g] << " to " << r.gunDirections[g] << "]";
  }
  o << "\nclutter";
  for (int32_t c : d.clutterModels) o << " " << c;
  o << "\nmarker " << d.markerModel << " exit " << d.exitModel << " destroyed " << d.destroyedExitModel
    << " first multiplayer bitmap " << d.firstMultiplayerBitmap << "\n";
  return o.str();
}

bool Read(const Bytes& file, GameData& out, std::string& error) {
  return ReadGameData(file.data(), static_cast<uint32_t>(file.size()), out, error);
}

// Reads a file that is expected to be good. A failure is recorded with its message and the
// GameData is returned as it stands, so the calling test goes on. ASSERT_TRUE is no choice here:
// it returns without a value, which a function returning GameData cannot do.
GameData ReadOrFail(const Bytes& file) {
  GameData d;
  std::string error;
  EXPECT_TRUE(Read(file, d, error)) << error;
  return d;
}

// What a Descent 1 PIG gives back of a sample: its fixed object bitmap
// tables whole.
GameData AsDescent1(GameData d, bool mac) {
  d.layout = mac ? kGameDataDescent1MacPig : kGameDataDescent1Pig;
  // resize keeps the sample's leading entries and fills up to 210 with zeros. The reader gives
  // back the tables at this fixed length, so the description of a shorter expected table would not
  // match.
  d.objectBitmaps.resize(210, 0);
  d.objectBitmapPointers.resize(210, 0);
  return d;
}

// ---- Every layout, written from a description and read back ----

struct LayoutCase {
  // One file together with the GameData that reading it must give.
  const char* name;
  GameData expected;
  Bytes file;
};
// gtest finds this overload by its argument type and uses it to show a parameter. Without it a
// failure would print the raw bytes of the struct; the case's name is enough to find it.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// Builds each file from a description and keeps that description as the expected result. The
// version is set by hand on the HAM descriptions because Describe prints it. For the PIGs the file
// is built from the plain sample, and only the expected side goes through AsDescent1, as the
// reader returns longer bitmap tables than the sample gives.
std::vector<LayoutCase> LayoutCases() {
  std::vector<LayoutCase> cases;
  GameData ham3 = samples::SampleGameData(false, false);
  ham3.version = 3;
  cases.push_back({"ham_version_3", ham3, BuildHam(ham3, 3).bytes});
  GameData ham2 = samples::SampleGameData(false, true);
  ham2.version = 2;
  cases.push_back({"ham_version_2_of_the_demo", ham2, BuildHam(ham2, 2).bytes});
  GameData ham0 = samples::SampleGameData(false, false, 0);
  ham0.version = 3;
  // With these tables emptied the file holds counts of zero. They must read back as empty tables
  // and not as an error.
  ham0.robots.clear();
  ham0.joints.clear();
  ham0.weapons.clear();
  ham0.objectBitmaps.clear();
  ham0.objectBitmapPointers.clear();
  ham0.reactors.clear();
  GameDataFill none{0, 0, 0, 0, 0, 0, 0, 0};
  cases.push_back({"ham_of_empty_tables", ham0, BuildHam(ham0, 3, none).bytes});
  for (bool mac : {false, true}) {
    GameData d = samples::SampleGameData(true);
    cases.push_back(
        {mac ? "descent1_pig_macintosh" : "descent1_pig_pc", AsDescent1(d, mac), BuildDescent1Pig(d, mac).bytes});
  }
  return cases;
}

class GameDataLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GameDataLayouts, ReadBackWhatWasWritten) {
  const LayoutCase& c = GetParam();
  GameData d = ReadOrFail(c.file);
  EXPECT_EQ(Describe(d), Describe(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, GameDataLayouts, ::testing::ValuesIn(LayoutCases()));

TEST(GameDataLayouts, ADescent1PigStillReadsAsAPigWithItsBitmaps) {
  // One file goes through both readers, ReadPig for the bitmaps and ReadGameData for the tables,
  // and ModelTextures joins the results. The two frames of "eye" are separate bitmaps, which makes
  // three in all; model 0 has two textures, and the second one lands on an animation frame.
  PigBuilder bitmaps;
  bitmaps.Still("rbot001", 4, 2, Bytes(8, 7)).Frame("eye", 0, 2, 2, Bytes(4, 1)).Frame("eye", 1, 2, 2, Bytes(4, 2));
  for (bool mac : {false, true}) {
    Bytes file = BuildDescent1Pig(samples::SampleGameData(true), mac, bitmaps).bytes;
    PigFile pig;
    std::string error;
    ASSERT_TRUE(ReadPig(file.data(), static_cast<uint32_t>(file.size()), pig, error)) << error;
    EXPECT_EQ(pig.layout, kPigDescent1Registered);
    ASSERT_EQ(pig.bitmaps.size(), 3u);
    GameData d = ReadOrFail(file);
    std::vector<ModelTexture> t = ModelTextures(d, 0, &pig);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].name, "rbot001");
    EXPECT_EQ(t[1].name, "eye");
    EXPECT_TRUE(t[1].animated);
  }
}

// ---- The add-on HAM and the HXM, alone and over their base ----

TEST(GameDataOverlays, AnAddOnHamReadsAloneAtTheNumbersItTakes) {
  // The records stand at the numbers they take in the game, for instance models[166], even without
  // a base below them. Comparing the full descriptions therefore also checks the length of each
  // table and what is marked absent.
  GameData addOn = samples::AddOnGameData();
  EXPECT_EQ(Describe(ReadOrFail(BuildAddOnHam(addOn).bytes)), Describe(addOn));
}

TEST(GameDataOverlays, AnAddOnHamContinuesTheFullGamesTables) {
  // The add-on starts at fixed numbers of the full game, not at the end of whatever the base
  // holds. The base has 170 models here; the four past 166 are cut off and the add-on's two
  // follow, which makes 168. Likewise 66 robot types and one more make 67, and 62 weapons and one
  // more make 63.
  GameData base = samples::FullSizeGameData();
  GameData addOn = ReadOrFail(BuildAddOnHam(samples::AddOnGameData()).bytes);
  std::string error;
  ASSERT_TRUE(ApplyGameDataOverlay(base, addOn, error)) << error;
  // The base's four models past the full game's 166 are gone.
  ASSERT_EQ(base.models.size(), 168u);
  EXPECT_EQ(base.robots.size(), 67u);
  EXPECT_EQ(base.joints.size(), 1146u);
  EXPECT_EQ(base.weapons.size(), 63u);
  EXPECT_EQ(base.robots[66].model, 166);
  EXPECT_EQ(base.robots[0].model, 0);
  EXPECT_EQ(base.models[166].bytecode, samples::AddOnGameData().models[166].bytecode);
  EXPECT_EQ(base.objectBitmaps.size(), 423u);
  EXPECT_EQ(base.objectBitmaps[422], 17);
  EXPECT_EQ(base.objectBitmaps[0], 1);  // the base's own
  EXPECT_EQ(base.objectBitmapPointers[503], 3);
  std::vector<GameModel> models = DescribeGameModels(base);
  EXPECT_EQ(models[166].name, "robot66");
  EXPECT_EQ(models[167].name, "weapon62");
  RobotPose pose;
  // Robot 66 comes from the add-on, and its joint lists are looked up in the joined joint table. A
  // right pose thus shows that the add-on's joints landed at the numbers its robots refer to.
  ASSERT_TRUE(RobotAnimationPose(base, 66, pose, error)) << error;
  EXPECT_TRUE(pose.named[2][0]);
  EXPECT_EQ(pose.angles[2][0].heading, 3);
}

TEST(GameDataOverlays, AnAddOnHamNeedsTheFullGameBelowIt) {
  GameData demo = samples::SampleGameData(false, true);
  // Taken before the call so that the comparison at the end proves the refused overlay changed
  // nothing, not even the tables handled before the error was found. The sample has 3 weapons
  // where the add-on counts on 62.
  const std::string before = Describe(demo);
  std::string error;
  EXPECT_FALSE(ApplyGameDataOverlay(demo, ReadOrFail(BuildAddOnHam(samples::AddOnGameData()).bytes), error));
  EXPECT_NE(error.find("continues the full game's 62 weapons, but its base has 3"), std::string::npos) << error;
  EXPECT_EQ(Describe(demo), before);
}

TEST(GameDataOverlays, AnHxmReadsAloneAsItsReplacements) {
  GameData hxm = samples::ReplacementsGameData();
  EXPECT_EQ(Describe(ReadOrFail(BuildHxm(hxm).bytes)), Describe(hxm));
}

TEST(GameDataOverlays, AnHxmReplacesWhatTheGameReplaces) {
  GameData base = samples::SampleGameData(false, true);
  // The expected result is made by hand from an untouched copy of the base, one replaced entry at
  // a time. Comparing whole descriptions then shows a missed replacement as well as a change to an
  // entry that the HXM does not name.
  GameData expected = base;
  GameData hxm = samples::ReplacementsGameData();
  expected.robots[2] = hxm.robots[2];
  expected.joints[3] = hxm.joints[3];
  expected.models[11] = hxm.models[11];
  expected.objectBitmaps[6] = 3;
  // Replacing pointer 20 makes the table grow to 21 entries. Those between the base's old end and
  // number 20 have no value from either file and must read as -1, the same as no object bitmap.
  expected.objectBitmapPointers.resize(21, -1);
  expected.objectBitmapPointers[7] = 2;
  expected.objectBitmapPointers[20] = 1;
  std::string error;
  ASSERT_TRUE(ApplyGameDataOverlay(base, ReadOrFail(BuildHxm(hxm).bytes), error)) << error;
  EXPECT_EQ(Describe(base), Describe(expected));
  // Names follow the tables after the overlay. The new robot 2 uses model 11, which becomes
  // robot02, and has model 3 as its dying model. Model 3 already had that role for the ship, so it
  // now has two roles and keeps the ship's name.
  std::vector<GameModel> models = DescribeGameModels(base);
  EXPECT_EQ(models[11].name, "robot02");
  EXPECT_EQ(models[3].name, "pship-dying");  // also robot02's dying model now
  ASSERT_EQ(models[3].roles.size(), 2u);
}

// An overlay that must be refused, and a piece of the message it must give. The piece is searched
// for inside the error, so the wording around it may change without breaking the case.
struct OverlayError {
  const char* name;
  GameData overlay;
  const char* error;
};
void PrintTo(const OverlayError& c, std::ostream* os) { *os << c.name; }

class GameDataOverlayErrors : public ::testing::TestWithParam<OverlayError> {};

TEST_P(GameDataOverlayErrors, LeaveTheBaseAsItWas) {
  // A fresh base for each case. Its sizes, 3 robot types, 5 joints and 12 models, are the ones the
  // expected messages quote.
  GameData base = samples::SampleGameData(false, true);
  const std::string before = Describe(base);
  std::string error;
  EXPECT_FALSE(ApplyGameDataOverlay(base, GetParam().overlay, error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  EXPECT_EQ(Describe(base), before);
}

// Makes an HXM whose tables have the given lengths and in which the last entry alone is marked
// present, so the number replaced is the length minus one. HxmOf(4, 0, 0) replaces robot type 3,
// one past a base of 3. The conditions matter: back() on an empty vector is undefined.
GameData HxmOf(size_t robots, size_t joints, size_t models) {
  GameData d;
  d.layout = kGameDataHxm;
  d.robots.resize(robots);
  d.joints.resize(joints);
  d.models.resize(models);
  if (robots) d.robots.back().present = true;
  if (joints) d.joints.back().present = true;
  if (models) d.models.back().present = true;
  return d;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameDataOverlayErrors,
    ::testing::Values(
        OverlayError{"robot_type_beyond_the_base", HxmOf(4, 0, 0), "replaces robot type 3, but its base has only 3"},
        OverlayError{"joint_beyond_the_base", HxmOf(0, 6, 0), "replaces joint 5, but its base has only 5"},
        OverlayError{"model_beyond_the_base", HxmOf(0, 0, 13), "replaces model 12, but its base has only 12"},
        OverlayError{"a_ham_over_a_ham", samples::SampleGameData(false), "does not apply over another file"},
        OverlayError{"a_pig_over_a_ham", AsDescent1(samples::SampleGameData(true), false),
                     "does not apply over another file"}));

TEST(GameDataOverlays, ApplyOnlyOverAHam) {
  // The overlay itself would fit by its numbers, as it replaces robot type 0 and nothing else. The
  // refusal must come from the kind of the base.
  GameData pig = AsDescent1(samples::SampleGameData(true), false);
  std::string error;
  EXPECT_FALSE(ApplyGameDataOverlay(pig, HxmOf(1, 0, 0), error));
  EXPECT_NE(error.find("applies over a Descent 2 HAM, not over a Descent 1 PIG"), std::string::npos) << error;
}

// ---- Names and roles ----

struct NamingCase {
  // Game data and the name expected for each model that DescribeGameModels lists, in its order.
  // Absent models are not listed, so position and model number part ways after a gap.
  const char* name;
  GameData data;
  std::vector<std::string> names;  // model by model
};
void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.name; }

class GameModelNames : public ::testing::TestWithParam<NamingCase> {};

TEST_P(GameModelNames, FollowTheModelsRoles) {
  std::vector<std::string> names;
  // The set drops repeats, so its size equals the list's only when no two models share a name.
  // That matters because a name plus ".pof" is used as a file name in the demo tests below.
  std::set<std::string> distinct;
  for (const GameModel& m : DescribeGameModels(GetParam().data)) {
    names.push_back(m.name);
    distinct.insert(m.name);
  }
  EXPECT_EQ(names, GetParam().names);
  EXPECT_EQ(distinct.size(), names.size());
}

// Takes the sample by value, applies the change to that copy and returns it, so that a case can be
// written as one expression inside testing::Values. It is a template so that each lambda can be
// passed with its own type.
template <typename Change>
GameData Changed(GameData d, Change change) {
  change(d);
  return d;
}

// The names of the 12 models of the plain sample, with the model number as index. Model 11 has no
// role there and falls back to its number with three digits; the cases below differ from this list
// where their change moves a role.
const std::vector<std::string> kSampleNames = {
    "robot00",  "robot00-simpler", "pship",  "pship-dying", "reactor1",       "reactor1-dead",
    "weapon01", "weapon01-inner",  "marker", "exit",        "exit-destroyed", "model011"};

// A model is named after its strongest role. A direct one, such as a robot type or the ship, goes
// before being a simpler, dying or dead version of another model, and between robot and ship the
// robot wins. A version takes the name of the model it belongs to plus a suffix, and this repeats
// along a chain, as in robot00-simpler-simpler.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameModelNames,
    ::testing::Values(
        NamingCase{"every_role_once", samples::SampleGameData(false), kSampleNames},
        NamingCase{"descent1_reactor_and_clutter",
                   samples::SampleGameData(true),
                   {"robot00", "robot00-simpler", "pship", "pship-dying", "reactor0", "reactor0-dead", "weapon01",
                    "weapon01-inner", "clutter0", "exit", "exit-destroyed", "model011"}},
        NamingCase{"a_role_of_its_own_before_a_version",
                   Changed(samples::SampleGameData(false), [](GameData& d) { d.robots[1].model = 3; }),
                   {"robot00", "robot00-simpler", "pship", "robot01", "reactor1", "reactor1-dead", "weapon01",
                    "weapon01-inner", "marker", "exit", "exit-destroyed", "model011"}},
        NamingCase{"a_robot_before_the_ship",
                   Changed(samples::SampleGameData(false), [](GameData& d) { d.robots[1].model = 2; }),
                   {"robot00", "robot00-simpler", "robot01", "robot01-dying", "reactor1", "reactor1-dead", "weapon01",
                    "weapon01-inner", "marker", "exit", "exit-destroyed", "model011"}},
        NamingCase{"a_chain_of_versions",
                   Changed(samples::SampleGameData(false), [](GameData& d) { d.models[1].simplerModel = 12; }),
                   {"robot00", "robot00-simpler", "pship", "pship-dying", "reactor1", "reactor1-dead", "weapon01",
                    "weapon01-inner", "marker", "exit", "exit-destroyed", "robot00-simpler-simpler"}},
        NamingCase{"dying_before_dead_before_simpler",
                   Changed(samples::SampleGameData(false),
                           [](GameData& d) {
                             // deadModel counts from 0 but simplerModel counts from 1, so 11 here
                             // and 12 on the next line both mean model 11. Being the reactor's
                             // dead model wins, although the ship is model 2 and comes before the
                             // reactor's model 4. Model 5, to which nothing points any more,
                             // becomes model005.
                             d.models[4].deadModel = 11;
                             d.models[2].simplerModel = 12;
                           }),
                   {"robot00", "robot00-simpler", "pship", "pship-dying", "reactor1", "model005", "weapon01",
                    "weapon01-inner", "marker", "exit", "exit-destroyed", "reactor1-dead"}},
        NamingCase{"versions_of_each_other_only",
                   Changed(samples::SampleGameData(false, false),
                           [](GameData& d) {
                             // Models 9 and 10 name each other and model 11 names itself, so
                             // following these references never arrives at a robot, ship or other
                             // direct role. The naming has to end all the same and gives each
                             // model its own number.
                             d.models[9].deadModel = 10;
                             d.models[10].deadModel = 9;
                             d.models[11].dyingModel = 11;
                           }),
                   {"robot00", "robot00-simpler", "pship", "pship-dying", "reactor1", "reactor1-dead", "weapon01",
                    "weapon01-inner", "marker", "model009", "model010", "model011"}},
        NamingCase{"references_to_models_not_there_and_weapons_without_one",
                   Changed(samples::SampleGameData(false),
                           [](GameData& d) {
                             // The sample has 12 models, so 50, -7 and 999 point at nothing and
                             // must be passed over. The marker's and the ship's dying model lose
                             // their roles that way and fall back to model008 and model003.
                             d.robots[1].model = 50;
                             d.markerModel = -7;
                             d.weapons[0].model = 11;  // drawn as a blob: no model
                             d.models[2].dyingModel = 999;
                           }),
                   {"robot00", "robot00-simpler", "pship", "model003", "reactor1", "reactor1-dead", "weapon01",
                    "weapon01-inner", "model008", "exit", "exit-destroyed", "model011"}},
        NamingCase{"numbers_of_three_digits",
                   Changed(samples::SampleGameData(false),
                           [](GameData& d) {
                             // Models 12 to 1000 are copies of model 11, and all between 12 and
                             // 1000 are marked absent. That leaves 14 names. The added robots are
                             // copies of robot 0 and share model 0, which keeps its first name,
                             // robot00; the last one, type 119, takes model 1000 and shows that
                             // robot numbers are padded to two digits but not cut to them.
                             d.models.resize(1001, d.models[11]);
                             d.robots.resize(120, d.robots[0]);
                             d.robots.back().model = 1000;
                             for (size_t i = 12; i < 1000; ++i) d.models[i].present = i == 12;
                           }),
                   {"robot00", "robot00-simpler", "pship", "pship-dying", "reactor1", "reactor1-dead", "weapon01",
                    "weapon01-inner", "marker", "exit", "exit-destroyed", "model011", "model012", "robot119"}}));

TEST(GameModelNames, ListEveryRoleOfAModelInOrder) {
  // Copying weapon 1 over weapon 2 gives models 6 and 7 two users each. Roles of one kind must
  // come in the order of their table. Model 11 is listed too, with no roles at all, so callers
  // must not take roles[0] without a look at the size.
  GameData d = Changed(samples::SampleGameData(false), [](GameData& g) { g.weapons[2] = g.weapons[1]; });
  std::vector<GameModel> models = DescribeGameModels(d);
  std::vector<std::string> roles;
  for (const ModelRole& r : models[0].roles) roles.push_back(ModelRoleText(r));
  EXPECT_EQ(roles, (std::vector<std::string>{"robot type 0", "robot type 2"}));
  roles.clear();
  for (const ModelRole& r : models[6].roles) roles.push_back(ModelRoleText(r));
  EXPECT_EQ(roles, (std::vector<std::string>{"weapon 1", "weapon 2"}));
  EXPECT_EQ(ModelRoleText(models[1].roles[0]), "simpler version of model 0");
  EXPECT_EQ(ModelRoleText(models[7].roles[0]), "inner model of weapon 1");
  EXPECT_TRUE(models[11].roles.empty());
}

// ---- Textures through the PIG ----

struct TextureCase {
  // The range of texture numbers given to one model, and what each of them must lead to. The frame
  // doubles as a flag: -1 stands for a still bitmap, 0 and above for a frame of an animation.
  const char* name;
  int32_t model;
  uint16_t firstTexture;
  uint8_t textureCount;
  // pointer, object bitmap, bitmap number, name, frame (-1: a still bitmap)
  std::vector<std::tuple<int32_t, int32_t, int32_t, std::string, int>> textures;
};
void PrintTo(const TextureCase& c, std::ostream* os) { *os << c.name; }

class GameModelTextures : public ::testing::TestWithParam<TextureCase> {};

TEST_P(GameModelTextures, MapTextureNumbersToPigBitmaps) {
  const TextureCase& c = GetParam();
  // The path of a texture: firstTexture plus its place in the model gives a pointer,
  // objectBitmapPointers turns this into an object bitmap, objectBitmaps into a bitmap number, and
  // the PIG into a name. With firstTexture 5, pointer 5 leads to object bitmap 0, that to bitmap
  // 1, and that to rbot001.
  GameData d = samples::SampleGameData(false);
  d.models[static_cast<size_t>(c.model)].firstTexture = c.firstTexture;
  d.models[static_cast<size_t>(c.model)].textureCount = c.textureCount;
  // Five bitmaps, numbered from 1 in the order added, so bitmap 3 is the first frame of "eye" and
  // 5 is "ship". Number 0 and numbers past 5, such as the 99 in the cases, find no bitmap here.
  Bytes pigFile = PigBuilder(PigBuilder::kDescent2)
                      .Still("rbot001", 2, 2, Bytes(4, 1))
                      .Still("rbot002", 2, 2, Bytes(4, 2))
                      .Frame("eye", 0, 2, 2, Bytes(4, 3))
                      .Frame("eye", 1, 2, 2, Bytes(4, 4))
                      .Still("ship", 2, 2, Bytes(4, 5))
                      .Build();
  PigFile pig;
  std::string error;
  ASSERT_TRUE(ReadPig(pigFile.data(), static_cast<uint32_t>(pigFile.size()), pig, error)) << error;
  std::vector<ModelTexture> t = ModelTextures(d, c.model, &pig);
  ASSERT_EQ(t.size(), c.textures.size());
  for (size_t i = 0; i < t.size(); ++i) {
    const auto& e = c.textures[i];
    EXPECT_EQ(t[i].pointer, std::get<0>(e)) << i;
    EXPECT_EQ(t[i].objectBitmap, std::get<1>(e)) << i;
    EXPECT_EQ(t[i].bitmapNumber, std::get<2>(e)) << i;
    EXPECT_EQ(t[i].name, std::get<3>(e)) << i;
    // The bitmap and the name are set together or not at all. An entry without a bitmap still
    // stays in the list, so a texture's place in the list remains its number in the model.
    EXPECT_EQ(t[i].bitmap != nullptr, !std::get<3>(e).empty()) << i;
    EXPECT_EQ(t[i].animated, std::get<4>(e) >= 0) << i;
    // The frame is compared for animated bitmaps alone; for a still one its value has no
    // expectation.
    if (std::get<4>(e) >= 0) {
      EXPECT_EQ(t[i].frame, std::get<4>(e)) << i;
    }
  }
  // Without a PIG only the numbers.
  std::vector<ModelTexture> numbers = ModelTextures(d, c.model, nullptr);
  // Must stop the test on a mismatch, because the loop below indexes both lists by the size of t.
  ASSERT_EQ(numbers.size(), t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(numbers[i].bitmapNumber, t[i].bitmapNumber);
    EXPECT_EQ(numbers[i].bitmap, nullptr);
    EXPECT_EQ(numbers[i].name, "");
  }
}

// The numbers past a table are taken step by step. Pointer 7 is the last of the 8 pointers and
// leads to object bitmap 6, whose bitmap number 99 is kept although the PIG has no such bitmap.
// Pointers 8 and 9 lie past the table, so both the object bitmap and the bitmap number are -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameModelTextures,
    ::testing::Values(
        TextureCase{"still_bitmaps", 0, 0, 2, {{0, 0, 1, "rbot001", -1}, {1, 1, 2, "rbot002", -1}}},
        TextureCase{
            "frames_of_an_animation", 2, 2, 3, {{2, 2, 3, "eye", 0}, {3, 3, 4, "eye", 1}, {4, 4, 5, "ship", -1}}},
        TextureCase{"a_shared_object_bitmap", 5, 5, 1, {{5, 0, 1, "rbot001", -1}}},
        TextureCase{"the_bogus_bitmap_and_one_past_the_pig", 6, 6, 2, {{6, 5, 0, "", -1}, {7, 6, 99, "", -1}}},
        TextureCase{
            "pointers_past_their_table", 7, 7, 3, {{7, 6, 99, "", -1}, {8, -1, -1, "", -1}, {9, -1, -1, "", -1}}},
        TextureCase{"no_textures", 8, 0, 0, {}}));

TEST(GameModelTextures, PointersToObjectBitmapsNotThere) {
  GameData d = samples::SampleGameData(false);
  // Both ends of the range are tried, 8 being one too many and -1 one too few. Each texture keeps
  // its entry with -1 in it. A model number outside the table, 12 or -1, gives an empty list
  // instead, without any error to report.
  d.objectBitmapPointers[0] = 8;  // one past the 8 object bitmaps
  d.objectBitmapPointers[1] = -1;
  std::vector<ModelTexture> t = ModelTextures(d, 0, nullptr);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].objectBitmap, -1);
  EXPECT_EQ(t[0].bitmapNumber, -1);
  EXPECT_EQ(t[1].objectBitmap, -1);
  EXPECT_TRUE(ModelTextures(d, 12, nullptr).empty());
  EXPECT_TRUE(ModelTextures(d, -1, nullptr).empty());
}

TEST(GameModelTextures, MacintoshBitmapsSwapIndices0And255Only) {
  // Both directions are in the sample, with 0 at both ends. A pass that turned 0 into 255 and then
  // 255 into 0 would undo its own work. The neighbours 1 and 254 must stay, which rules out a
  // plain inversion of the indices.
  std::vector<uint8_t> pixels = {0, 255, 1, 254, 128, 0};
  SwapMacintoshPaletteIndices(pixels);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{255, 0, 1, 254, 128, 255}));
}

// ---- Robot poses ----

TEST(RobotPoses, TurnTheSubmodelsTheJointsName) {
  GameData d = samples::SampleGameData(false);
  RobotPose pose;
  std::string error;
  ASSERT_TRUE(RobotAnimationPose(d, 0, pose, error)) << error;
  // Each animation state of robot 0 moves submodel 1 and no other. The expected angles depend on
  // the state, so mixed-up states show: state 2 gives pitch 2000, bank -200 and heading 9. The
  // angles of submodels that are not named are not looked at.
  for (uint32_t s = 0; s < kAnimationStates; ++s) {
    EXPECT_FALSE(pose.named[s][0]);
    EXPECT_TRUE(pose.named[s][1]);
    EXPECT_EQ(pose.angles[s][1].pitch, static_cast<int16_t>(1000 * s));
    EXPECT_EQ(pose.angles[s][1].bank, -200);
    EXPECT_EQ(pose.angles[s][1].heading, static_cast<int16_t>(s + 7));
    for (uint32_t m = 2; m < kMaxSubmodels; ++m) EXPECT_FALSE(pose.named[s][m]);
  }
  // A robot of no model poses nothing.
  ASSERT_TRUE(RobotAnimationPose(d, 1, pose, error)) << error;
  // The pose still holds robot 0's flags from the calls above, so this also shows that
  // RobotAnimationPose clears what it finds there.
  for (const auto& state : pose.named)
    for (bool named : state) EXPECT_FALSE(named);
}

// Game data in which robot type 0 cannot be posed, and a piece of the message this must give.
struct PoseError {
  const char* name;
  GameData data;
  const char* error;
};
void PrintTo(const PoseError& c, std::ostream* os) { *os << c.name; }
class RobotPoseErrors : public ::testing::TestWithParam<PoseError> {};

TEST_P(RobotPoseErrors, SayWhatIsWrong) {
  RobotPose pose;
  std::string error;
  EXPECT_FALSE(RobotAnimationPose(GetParam().data, 0, pose, error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RobotPoseErrors,
    ::testing::Values(
        PoseError{"joints_past_the_table",
                  Changed(samples::SampleGameData(false),
                          [](GameData& d) {
                            // JointList is count, then offset: two joints from number 4 on, that
                            // is 4 and 5. The sample has joints 0 to 4, so the first one fits and
                            // the second does not.
                            d.robots[0].animationStates[2][4] = {2, 4};
                          }),
                  "robot type 0's joints 4 to 5 lie outside its 5 joints"},
        PoseError{"a_negative_count",
                  Changed(samples::SampleGameData(false),
                          [](GameData& d) {
                            // An offset of 0 is fine by itself, so the count has to be what is
                            // refused. A negative count must not pass for an empty list.
                            d.robots[0].animationStates[0][0] = {-1, 0};
                          }),
                  "lie outside"},
        PoseError{"a_submodel_beyond_ten",
                  Changed(samples::SampleGameData(false), [](GameData& d) { d.joints[2].submodel = 10; }),
                  "robot type 0's joint 2 turns submodel 10"},
        PoseError{"a_joint_not_in_the_data",
                  Changed(samples::SampleGameData(false), [](GameData& d) { d.joints[1].present = false; }),
                  "joint 1 is not in the data"},
        PoseError{"no_such_robot", Changed(samples::SampleGameData(false), [](GameData& d) { d.robots.clear(); }),
                  "there is no robot type 0"}));

// ---- Damaged files ----

enum FileKind { kHam3, kHam2, kAddOn, kHxm, kPigPc, kPigMac };
// Indexed by FileKind, so the order must follow the enum. The names also become the last part of
// the test names, for which gtest accepts letters, digits and underscores.
const char* const kKindNames[] = {"ham3", "ham2", "addon", "hxm", "pig_pc", "pig_mac"};

// Builds the undamaged file of a kind, along with the places of its counts. The two PIG kinds
// leave the switch and share the last return, which also gives the function a value on every path.
BuiltGameData BuildKind(FileKind kind) {
  switch (kind) {
    case kHam3:
      return BuildHam(samples::SampleGameData(false, false), 3);
    case kHam2:
      return BuildHam(samples::SampleGameData(false, true), 2);
    case kAddOn:
      return BuildAddOnHam(samples::AddOnGameData());
    case kHxm:
      return BuildHxm(samples::ReplacementsGameData());
    case kPigPc:
    case kPigMac:
      break;
  }
  return BuildDescent1Pig(samples::SampleGameData(true), kind == kPigMac);
}

size_t TablesEnd(const Bytes& pig) {
  // A PIG starts with a little-endian 32-bit offset at which its tables end and its bitmaps begin;
  // bytes 10 27 00 00 give 0x2710, or 10000. The top byte is cast before its shift, as a value of
  // 0x80 or more would otherwise reach the sign bit of int. The file needs at least 4 bytes.
  return static_cast<size_t>(pig[0] | pig[1] << 8 | pig[2] << 16 | static_cast<uint32_t>(pig[3]) << 24);
}

// Where a reader of `kind` needs the file to go on: HAM files go on with
// tables it leaves, a PIG with bitmap translations (1800 x 2 bytes) that
// it leaves and then its bitmaps.
size_t ReadEnd(FileKind kind, const Bytes& file) {
  // The built file ends with 64 bytes that the reader does not need, so a file cut anywhere within
  // them still reads.
  if (kind == kHam3) return file.size() - 64;
  // Version 2: the tables end 64 bytes before the sounds, which it places.
  if (kind == kHam2)
    return (static_cast<size_t>(file[8]) | static_cast<size_t>(file[9]) << 8 | static_cast<size_t>(file[10]) << 16 |
            static_cast<size_t>(file[11]) << 24) -
           64;
  // 1800 translations of 2 bytes are 3600 bytes, the last thing before the end of the tables. The
  // add-on HAM and the HXM have nothing to spare and need every byte, which is the return below.
  if (kind == kPigPc || kind == kPigMac) return TablesEnd(file) - 3600;
  return file.size();
}

// A failed read leaves nothing and says why; a read that succeeds holds no
// more than the file's bytes can (or, for an overlay, the game's tables).
void ExpectCleanResult(bool ok, const GameData& d, const std::string& error, uint32_t size) {
  // On failure the tables must be empty, so that a caller who overlooks the result cannot work
  // with half a file. The size plays no part on this path.
  if (!ok) {
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(d.models.empty() && d.robots.empty() && d.joints.empty() && d.weapons.empty() &&
                d.objectBitmaps.empty() && d.reactors.empty());
    return;
  }
  uint64_t bytecode = 0;
  for (const PolygonModel& m : d.models) bytecode += m.bytecode.size();
  EXPECT_LE(bytecode, size);
  // Overlays keep their records at the game's own numbers, with absent entries below them, so a
  // short file may rightly give long tables. They are therefore held to fixed limits and not to
  // the size of the file.
  if (d.layout == kGameDataAddOnHam || d.layout == kGameDataHxm) {
    EXPECT_LE(d.models.size(), 200u);
    EXPECT_LE(d.robots.size(), 85u);
    EXPECT_LE(d.joints.size(), 1600u);
    EXPECT_LE(d.objectBitmaps.size(), 600u);
    EXPECT_LE(d.objectBitmapPointers.size(), 600u);
  } else {
    // Each model takes 734 bytes in the file, each robot 480 and each joint 8, so one of each
    // needs 1222 bytes. If a false count had been believed, the tables would add up to more than
    // the file has.
    EXPECT_LE(static_cast<uint64_t>(d.models.size()) * 734 + d.robots.size() * 480 + d.joints.size() * 8, size);
  }
}

class DamagedGameData : public ::testing::TestWithParam<FileKind> {};

// Every prefix in an allocation of its own, so that the address checker
// sees the exact end; for a PIG, whose tables stand before its bitmaps,
// the tables are also made to end at every length (the first number
// moved there), most in one buffer, some in exact copies.
TEST_P(DamagedGameData, CutShortAtEveryLengthFailsCleanly) {
  const FileKind kind = GetParam();
  const Bytes file = BuildKind(kind).bytes;
  const size_t end = ReadEnd(kind, file);
  const bool pig = kind == kPigPc || kind == kPigMac;
  // A PIG is cut no further than the end of its tables, since the bitmaps behind them are not what
  // is read here. The other kinds go up to the whole file, including the lengths past ReadEnd that
  // must succeed.
  const size_t last = pig ? TablesEnd(file) : file.size();
  Bytes moved = file;
  for (size_t n = 0; n <= last; ++n) {
    // A copy per length is slow for a large PIG, so it gets one at every 61st length and at all
    // lengths from end - 7 on, where success begins. The other lengths are read straight from the
    // full buffer with a smaller size, where reading too far would not be noticed by the address
    // checker.
    const bool exact = !pig || n % 61 == 0 || n + 8 > end;
    // Makes the PIG claim that its tables end at n, exactly where the data given to the reader
    // stops. Without this, each cut would be refused for an offset past the end of the file and
    // the table readers would hardly run. Below 4 bytes the offset itself is incomplete, so the
    // file is left as it is.
    if (pig && n >= 4) SetI32At(moved, 0, static_cast<int32_t>(n));
    const Bytes& source = pig && n >= 4 ? moved : file;
    uint8_t* copy = nullptr;
    const uint8_t* data = source.data();
    if (exact) {
      // malloc(0) may return null, so at least one byte is asked for. With n of 0 nothing is
      // copied, and the reader gets a valid address with a size of zero.
      copy = static_cast<uint8_t*>(std::malloc(n ? n : 1));
      if (n) std::memcpy(copy, source.data(), n);
      data = copy;
    }
    GameData d;
    std::string error;
    const bool ok = ReadGameData(data, static_cast<uint32_t>(n), d, error);
    // Freed before d is looked at, so that a GameData still pointing into the input would be
    // caught by the address checker in the checks below. For lengths read without a copy the
    // pointer is null, which free ignores.
    std::free(copy);
    // Success must start exactly at end, neither a byte sooner nor later. A reader that grew to
    // need more of the file, or skipped a check, would fail at a single length, which the message
    // names.
    EXPECT_EQ(ok, n >= end) << kKindNames[kind] << " cut to " << n << ": " << error;
    if (ok && pig) {
      EXPECT_EQ(d.layout, kind == kPigMac ? kGameDataDescent1MacPig : kGameDataDescent1Pig) << n;
    }
    // The demo HAM cut after its tables reads, and says what it lacks.
    if (ok && kind == kHam2) {
      // Version 2 is the one kind that reports what a cut file lacks although it reads. From end
      // up to one byte short of the full size the shortfall must say something; at the full size
      // it must be empty.
      EXPECT_EQ(d.shortfall.empty(), n == file.size()) << n << ": " << d.shortfall;
    }
    if (ok && kind != kHam2) {
      EXPECT_EQ(d.shortfall, "") << n;
    }
    ExpectCleanResult(ok, d, error, static_cast<uint32_t>(n));
    // The message must speak of missing data and not blame some value. Lengths below 8 are left
    // out, since the first two 32-bit numbers are not complete there, and so is the last length
    // before end.
    if (!ok && n >= 8 && n + 1 < end && error.find("ends") == std::string::npos &&
        error.find("do not fit") == std::string::npos && error.find("does not fit") == std::string::npos &&
        error.find("at least") == std::string::npos)
      ADD_FAILURE() << kKindNames[kind] << " cut to " << n << " says: " << error;
  }
}

// Every count the reader needs, made huge, negative or one too many for
// a table of fixed size: an error that names the table.
TEST_P(DamagedGameData, CorruptedCountsNameTheirTable) {
  // Puts a bad value in one count at a time, at the place the builder noted for it, and expects
  // the reader to refuse it with the table's name in the message.
  const FileKind kind = GetParam();
  const BuiltGameData built = BuildKind(kind);
  const bool pig = kind == kPigPc || kind == kPigMac;
  // The counts Descent 1 keeps but never needs: the game does not read them either.
  const std::set<std::string> ignored = {"textures", "vclips", "eclips", "wclips", "powerups", "cockpits"};
  for (const auto& count : built.counts) {
    // The last value is positive and still fits an int32, but times a record size it passes 32
    // bits: 0x0FFFFFFF models of 734 bytes are about 197 billion bytes. A size check that
    // multiplies in 32 bits would wrap and let it through.
    std::vector<int32_t> values = {-1, 0x7FFFFFFF, 0x0FFFFFFF};
    // Descent 1 has tables of fixed length, so a count can be too large even where the file has
    // bytes enough. Each value here is one past its limit: 30 robot types, 600 joints, 30 weapons,
    // 85 models and 100 object types.
    if (pig && count.first == "robot types") values.push_back(31);
    if (pig && count.first == "robot joints") values.push_back(601);
    if (pig && count.first == "weapons") values.push_back(31);
    if (pig && count.first == "polygon models") values.push_back(86);
    if (pig && count.first == "object types") values.push_back(101);
    // Replaces the list instead of adding to it: for the reactor's guns, -1 and 5 lie just outside
    // the 0 to 4 that fit.
    if (pig && count.first == "reactor guns") values = {-1, 5};
    for (int32_t v : values) {
      Bytes file = built.bytes;
      SetI32At(file, count.second, v);
      GameData d;
      std::string error;
      const bool ok = Read(file, d, error);
      ExpectCleanResult(ok, d, error, static_cast<uint32_t>(file.size()));
      // Applies to PIG files alone; a HAM count of the same name must still be refused. The check
      // for a clean result above runs for these too, as a successful read must also stay within
      // the file.
      if (pig && ignored.count(count.first)) {
        EXPECT_TRUE(ok) << count.first << " = " << v << ": " << error;
        continue;
      }
      EXPECT_FALSE(ok) << kKindNames[kind] << ": " << count.first << " = " << v;
      // The message for too many guns speaks of the reactor and not of a table of guns, so the
      // shorter word is looked for.
      const std::string table = count.first == "reactor guns" ? "reactor" : count.first;
      EXPECT_NE(error.find(table), std::string::npos) << count.first << " = " << v << ": " << error;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedGameData, ::testing::Values(kHam3, kHam2, kAddOn, kHxm, kPigPc, kPigMac),
                         [](const ::testing::TestParamInfo<FileKind>& i) { return kKindNames[i.param]; });

// Records whose content no game file has.
struct ContentCase {
  const char* name;
  Bytes file;
  const char* error;
};
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }
class DamagedGameDataContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(DamagedGameDataContent, FailsSayingWhatIsWrong) {
  GameData d;
  std::string error;
  EXPECT_FALSE(Read(GetParam().file, d, error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  // The size is 0 because it is not used for a failed read; the call checks that the tables are
  // empty and that an error was given.
  ExpectCleanResult(false, d, error, 0);
}

// Changes the sample before it is written, so the builder lays out the rest of the file around the
// bad value. The change is a plain function pointer, so the lambdas passed here must not capture
// anything.
Bytes HamWith(void (*change)(GameData&), int32_t version = 3) {
  GameData d = samples::SampleGameData(false, version < 3);
  change(d);
  return BuildHam(d, version).bytes;
}

// Overwrites four bytes in a finished file and returns the changed copy. It serves for values at a
// known place, where HamWith cannot reach, such as the numbers inside an HXM.
Bytes WithInt32At(Bytes b, size_t at, int32_t v) {
  SetI32At(b, at, v);
  return b;
}

// In an HXM the number of the first replaced entry follows its table's 4-byte count, hence CountAt
// plus 4. The file is built a second time just to ask for that place, which works because both
// builds come from the same sample. For the add-on the count itself is changed: 66 robot types and
// 19 more are 85, one above the limit of 84.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedGameDataContent,
    ::testing::Values(
        ContentCase{"a_model_of_no_submodels", HamWith([](GameData& d) { d.models[3].submodelCount = 0; }),
                    "model 3 claims 0 submodels (a model has 1 to 10)"},
        ContentCase{"a_model_of_eleven_submodels", HamWith([](GameData& d) { d.models[5].submodelCount = 11; }),
                    "model 5 claims 11 submodels"},
        ContentCase{"bytecode_of_a_negative_size", HamWith([](GameData& d) { d.models[1].bytecodeSize = -4; }),
                    "model 1's bytecode size is negative (-4)"},
        ContentCase{"bytecode_past_the_end", HamWith([](GameData& d) { d.models[11].bytecodeSize = 0x01000000; }),
                    "model 11's bytecode of 16777216 bytes does not fit in the"},
        ContentCase{"a_robot_of_nine_guns", HamWith([](GameData& d) { d.robots[2].gunCount = 9; }),
                    "robot type 2 claims 9 guns (a robot has 0 to 8)"},
        ContentCase{"a_reactor_of_nine_guns", HamWith([](GameData& d) { d.reactors[1].gunCount = 9; }),
                    "reactor 1 claims 9 guns"},
        ContentCase{"a_descent1_robot_of_many_guns",
                    [] {
                      // HamWith writes HAM files alone, so this case builds its PIG in a lambda
                      // that is called on the spot.
                      GameData d = samples::SampleGameData(true);
                      d.robots[0].gunCount = -3;
                      return BuildDescent1Pig(d, false).bytes;
                    }(),
                    "robot type 0 claims -3 guns"},
        ContentCase{"ham_version_4", BuildHam(samples::SampleGameData(false), 4).bytes,
                    "a HAM file of version 4 (versions 2 and 3 are known)"},
        ContentCase{"ham_version_1", WithInt32At(BuildHam(samples::SampleGameData(false), 3).bytes, 4, 1),
                    "a HAM file of version 1"},
        ContentCase{"hxm_version_0", BuildHxm(samples::ReplacementsGameData(), 0).bytes, "an HXM file of version 0"},
        ContentCase{"hxm_model_number_past_the_game",
                    WithInt32At(BuildHxm(samples::ReplacementsGameData()).bytes,
                                BuildHxm(samples::ReplacementsGameData()).CountAt("polygon models") + 4, 200),
                    "it replaces model 200, outside the game's 0 to 199"},
        ContentCase{"hxm_robot_number_negative",
                    WithInt32At(BuildHxm(samples::ReplacementsGameData()).bytes,
                                BuildHxm(samples::ReplacementsGameData()).CountAt("robot types") + 4, -1),
                    "it replaces robot type -1"},
        ContentCase{"hxm_object_bitmap_number_past_the_game",
                    WithInt32At(BuildHxm(samples::ReplacementsGameData()).bytes,
                                BuildHxm(samples::ReplacementsGameData()).CountAt("object bitmaps") + 4, 600),
                    "it replaces object bitmap 600, outside the game's 0 to 599"},
        ContentCase{"addon_robots_past_the_game",
                    WithInt32At(BuildAddOnHam(samples::AddOnGameData()).bytes,
                                BuildAddOnHam(samples::AddOnGameData()).CountAt("robot types"), 19),
                    "its 19 robot types after the full game's 66 are more than the game holds (84)"},
        ContentCase{"a_shareware_pig", PigBuilder(PigBuilder::kDescent1Shareware).Still("a", 1, 1, Bytes(1, 0)).Build(),
                    "a Descent 1 PIG of the shareware layout, which holds bitmaps only"},
        ContentCase{"a_descent2_pig", PigBuilder(PigBuilder::kDescent2).Still("a", 1, 1, Bytes(1, 0)).Build(),
                    "a Descent 2 PIG, which holds bitmaps only"},
        ContentCase{"a_hog", HogBuilder().Entry("robot01.pof", Bytes(4, 0)).file, "a HOG archive, not game data"},
        ContentCase{"something_else", Bytes(70000, 0x11), "not game data, or a registered Descent 1 PIG cut short"},
        ContentCase{"something_small", Bytes(7000, 0x01), "not game data"},
        ContentCase{"a_pig_whose_tables_end_past_it",
                    WithInt32At(BuildDescent1Pig(samples::SampleGameData(true), false).bytes, 0, 0x7FFFFFFF),
                    "bitmap table at byte 2147483647, past its end"},
        ContentCase{"three_bytes", Bytes{'H', 'A', 'M'}, "too short"}));

// ---- The demo's D2DEMO.HAM ----

// Without the demo's PIG the names are the bitmap numbers.
std::vector<std::string> PlaceholderNames(const GameData& d, int32_t model) {
  // One name per texture, in the order of the model's textures, as PofOfGameModel is given them as
  // the texture list of the POF file it makes.
  std::vector<std::string> names;
  for (const ModelTexture& t : ModelTextures(d, model, nullptr))
    names.push_back("bitmap" + std::to_string(t.bitmapNumber));
  return names;
}

// False means that the file is missing or could not be loaded, on which the tests skip themselves.
// A file that is there but does not read as game data is recorded as a failure and still gives
// true, so that a broken reader cannot hide behind a skipped test.
bool LoadDemoHam(GameData& d) {
  const std::string path = SharedDataFile("descent2-demo.ham");
  if (path.empty()) return false;
  Bytes file;
  if (!ReadBytesFromFile(path, file)) return false;
  std::string error;
  EXPECT_TRUE(Read(file, d, error)) << error;
  return true;
}

TEST(DemoHam, HoldsTheDemosModelsRobotsAndShip) {
  GameData d;
  if (!LoadDemoHam(d)) GTEST_SKIP() << "no descent2-demo.ham beside the project";
  EXPECT_EQ(d.layout, kGameDataHam);
  EXPECT_EQ(d.version, 2);
  EXPECT_EQ(d.models.size(), 71u);
  EXPECT_EQ(d.robots.size(), 56u);
  EXPECT_EQ(d.joints.size(), 115u);
  EXPECT_EQ(d.weapons.size(), 53u);
  EXPECT_EQ(d.objectBitmaps.size(), 600u);
  EXPECT_EQ(d.playerShip.model, 23);
  EXPECT_EQ(d.models[23].dyingModel, 25);
  EXPECT_EQ(d.markerModel, 22);
  EXPECT_EQ(d.exitModel, 26);
  EXPECT_EQ(d.destroyedExitModel, 27);
  ASSERT_EQ(d.reactors.size(), 7u);
  EXPECT_EQ(d.reactors[2].model, 20);
  EXPECT_EQ(d.reactors[2].gunCount, 4);
  // The demo keeps the robot types of the full game, but the models of ten.
  int robotsWithModels = 0;
  for (size_t i = 0; i < d.robots.size(); ++i) {
    const RobotType& r = d.robots[i];
    // Most of the 56 robot types have a negative model number, meaning that the demo has no model
    // for them. Ten are left to check.
    if (r.model < 0) continue;
    ++robotsWithModels;
    // Stops the test on a bad number, because the gun check below uses it as an index into the
    // models.
    ASSERT_LT(static_cast<size_t>(r.model), d.models.size()) << i;
    for (int32_t g = 0; g < r.gunCount; ++g)
      EXPECT_LT(r.gunSubmodels[g], d.models[static_cast<size_t>(r.model)].submodelCount) << i << " gun " << g;
    RobotPose pose;
    std::string error;
    EXPECT_TRUE(RobotAnimationPose(d, static_cast<int32_t>(i), pose, error)) << error;
  }
  EXPECT_EQ(robotsWithModels, 10);
  std::set<std::string> names;
  for (const GameModel& m : DescribeGameModels(d)) {
    EXPECT_FALSE(m.roles.empty()) << m.number;  // every model of the demo is used
    // insert reports false in second for a name already in the set, so this checks that all names
    // differ without a second pass.
    EXPECT_TRUE(names.insert(m.name).second) << m.name;
    // At least 1 rules out both -1, a pointer that leads nowhere, and 0, the number under which no
    // real bitmap is found.
    for (const ModelTexture& t : ModelTextures(d, m.number, nullptr)) EXPECT_GE(t.bitmapNumber, 1) << m.name;
  }
  EXPECT_TRUE(names.count("pship") && names.count("pship-dying") && names.count("marker") && names.count("exit") &&
              names.count("reactor2") && names.count("robot25"));
}

TEST(DemoHam, EveryModelImportsThroughThePlugin) {
  GameData d;
  if (!LoadDemoHam(d)) GTEST_SKIP() << "no descent2-demo.ham beside the project";
  TempDir dir;
  // The models are written into this directory and then opened by file name alone, so it must be
  // the current one before the first import.
  CurrentDirScope cd(dir.Path());
  for (const GameModel& m : DescribeGameModels(d)) {
    const PolygonModel& model = d.models[static_cast<size_t>(m.number)];
    const std::string file = m.name + ".pof";
    ASSERT_TRUE(dir.Write(file, PofOfGameModel(model, PlaceholderNames(d, m.number))));
    ImportOutcome outcome = RunHostImport(LinkedPlugin(), file.c_str());
    ASSERT_EQ(outcome.result, 1) << m.name;
    // An empty text means that all invariants hold; otherwise it says which one does not, and the
    // comparison prints it.
    EXPECT_EQ(CheckImportInvariants(outcome), "") << m.name;
    const Delivery* faces = FindDelivery(outcome, kFacesMessage);
    ASSERT_NE(faces, nullptr) << m.name;
    EXPECT_GT(faces->count, 0) << m.name;
  }
}

TEST(DemoHam, AnHxmReplacesARobotOfTheDemo) {
  GameData d;
  if (!LoadDemoHam(d)) GTEST_SKIP() << "no descent2-demo.ham beside the project";
  GameData hxm;
  hxm.layout = kGameDataHxm;
  hxm.version = 1;
  hxm.models.resize(1);
  hxm.models[0] = samples::SampleGameData(false).models[0];
  // A table long enough to have an entry 25. The record is copied from the demo before its gun
  // count is changed, because an HXM replaces a robot as a whole and the other fields would
  // otherwise be lost.
  hxm.robots.resize(26);
  hxm.robots[25] = d.robots[25];
  hxm.robots[25].gunCount = 1;
  GameData read = ReadOrFail(BuildHxm(hxm).bytes);
  std::string error;
  ASSERT_TRUE(ApplyGameDataOverlay(d, read, error)) << error;
  // Model 0 must now be the sample's, and the number of models must stay 71: an HXM puts records
  // in the place of others and adds no model here. The import that follows runs the plug-in on the
  // replaced model.
  EXPECT_EQ(d.models[0].bytecode, hxm.models[0].bytecode);
  EXPECT_EQ(d.robots[25].gunCount, 1);
  EXPECT_EQ(d.models.size(), 71u);
  TempDir dir;
  CurrentDirScope cd(dir.Path());
  ASSERT_TRUE(dir.Write("robot25.pof", PofOfGameModel(d.models[0], PlaceholderNames(d, 0))));
  EXPECT_EQ(RunHostImport(LinkedPlugin(), "robot25.pof").result, 1);
}

}  // namespace
