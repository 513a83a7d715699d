// The scene's tree from the model file's own tables: each group tied to the
// submodel whose code it begins, as the plug-in's interpreter tied it; the
// submodels' offsets and origins, the guns on them and the animation states
// as turns; what stays at the top, and the warnings that say so.
#include <gtest/gtest.h>

#include <cmath>

#include "dll/records/records.h"
#include "testing/scene_fixtures.h"

namespace {

using fixtures::JointedOptions;
using fixtures::kOne;

// Where a unit quaternion takes `v`.
Vec3 Turned(const Quaternion& q, Vec3 v) {
  // v + 2w (u x v) + 2 u x (u x v), u the vector part.
  double ux = q.x, uy = q.y, uz = q.z;
  // c is u x v and d is u x c. For a half turn about y, u = (0, 1, 0) and w = 0, the vector (0, 0,
  // 1) gives c = (1, 0, 0) and d = (0, 0, -1), so z becomes 1 + 2 * -1 = -1. The sums stay in
  // double and are rounded to float once, at the end.
  double cx = uy * v.z - uz * v.y, cy = uz * v.x - ux * v.z, cz = ux * v.y - uy * v.x;
  double dx = uy * cz - uz * cy, dy = uz * cx - ux * cz, dz = ux * cy - uy * cx;
  return Vec3{static_cast<float>(v.x + 2 * (q.w * cx + dx)), static_cast<float>(v.y + 2 * (q.w * cy + dy)),
              static_cast<float>(v.z + 2 * (q.w * cz + dz))};
}

// A tolerance of 0 asks for equal values, used where the numbers have exact float values or must
// be passed on untouched.
void ExpectNear(Vec3 a, Vec3 b, const std::string& what, float tolerance = 1e-6f) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

JointedOptions Version(int16_t version) {
  JointedOptions o;
  o.version = version;
  return o;
}

// ---- The tree and its groups ----

class SubmodelTree : public testing::TestWithParam<int16_t> {};

TEST_P(SubmodelTree, GroupsTieToTheSubmodelsWhoseCodeTheyBegin) {
  std::vector<std::string> warnings;
  Scene scene = fixtures::TreeSceneOf(fixtures::JointedModel(Version(GetParam())), &warnings);
  // The message is evaluated only when the check fails, and then the list has a first entry to
  // show.
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  ASSERT_EQ(scene.submodels.size(), 4u);
  // The file's offsets in the output axes (x mirrored), one game unit a
  // unit; origins summed from the top.
  const int32_t parents[] = {-1, 0, 1, 0};
  // Origins add the offsets up the chain of parents. Submodel 2 hangs on 1, which hangs on 0: y is
  // 0.5 + 1 - 2 = -0.5, x is 0 - 3 + 0 = -3 and z is 0.5. Halves are exact in float, which allows
  // the tolerance of 0 below.
  const Vec3 offsets[] = {{0.0f, 0.5f, 0.0f}, {-3.0f, 1.0f, 0.0f}, {0.0f, -2.0f, 0.5f}, {3.0f, 1.0f, 0.0f}};
  const Vec3 origins[] = {{0.0f, 0.5f, 0.0f}, {-3.0f, 1.5f, 0.0f}, {-3.0f, -0.5f, 0.5f}, {3.0f, 1.5f, 0.0f}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(scene.submodels[i].parent, parents[i]) << i;
    ExpectNear(scene.submodels[i].offset, offsets[i], "offset of " + std::to_string(i), 0.0f);
    ExpectNear(scene.submodels[i].origin, origins[i], "origin of " + std::to_string(i), 0.0f);
  }
  // Groups in bytecode order: the body, the second arm, the arm, the hand.
  ASSERT_EQ(scene.nodes.size(), 4u);
  // Groups follow the order of the bytecode and submodels the order of the table, so the two
  // numberings differ: the second group belongs to submodel 3. Taking the group's number for the
  // submodel's would fail here.
  const int32_t submodelOfGroup[] = {0, 3, 1, 2};
  for (size_t g = 0; g < 4; ++g) {
    const SceneNode& node = scene.nodes[g];
    EXPECT_EQ(node.name, "group " + std::to_string(g + 1));
    EXPECT_EQ(node.submodel, submodelOfGroup[g]) << node.name;
    // Its square sits around its own submodel's origin, where the plug-in
    // put it by the offsets along its chain.
    const Vec3& origin = scene.submodels[static_cast<size_t>(node.submodel)].origin;
    // The corners of a square lie 0.25 from its centre in x and in y, and in its plane in z.
    // Absolute differences make the check independent of the mirrored x and of the order of
    // corners.
    for (const ScenePrimitive& p : node.primitives)
      for (const SceneTriangle& t : p.triangles)
        for (const SceneCorner& c : t.corners) {
          Vec3 q = scene.points[static_cast<size_t>(c.point)];
          EXPECT_NEAR(std::fabs(q.x - origin.x), 0.25f, 1e-6f) << node.name;
          EXPECT_NEAR(std::fabs(q.y - origin.y), 0.25f, 1e-6f) << node.name;
          EXPECT_NEAR(q.z - origin.z, 0.0f, 1e-6f) << node.name;
        }
  }
  EXPECT_EQ(CheckSceneTree(scene), "");
}

TEST_P(SubmodelTree, GunsSitOnTheirSubmodelsTurnedAlongTheirDirections) {
  Scene scene = fixtures::TreeSceneOf(fixtures::JointedModel(Version(GetParam())));
  struct Expected {
    int32_t id, submodel;
    Vec3 point;
    bool aimed;
    Vec3 direction;  // where +Z goes
  };
  // Guns have directions from version 7 on; in a version 6 model all four stay unaimed. The gun
  // with id 2 is unaimed in every version.
  const bool directions = GetParam() >= 7;
  // In the file's order; x mirrored.
  const Expected expected[] = {{1, 3, {-0.25f, 0.0f, 0.0f}, directions, {-1.0f, 0.0f, 0.0f}},
                               {0, 2, {0.0f, -0.25f, 0.5f}, directions, {0.0f, 0.0f, 1.0f}},
                               {3, 0, {0.0f, 0.0f, -1.0f}, directions, {0.0f, 0.0f, -1.0f}},
                               {2, 0, {0.0f, 0.0f, 1.0f}, false, {0.0f, 0.0f, 1.0f}}};
  ASSERT_EQ(scene.guns.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const SceneGun& gun = scene.guns[i];
    const Expected& e = expected[i];
    const std::string which = "gun " + std::to_string(e.id);
    EXPECT_EQ(gun.id, e.id);
    EXPECT_EQ(gun.submodel, e.submodel) << which;
    ExpectNear(gun.point, e.point, which, 0.0f);
    EXPECT_EQ(gun.aimed, e.aimed) << which;
    // Without a direction it is not turned.
    Quaternion turn = gun.aimed ? gun.turn : Quaternion();
    // The expected directions here are level, so a turn about the up axis reaches them and leaves
    // +Y alone. Gun 3 points straight back: a half turn about x would take +Z there as well, but
    // would leave the gun upside down, which is why the up axis is checked after this.
    ExpectNear(Turned(turn, Vec3{0.0f, 0.0f, 1.0f}), e.aimed ? e.direction : Vec3{0.0f, 0.0f, 1.0f}, which);
    // A turn from the front keeps the up axis up wherever it can.
    EXPECT_GT(Turned(turn, Vec3{0.0f, 1.0f, 0.0f}).y, 0.99f) << which;
  }
}

TEST_P(SubmodelTree, AnimationStatesTurnEveryLimbButTheBody) {
  Scene scene = fixtures::TreeSceneOf(fixtures::JointedModel(Version(GetParam())));
  const char* const names[] = {"rest", "alert", "fire", "recoil", "flinch"};
  ASSERT_EQ(scene.poses.size(), 5u);
  for (size_t s = 0; s < 5; ++s) {
    const ScenePose& pose = scene.poses[s];
    EXPECT_EQ(pose.name, names[s]);
    // One turn for each submodel, in the order of the submodels.
    ASSERT_EQ(pose.turns.size(), 4u);
    // The file turns the body too, but the game never does.
    EXPECT_EQ(pose.turns[0].w, 1.0) << pose.name;
    // Starts at 1 because submodel 0, the body, was checked above: w = 1 in a unit quaternion
    // means no turn.
    for (size_t m = 1; m < 4; ++m) {
      PofAngles a = fixtures::JointedAngles(static_cast<int32_t>(s), static_cast<int32_t>(m));
      GameAngles g;
      g.pitch = a.pitch;
      g.bank = a.bank;
      g.heading = a.heading;
      // The expected turn comes from the same three angles through QuaternionFromGameAngles, so
      // exact equality can be asked for. This shows that the right state's angles reach the right
      // limb; it does not test the conversion itself.
      Quaternion q = QuaternionFromGameAngles(g);
      EXPECT_EQ(pose.turns[m].x, q.x) << pose.name << " " << m;
      EXPECT_EQ(pose.turns[m].y, q.y) << pose.name << " " << m;
      EXPECT_EQ(pose.turns[m].z, q.z) << pose.name << " " << m;
      EXPECT_EQ(pose.turns[m].w, q.w) << pose.name << " " << m;
    }
  }
}

// Version 6 lies below the step at which guns gain directions, 7 and 8 on or above it.
INSTANTIATE_TEST_SUITE_P(Versions, SubmodelTree, testing::Values(6, 7, 8),
                         [](const testing::TestParamInfo<int16_t>& info) {
                           return "version_" + std::to_string(info.param);
                         });

// A gun's direction, whatever its length, becomes the turn of +Z onto it.
struct AimCase {
  const char* name;
  PofVector direction;  // game axes
  Vec3 expected;        // output axes, unit length
};
void PrintTo(const AimCase& c, std::ostream* os) { *os << c.name; }

class GunAim : public testing::TestWithParam<AimCase> {};

TEST_P(GunAim, TurnsTheFrontOntoTheDirection) {
  PofFile model = fixtures::JointedPof();
  // One gun is enough; the submodels are kept, so the gun still has one to sit on.
  model.guns.resize(1);
  model.guns[0].id = 0;
  model.guns[0].direction = GetParam().direction;
  Scene scene;
  scene.scale = kDefaultSceneScale;
  // Called directly on a scene that holds nothing but its scale, so no host import takes part and
  // the guns come straight from the PofFile. The warnings it returns are not looked at here.
  PlaceSubmodels(scene, model);
  ASSERT_EQ(scene.guns.size(), 1u);
  ASSERT_TRUE(scene.guns[0].aimed);
  const Quaternion& q = scene.guns[0].turn;
  // Much tighter than the check below: Turned gives right answers only for a unit quaternion.
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-12);
  ExpectNear(Turned(q, Vec3{0.0f, 0.0f, 1.0f}), GetParam().expected, GetParam().name);
}

