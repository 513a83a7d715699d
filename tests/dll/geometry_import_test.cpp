// The geometry of a whole import, as the host window receives it through
// the exports: record bytes compared with bytes written out here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dll/plugin/exports.h"
#include "testing/invariants.h"
#include "testing/test_support.h"

namespace {

typedef BytecodeBuilder::Point P;
typedef BytecodeBuilder::Corner C;

const int32_t kOne = kFixedOne;

// float32 bit patterns.
const uint32_t k50 = 0x42480000;
// Coordinates arrive multiplied by 50: kOne becomes 50.0f and 2 * kOne becomes 100.0f.
const uint32_t k100 = 0x42C80000;
const uint32_t kMinus50 = 0xC2480000;

// Writes each value as one 32-bit word, so floats are compared by bit pattern and even a last-bit
// difference shows.
Bytes Words(std::initializer_list<uint32_t> words) {
  Bytes b;
  for (uint32_t w : words) PutI32(b, static_cast<int32_t>(w));
  return b;
}

// Each group record is 104 bytes: the name, then zeros to the end. A name must not be longer than
// that, since the unsigned subtraction would wrap.
Bytes GroupBytes(std::initializer_list<const char*> names) {
  Bytes b;
  for (const char* name : names) {
    std::string text(name);
    PutText(b, text);
    b.insert(b.end(), 104 - text.size(), 0);
  }
  return b;
}

Bytes Received(const ImportOutcome& outcome, uint32_t message) {
  // A list that was never delivered yields the single byte 0xEE, so it cannot pass for a list that
  // was delivered empty.
  const Delivery* d = FindDelivery(outcome, message);
  return d ? Bytes(d->bytes.begin(), d->bytes.end()) : Bytes{0xEE};
}

// Two submodels (the second stacked on the first), a free point, a flat
// triangle and a textured quad whose texture has no image file (a
// placeholder at texture list position 0).
Bytes TwoSubmodelModel(int32_t version) {
  BytecodeBuilder code;
  code.SubmodelPoints({{0, 0, 0}, {kOne, 0, 0}, {0, kOne, 0}});
  // The top five-bit field of 0x7C00 is 31, and 31 * 8 = 248 arrives as 0xF8 in the lowest byte of
  // the face colour.
  code.FlatPolygon(0x7C00, {0, 1, 2});
  code.Opaque(4, 32);
  // Taken just before the second submodel's points are added, since this position is what its
  // Submodel record points to; anything inserted later must not come between.
  int32_t top = code.Position();
  code.SubmodelPoints({{0, 0, -kOne}});
  code.Points({{-kOne, 0, 0}});
  // Point numbers run on through the whole model: 0 to 2 are the first submodel's, 3 is the
  // second's and 4 is the free point. The quad 0, 2, 3, 4 arrives as a fan of two faces, 0 2 3 and
  // 0 3 4.
  code.TexturedPolygon(0, {0, 2, 3, 4}, {{0, 0}, {kOne / 2, 0}, {kOne / 2, kOne / 2}, {0, kOne / 2}});
  code.End();
  return PofBuilder(version)
      .Header(2)
      .Submodel(0, -1, kOne, 0, 0, 0)
      .Submodel(1, 0, 0, 2 * kOne, 0, top)
      .Textures({"geomtex"})
      .Bytecode(code.code)
      .file;
}

class GeometryImport : public testing::TestWithParam<int32_t> {};

// Offsets add up from parent to child: the first submodel lies at (50, 0, 0), the second adds (0,
// 100, 0), and so its point (0, 0, -50) lands at (50, 100, -50). A texture coordinate of kOne / 2
// arrives as 32, half the 64 pixels of the placeholder. Faces 1 and 2 carry the texture, so only
// they have coordinate records.
TEST_P(GeometryImport, HostReceivesTheseRecordBytes) {
  TempDir images;  // no image files: the texture is a placeholder
  // Run from the empty directory, so that an image lying where the tests were started cannot
  // replace the placeholder.
  CurrentDirScope cd(images.Path());
  ImportOutcome outcome = ImportBytes(TwoSubmodelModel(GetParam()));
  ASSERT_EQ(outcome.result, 1);
  EXPECT_EQ(CheckImportInvariants(outcome), "");

  // x, y, z, groupNumber, reserved1, reserved2
  EXPECT_EQ(Received(outcome, kVerticesMessage), Words({
                                                     k50, 0, 0, 1, 0, 0,              //
                                                     k100, 0, 0, 1, 0, 0,             //
                                                     k50, k50, 0, 1, 0, 0,            //
                                                     k50, k100, kMinus50, 2, 0, 0,    // offset (50, 100, 0)
                                                     kMinus50, 0, 0, 0, 0, 0,         // no group, no offset
                                                 }));
  // vertexA, vertexB, vertexC, flags, color
  EXPECT_EQ(Received(outcome, kFacesMessage), Words({
                                                  0, 1, 2, 0x3085, 0x0000F8,  //
                                                  0, 2, 3, 0x3085, 0xC8C8C8,  //
                                                  0, 3, 4, 0x3085, 0xC8C8C8,  //
                                              }));
  // Groups are counted from 1, because group number 0 in a vertex record means that it belongs to
  // none.
  EXPECT_EQ(Received(outcome, kGroupsMessage), GroupBytes({"group 1", "group 2"}));
  // animated, listIndex, faceIndex, uA, vA, uB, vB, uC, vC
  EXPECT_EQ(Received(outcome, kTexCoordsMessage), Words({
                                                      0, 0, 1, 0, 0, 32, 0, 32, 32,  //
                                                      0, 0, 2, 0, 0, 32, 32, 0, 32,  //
                                                  }));
}

INSTANTIATE_TEST_SUITE_P(Versions, GeometryImport, testing::Values(6, 7, 8));

TEST(GeometryImport, GroupNumbersStartAgainInTheNextImport) {
  TempDir images;
  CurrentDirScope cd(images.Path());
  ImportOutcome first = ImportBytes(TwoSubmodelModel(8));
  ImportOutcome second = ImportBytes(TwoSubmodelModel(8));
  ASSERT_EQ(second.result, 1);
  // A count carried over from the first import would change these names and the group numbers in
  // the vertices.
  EXPECT_EQ(Received(second, kGroupsMessage), GroupBytes({"group 1", "group 2"}));
  EXPECT_EQ(Received(second, kVerticesMessage), Received(first, kVerticesMessage));
}

TEST(GeometryImport, CutBytecodeDeliversTheWholeInstructionsBeforeTheCut) {
  BytecodeBuilder code;
  code.Points({{kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}});
  code.FlatPolygon(0x001F, {0, 1, 2});
  code.FlatPolygon(0x7FFF, {2, 1, 0});
  // The second polygon is the last instruction, so dropping three bytes leaves it incomplete while
  // the points and the first polygon stay whole.
  Bytes cut(code.code.begin(), code.code.end() - 3);  // inside the second polygon, no End
  TempDir images;
  CurrentDirScope cd(images.Path());
  ImportOutcome outcome = ImportBytes(PofBuilder(8).Header(0).Bytecode(cut).file);
  ASSERT_EQ(outcome.result, 1);
  EXPECT_EQ(CheckImportInvariants(outcome), "");
  EXPECT_EQ(Received(outcome, kVerticesMessage), Words({k50, 0, 0, 0, 0, 0,  //
                                                        0, k50, 0, 0, 0, 0,  //
                                                        0, 0, k50, 0, 0, 0}));
  // Only the first polygon arrives. Its 0x001F fills the lowest five-bit field, which ends up in
  // the third byte of the colour.
  EXPECT_EQ(Received(outcome, kFacesMessage), Words({0, 1, 2, 0x3085, 0xF80000}));
  // Empty lists are still delivered; a missing one would read as 0xEE and fail here.
  EXPECT_EQ(Received(outcome, kGroupsMessage), Bytes{});
  EXPECT_EQ(Received(outcome, kTexCoordsMessage), Bytes{});
}

TEST(GeometryImport, FlatOnlyModelDeliversAnEmptyTexCoordList) {
  BytecodeBuilder code;
  code.Points({{0, 0, 0}, {kOne, 0, 0}, {0, kOne, 0}}).FlatPolygon(0x03E0, {0, 1, 2}).End();
  TempDir images;
  CurrentDirScope cd(images.Path());
  // The model names a texture that no polygon uses, and that alone must not create coordinate
  // records.
  ImportOutcome outcome = ImportBytes(PofBuilder(8).Header(0).Textures({"unused"}).Bytecode(code.code).file);
  ASSERT_EQ(outcome.result, 1);
  const Delivery* texCoords = FindDelivery(outcome, kTexCoordsMessage);
  ASSERT_NE(texCoords, nullptr);
  EXPECT_EQ(texCoords->count, 0);
  EXPECT_EQ(Received(outcome, kFacesMessage), Words({0, 1, 2, 0x3085, 0x00F800}));
}

}  // namespace
