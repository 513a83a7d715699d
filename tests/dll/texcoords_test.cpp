/*
 * Checks the conversion of 16.16 texture positions to texels, first by itself and then through the
 * triangle records built from it. The parameterised cases pin the rounding, and the fixture's
 * tests then call AddTexCoordTriangle, which turns a texture number into a list index through the
 * slots that AddTexture filled. Slots and lists are shared state, so the fixture resets them
 * before each test.
 */
#include <gtest/gtest.h>

#include "dll/pof/texcoords.h"
#include "dll/records/records.h"
#include "dll/texture/texture_slots.h"
#include "testing/test_support.h"

namespace {

struct TexelCase {
  int32_t fixed;
  int32_t texel;
};

class Texel : public testing::TestWithParam<TexelCase> {};

TEST_P(Texel, FractionTimes64RoundedHalvesUp) {
  // Both start at -1, which no case expects, so an output left unwritten fails.
  int32_t u = -1, v = -1;
  FixedToTexel(TexCorner{GetParam().fixed, GetParam().fixed}, &u, &v);
  EXPECT_EQ(u, GetParam().texel);
  EXPECT_EQ(v, GetParam().texel);
}

// Only the low 16 bits count: -16384 has the fraction 0.75, giving 48. 65024 gives 63.5 and rounds
// up to 64, which is not wrapped to 0.
INSTANTIATE_TEST_SUITE_P(Values, Texel,
                         testing::Values(TexelCase{0, 0}, TexelCase{32768, 32}, TexelCase{65536, 0},
                                         TexelCase{98304, 32}, TexelCase{65024, 64}, TexelCase{65023, 63},
                                         TexelCase{511, 0}, TexelCase{512, 1}, TexelCase{-16384, 48},
                                         TexelCase{INT32_MIN, 0}, TexelCase{-1, 64}));

TEST(Texel, UAndVAreConvertedSeparately) {
  int32_t u, v;
  FixedToTexel(TexCorner{32768, 512}, &u, &v);
  EXPECT_EQ(u, 32);
  EXPECT_EQ(v, 1);
}

// Slots as a load leaves them: texture 0 still, texture 1 animated.
class TexCoordTriangle : public testing::Test {
 protected:
  void SetUp() override {
    TempDir dir;
    CurrentDirScope cd(dir.Path());
    ResetSlots();
    // The directory is empty, so both names become still placeholders, at list indexes 0 and 1.
    AddTexture("still");
    AddTexture("other");
  }
  ImportListsScope lists_;
};

TEST_F(TexCoordTriangle, AppendsOneRecordWithTheSlotAndTexels) {
  AddTexCoordTriangle(7, 1, TexCorner{0, 32768}, TexCorner{65024, 512}, TexCorner{-16384, 65536});
  ASSERT_EQ(TexCoordList().GetCount(), 1);
  const TexCoordRecord* r = static_cast<const TexCoordRecord*>(TexCoordList().GetItem(0));
  EXPECT_EQ(r->animated, 0);
  EXPECT_EQ(r->listIndex, 1);
  EXPECT_EQ(r->faceIndex, 7);
  EXPECT_EQ(r->uA, 0);
  EXPECT_EQ(r->vA, 32);
  EXPECT_EQ(r->uB, 64);
  EXPECT_EQ(r->vB, 1);
  EXPECT_EQ(r->uC, 48);
  EXPECT_EQ(r->vC, 0);
}

TEST_F(TexCoordTriangle, TextureNumberWithoutSlotAppendsNothing) {
  // Slots 0 and 1 exist, so 2 is the first number past the end.
  AddTexCoordTriangle(0, 2, TexCorner{}, TexCorner{}, TexCorner{});
  AddTexCoordTriangle(0, -1, TexCorner{}, TexCorner{}, TexCorner{});
  EXPECT_EQ(TexCoordList().GetCount(), 0);
}

}  // namespace