// Length drops out: {3, 4, 0} has length 5 and gives (0.6, 0.8, 0), with x mirrored. Backward is
// the hard case, as +Z and its opposite do not fix an axis to turn about. In almost_backward the
// expected x of about -0.000015 exceeds the tolerance of 0.000001, so simply answering "backward"
// would fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, GunAim,
    testing::Values(AimCase{"forward", {0, 0, kOne}, {0.0f, 0.0f, 1.0f}},
                    AimCase{"backward", {0, 0, -kOne}, {0.0f, 0.0f, -1.0f}},
                    AimCase{"right_is_minus_x", {kOne, 0, 0}, {-1.0f, 0.0f, 0.0f}},
                    AimCase{"left", {-kOne, 0, 0}, {1.0f, 0.0f, 0.0f}},
                    AimCase{"up", {0, kOne, 0}, {0.0f, 1.0f, 0.0f}},
                    AimCase{"down", {0, -kOne, 0}, {0.0f, -1.0f, 0.0f}},
                    AimCase{"longer_than_one", {0, 0, 5 * kOne}, {0.0f, 0.0f, 1.0f}},
                    AimCase{"shorter_than_one", {3, 4, 0}, {-0.6f, 0.8f, 0.0f}},
                    AimCase{"almost_backward", {1, 0, -kOne}, {-1.0f / 65536.0f, 0.0f, -1.0f}},
                    AimCase{"slanted", {kOne, -kOne, kOne}, {-0.57735026f, -0.57735026f, 0.57735026f}}),
    [](const testing::TestParamInfo<AimCase>& info) { return std::string(info.param.name); });

