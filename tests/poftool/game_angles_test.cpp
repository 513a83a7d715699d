// The game's angle triples as rotations in the output axes: checked
// against the game's own matrix (its rows the submodel's right, up and
// forward axes in the parent's frame, in the game's axes), and at the
// quarter turns whose meaning the game's models show.
#include <gtest/gtest.h>

#include <cmath>

#include "poftool/scene/game_angles.h"

namespace {

struct V {
  double x, y, z;
};

// The rotation of a quaternion applied to v.
V Rotate(const Quaternion& q, V v) {
  // v + 2w (u x v) + 2 u x (u x v), u the vector part.
  V u = {q.x, q.y, q.z};
  V t = {2 * (u.y * v.z - u.z * v.y), 2 * (u.z * v.x - u.x * v.z), 2 * (u.x * v.y - u.y * v.x)};
  return V{v.x + q.w * t.x + (u.y * t.z - u.z * t.y), v.y + q.w * t.y + (u.z * t.x - u.x * t.z),
           v.z + q.w * t.z + (u.x * t.y - u.y * t.x)};
}

// The game's matrix of the angles, as rows (right, up, forward) in its own
// axes, and a submodel's point carried into its parent's frame by it.
V GameParentPoint(const GameAngles& a, V p) {
  double sp = std::sin(RadiansOfGameAngle(a.pitch)), cp = std::cos(RadiansOfGameAngle(a.pitch));
  double sb = std::sin(RadiansOfGameAngle(a.bank)), cb = std::cos(RadiansOfGameAngle(a.bank));
  double sh = std::sin(RadiansOfGameAngle(a.heading)), ch = std::cos(RadiansOfGameAngle(a.heading));
  V right = {cb * ch + sp * sb * sh, sb * cp, sp * sb * ch - cb * sh};
  V up = {sp * cb * sh - sb * ch, cb * cp, sb * sh + sp * cb * ch};
  V forward = {sh * cp, -sp, ch * cp};
  return V{p.x * right.x + p.y * up.x + p.z * forward.x, p.x * right.y + p.y * up.y + p.z * forward.y,
           p.x * right.z + p.y * up.z + p.z * forward.z};
}

V Mirrored(V v) { return V{-v.x, v.y, v.z}; }

void ExpectNear(V a, V b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-12) << what;
  EXPECT_NEAR(a.y, b.y, 1e-12) << what;
  EXPECT_NEAR(a.z, b.z, 1e-12) << what;
}

struct AnglesCase {
  const char* name;
  GameAngles angles;  // pitch, bank, heading
};
void PrintTo(const AnglesCase& c, std::ostream* os) { *os << c.name; }

class GameAnglesAsQuaternions : public testing::TestWithParam<AnglesCase> {};

TEST_P(GameAnglesAsQuaternions, TurnPointsAsTheGamesMatrixDoesInTheOutputAxes) {
  Quaternion q = QuaternionFromGameAngles(GetParam().angles);
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-12);
  EXPECT_GE(q.w, 0.0);
  for (V p : {V{1, 0, 0}, V{0, 1, 0}, V{0, 0, 1}, V{0.3, -2.0, 1.7}}) {
    // The game's point in the parent's frame, then mirrored into the
    // output axes; against the mirrored point turned by the quaternion.
    ExpectNear(Rotate(q, Mirrored(p)), Mirrored(GameParentPoint(GetParam().angles, p)), GetParam().name);
  }
}

GameAngles Angles(int16_t pitch, int16_t bank, int16_t heading) {
  GameAngles a;
  a.pitch = pitch;
  a.bank = bank;
  a.heading = heading;
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameAnglesAsQuaternions,
    testing::Values(AnglesCase{"none", Angles(0, 0, 0)}, AnglesCase{"pitch", Angles(0x1000, 0, 0)},
                    AnglesCase{"bank", Angles(0, 0x0C00, 0)}, AnglesCase{"heading", Angles(0, 0, 0x2000)},
                    AnglesCase{"all_three", Angles(0x0E38, -0x05B0, 0x1C71)},
                    AnglesCase{"negative_and_large", Angles(-0x3000, 0x7000, -0x7FFF)},
                    AnglesCase{"half_turn", Angles(-0x8000, 0, 0)}),
    [](const testing::TestParamInfo<AnglesCase>& info) { return std::string(info.param.name); });

// Quarter turns, in the output axes (the game's right is -X there).
struct QuarterCase {
  const char* name;
  GameAngles angles;
  V from, to;
};
void PrintTo(const QuarterCase& c, std::ostream* os) { *os << c.name; }

class GameQuarterTurns : public testing::TestWithParam<QuarterCase> {};

TEST_P(GameQuarterTurns, MoveTheAxesAsTheGameShowsThem) {
  ExpectNear(Rotate(QuaternionFromGameAngles(GetParam().angles), GetParam().from), GetParam().to, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameQuarterTurns,
    testing::Values(QuarterCase{"pitch_tips_the_nose_down", Angles(0x4000, 0, 0), {0, 0, 1}, {0, -1, 0}},
                    QuarterCase{"heading_turns_the_nose_to_the_right", Angles(0, 0, 0x4000), {0, 0, 1}, {-1, 0, 0}},
                    QuarterCase{"bank_lifts_the_right_side", Angles(0, 0x4000, 0), {-1, 0, 0}, {0, 1, 0}},
                    QuarterCase{"heading_after_pitch", Angles(0x4000, 0, 0x4000), {0, 1, 0}, {-1, 0, 0}}),
    [](const testing::TestParamInfo<QuarterCase>& info) { return std::string(info.param.name); });

}  // namespace