// ---- What stays at the top ----

TEST(SubmodelTreeLeftOut, AGroupNoSubmodelBeginsStaysWhereTheHostPutIt) {
  JointedOptions o;
  o.untiedGroup = true;
  Bytes model = fixtures::JointedModel(o);
  // The same bytes without the tree step, kept for comparing the points below.
  Scene plain = fixtures::SceneOf(model);
  std::vector<std::string> warnings;
  Scene scene = fixtures::TreeSceneOf(model, &warnings);
  ASSERT_EQ(scene.nodes.size(), 5u);
  const int32_t submodelOfGroup[] = {0, 3, 1, 2, -1};
  // The untied group comes last and gets -1, and it does not disturb the ties of the four before
  // it.
  for (size_t g = 0; g < 5; ++g) EXPECT_EQ(scene.nodes[g].submodel, submodelOfGroup[g]) << scene.nodes[g].name;
  // Behind four squares of 96 bytes each (points 8 + 4 * 12, polygon
  // 30 + 4 * 2 + 2) and an instruction of 4 bytes.
  EXPECT_EQ(warnings, std::vector<std::string>{"group 5 begins at byte 388 of the bytecode, where no submodel's "
                                               "code begins; it stays at the top level, placed as the host "
                                               "received it"});
  // The points stay what the host received: the tree only says where each
  // group's origin lies.
  ASSERT_EQ(scene.points.size(), plain.points.size());
  for (size_t i = 0; i < scene.points.size(); ++i)
    ExpectNear(scene.points[i], plain.points[i], "point " + std::to_string(i), 0.0f);
  // One untied group costs nothing else: guns and poses do not depend on the groups.
  EXPECT_EQ(scene.guns.size(), 4u);
  EXPECT_EQ(scene.poses.size(), 5u);
}

TEST(SubmodelTreeLeftOut, AFileTheToolsRefuseKeepsEveryGroupAtTheTop) {
  JointedOptions o;
  o.cutChunk = true;
  Bytes model = fixtures::JointedModel(o);
  // The bad chunk is put behind an otherwise whole model, so the size of the model without it is
  // the position that the warning must name.
  const size_t junkAt = fixtures::JointedModel().size();
  // The two readers differ in strictness. The plug-in accepts the file, so there is a scene to
  // keep; the tools' reader refuses it, and the scene must then go without a tree.
  ASSERT_EQ(ImportBytes(model).result, 1) << "the plug-in imports it";
  std::vector<std::string> warnings;
  Scene scene = fixtures::TreeSceneOf(model, &warnings);
  EXPECT_EQ(warnings, std::vector<std::string>{"the model file's submodels, guns and animation states are left out "
                                               "(the JUNK chunk at byte " +
                                               std::to_string(junkAt) +
                                               " runs past the end of the file (100 bytes, 4 there)); every group "
                                               "stays at the top level, placed as the host received it"});
  EXPECT_TRUE(scene.submodels.empty());
  EXPECT_TRUE(scene.guns.empty());
  EXPECT_TRUE(scene.poses.empty());
  // Groups come from what the host received and not from the refused file, so their four nodes are
  // still there.
  ASSERT_EQ(scene.nodes.size(), 4u);
  for (const SceneNode& node : scene.nodes) EXPECT_EQ(node.submodel, -1) << node.name;
}

TEST(SubmodelTreeLeftOut, GroupsOfAnotherFileAreNotTied) {
  JointedOptions o;
  o.untiedGroup = true;
  // The scene has four groups, while the file passed in next has five. The tie is all or nothing:
  // the first four would agree, yet none of them is tied, since the groups may not correspond.
  Scene scene = fixtures::SceneOf(fixtures::JointedModel());
  std::vector<std::string> warnings = PlaceSubmodels(scene, fixtures::JointedPof(o));
  EXPECT_EQ(warnings, std::vector<std::string>{"the groups the host received are not those of the model file's "
                                               "bytecode; every group stays at the top level, placed as the host "
                                               "received it"});
  for (const SceneNode& node : scene.nodes) EXPECT_EQ(node.submodel, -1) << node.name;
  EXPECT_EQ(scene.submodels.size(), 4u) << "the tree itself is the file's";
}

// ---- The tools' walk finds the groups the plug-in opens ----

struct GroupsCase {
  const char* name;
  // A function, not finished bytes, so the code is built when its test runs.
  Bytes (*code)();
  std::vector<uint32_t> positions;  // of the groups' instructions
};
void PrintTo(const GroupsCase& c, std::ostream* os) { *os << c.name; }

Bytes SquaresThenEnd() {
  // The square takes 8 + 4 * 12 bytes for its points and 30 + 4 * 2 + 2 for its polygon, so the
  // next group begins at 96. That group is 8 bytes without points and the loose point takes 4 +
  // 12, which puts the third at 96 + 8 + 16 = 120.
  BytecodeBuilder code;
  code.SubmodelPoints(fixtures::FrontSquare(kOne)).FlatPolygon(0x7FFF, {0, 1, 2, 3});
  code.SubmodelPoints({}).Points({{0, 0, 0}});
  code.SubmodelPoints({{kOne, 0, 0}});
  return code.End().code;
}
Bytes EndInsideThenGroup() {
  BytecodeBuilder code;
  // The end instruction takes 2 bytes and the opaque one 20, so the group begins at 22. It is
  // found only if the walk goes on past an end that is not the last.
  code.End().Opaque(6, 20).SubmodelPoints({{0, 0, 0}, {kOne, 0, 0}});
  return code.End().code;
}
Bytes NegativeCount() {
  BytecodeBuilder code;
  // An instruction of kind 7, the one that opens a group, with a count of 0xFFFF, read as -1. It
  // must count as a group of no points and take just its 8 bytes, or the next group would not be
  // found at 8.
  code.Raw({7, 0, 0xFF, 0xFF, 0, 0, 0, 0}).SubmodelPoints({{0, 0, 0}});
  return code.End().code;
}
Bytes UnknownOpcodeEndsTheWalk() {
  BytecodeBuilder code;
  // The length of an unknown instruction cannot be told, so the walk has nowhere to go on from and
  // the group behind it stays unfound.
  code.SubmodelPoints({{0, 0, 0}}).Opaque(9, 2).SubmodelPoints({{kOne, 0, 0}});
  return code.End().code;
}
Bytes CountPastTheEnd() {
  BytecodeBuilder code;
  // The count of 5 asks for 5 * 12 = 60 bytes of points, but only the 4 written below follow. The
  // instruction opens no group, and the group before it remains.
  code.SubmodelPoints({{0, 0, 0}}).Raw({7, 0, 5, 0, 0, 0, 0, 0});
  PutI32(code.code, 0);
  return code.code;
}
Bytes NoFinalEnd() {
  BytecodeBuilder code;
  // The last byte is half an instruction code, since a code takes two; the walk must stop there
  // without losing the group at 32.
  code.Opaque(4, 32).SubmodelPoints({{0, 0, 0}}).Raw({1});
  return code.code;
}

class GroupsOfBytecodeWalk : public testing::TestWithParam<GroupsCase> {};

TEST_P(GroupsOfBytecodeWalk, AreTheGroupsThePluginOpens) {
  Bytes code = GetParam().code();
  Bytes file = PofBuilder(8).Header(0).Bytecode(code).file;
  PofFile model;
  // Only the bytecode is filled in. The table of submodels stays empty, which is why the last
  // check expects -1 for every group.
  model.bytecode = code;
  std::vector<PofGroup> groups = GroupsOfBytecode(model);
  std::vector<uint32_t> positions;
  for (const PofGroup& g : groups) positions.push_back(g.position);
  EXPECT_EQ(positions, GetParam().positions);

  ImportOutcome outcome = ImportBytes(file);
  ASSERT_EQ(outcome.result, 1);
  const Delivery* records = FindDelivery(outcome, kGroupsMessage);
  const Delivery* vertices = FindDelivery(outcome, kVerticesMessage);
  ASSERT_TRUE(records && vertices);
  // Fatal, as the tally below uses the host's group numbers to index a list of this size.
  ASSERT_EQ(static_cast<size_t>(records->count), groups.size());
  std::vector<int32_t> points(groups.size(), 0), received(groups.size(), 0);
  for (size_t k = 0; k < groups.size(); ++k) points[k] = groups[k].points;
  for (int32_t i = 0; i < vertices->count; ++i) {
    // Group numbers start at 1 in the host's records, and vertices outside groups have a lower
    // number and are not counted. For SquaresThenEnd the tally is 4, 0, 1, with the loose vertex
    // left out.
    int32_t g = RecordAt<VertexRecord>(*vertices, i).groupNumber;
    if (g >= 1) ++received[static_cast<size_t>(g - 1)];
  }
  EXPECT_EQ(points, received) << "the vertices of each group";
  for (const PofGroup& g : groups) EXPECT_EQ(g.submodel, -1) << "no submodel in the table";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupsOfBytecodeWalk,
    testing::Values(GroupsCase{"squares_one_without_points", &SquaresThenEnd, {0, 96, 120}},
                    GroupsCase{"an_end_inside_is_stepped_over", &EndInsideThenGroup, {22}},
                    GroupsCase{"a_negative_count_is_a_group_of_none", &NegativeCount, {0, 8}},
                    GroupsCase{"an_unknown_opcode_ends_the_walk", &UnknownOpcodeEndsTheWalk, {0}},
                    GroupsCase{"a_count_past_the_end_is_no_group", &CountPastTheEnd, {0}},
                    GroupsCase{"without_final_end", &NoFinalEnd, {32}}),
    [](const testing::TestParamInfo<GroupsCase>& info) { return std::string(info.param.name); });

TEST(GroupsOfBytecodeSearch, TakesTheFirstSubmodelWhoseCodeStartsThere) {
  PofFile model = fixtures::JointedPof();
  // Submodel 2's code is said to start where submodel 3's does: the
  // plug-in's search, in number order, finds 2 for both.
  model.submodels[2].codeOffset = model.submodels[3].codeOffset;
  std::vector<PofGroup> groups = GroupsOfBytecode(model);
  std::vector<int32_t> submodels;
  for (const PofGroup& g : groups) submodels.push_back(g.submodel);
  // Untouched, the model ties its groups to 0, 3, 1, 2. Now the second group matches both 2 and 3
  // and takes the lower number, while the fourth, which was submodel 2's own, matches nothing and
  // gets -1. Submodel 3 is left without a group.
  EXPECT_EQ(submodels, (std::vector<int32_t>{0, 2, 1, -1}));
}

}  // namespace
