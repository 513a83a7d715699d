/*
 * Runs InterpretBytecode over hand-built instruction streams and compares the vertices, faces,
 * groups, texture coordinates and log lines it produces with expected values. A test builds a
 * stream with BytecodeBuilder or from raw bytes; Interpret puts it into a PofModel, prepares lists
 * and texture slots, runs the interpreter once and copies the results into an Outcome. Records are
 * compared as text: Describe formats the real ones, and helpers such as Vertex and Face build the
 * expected text. The lists, the slots and the current directory are process-wide, so they are set
 * up before a run and the results are copied out before the scopes end. The out-of-memory tests do
 * this set-up by hand, because the refusal must be armed after the bytecode buffer has been
 * allocated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dll/common/memory.h"
#include "dll/pof/bytecode.h"
#include "dll/pof/pof_model.h"
#include "dll/records/records.h"
#include "dll/texture/texture_slots.h"
#include "testing/test_support.h"

namespace {

typedef BytecodeBuilder::Point P;
typedef BytecodeBuilder::Corner C;

const int32_t kOne = kFixedOne;

// Nine significant digits tell any two float32 values apart, so comparing the text is as strict as
// comparing the values, and it also separates -0 from 0. The reserved fields are part of the text,
// so a stray value there fails the comparison too.
std::string Describe(const VertexRecord& v) {
  char s[160];
  std::snprintf(s, sizeof s, "(%.9g, %.9g, %.9g) group %d reserved %d %d", v.x, v.y, v.z, v.groupNumber,
                v.reserved1, v.reserved2);
  return s;
}
std::string Describe(const FaceRecord& f) {
  char s[120];
  std::snprintf(s, sizeof s, "(%d, %d, %d) flags 0x%X color 0x%06X", f.vertexA, f.vertexB, f.vertexC, f.flags,
                static_cast<unsigned>(f.color));
  return s;
}
// The text ties a record to its face through faceIndex and to its texture through
// animated/listIndex, so right corners attached to the wrong face still fail.
std::string Describe(const TexCoordRecord& t) {
  char s[160];
  std::snprintf(s, sizeof s, "face %d texture %d/%d (%d,%d) (%d,%d) (%d,%d)", t.faceIndex, t.animated, t.listIndex,
                t.uA, t.vA, t.uB, t.vB, t.uC, t.vC);
  return s;
}
// Takes the whole fixed-width name field instead of stopping at the first NUL, so leftover bytes
// behind the name make the comparison fail.
std::string Describe(const GroupRecord& g) { return std::string(g.name, sizeof g.name); }

// Narrows to float32 as the record stores it, then uses the same Describe as the real records. The
// reserved fields stay 0 from the empty initialiser, so each use of this helper also checks that
// the interpreter leaves them 0.
std::string Vertex(double x, double y, double z, int32_t group) {
  VertexRecord v = {};
  v.x = static_cast<float>(x);
  v.y = static_cast<float>(y);
  v.z = static_cast<float>(z);
  v.groupNumber = group;
  return Describe(v);
}
std::string Face(int32_t a, int32_t b, int32_t c, int32_t color) {
  // A positional initialiser, so it depends on the field order of FaceRecord. kFaceFlags is
  // expected on flat and textured faces alike.
  FaceRecord f = {a, b, c, kFaceFlags, color};
  return Describe(f);
}
std::string TexCoord(int32_t face, int32_t uA, int32_t vA, int32_t uB, int32_t vB, int32_t uC, int32_t vC) {
  // The two leading zeros are the texture fields, so this helper describes only records of the
  // texture at list position 0.
  TexCoordRecord t = {0, 0, face, uA, vA, uB, vB, uC, vC};
  return Describe(t);
}
std::string Group(int32_t number) {
  std::string name = "group " + std::to_string(number);
  // Pads with NULs to the full field width, because Describe keeps the whole field. The name must
  // fit the field, since the subtraction is unsigned.
  return name + std::string(sizeof(GroupRecord::name) - name.size(), '\0');
}

// Copies each item into a typed local, so the list's raw storage needs no particular alignment.
// Record must be the type the list really holds, because sizeof r bytes are read from each item.
// The strings stay valid after the list is gone.
template <typename Record>
std::vector<std::string> Records(const RecordList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    Record r;
    std::memcpy(&r, list.GetItem(i), sizeof r);
    out.push_back(Describe(r));
  }
  return out;
}

// The log of one run: two fixed lines, then three counts. Polygons are counted as instructions and
// not as triangles, so a flat polygon of 150 corners adds 1 to flat.
std::vector<std::string> Summary(int32_t points, int32_t flat, int32_t textured) {
  return {"Interpretate IDATA...\n", "...\n", "Number of points = " + std::to_string(points) + "\n",
          "Number of colored poly = " + std::to_string(flat) + "\n",
          "Number of textured poly = " + std::to_string(textured) + "\n"};
}

// What one run of the interpreter left behind.
struct Outcome {
  // Starts at a value other than the 1 that the tests expect, so an Outcome that was not filled
  // cannot pass for a finished run.
  int32_t result = -1;
  bool freed = false;
  std::vector<std::string> vertices, faces, groups, texCoords, log;
};

// The submodel part of a PofModel.
struct Table {
  // Independent of the number of entries, so a case can claim more submodels than it fills, or a
  // negative number.
  int32_t submodelCount = 0;
  std::vector<std::pair<int32_t, Submodel>> entries;
  // Interpret applies the entries in order, so a second call with the same number replaces the
  // first; ten_submodels_no_match_no_offset uses this to move entry 9 away from the instruction.
  // submodelCount is left as it is.
  Table& Entry(int32_t number, int8_t parent, int32_t ox, int32_t oy, int32_t oz, int32_t codeOffset) {
    entries.push_back({number, Submodel{codeOffset, {ox, oy, oz}, parent}});
    return *this;
  }
};

// Interprets `code` from its own buffer of exactly its size, with the
// current import's lists fresh and `textures` texture slots (placeholders,
// list positions 0, 1, ...).
Outcome Interpret(const Bytes& code, const Table& table = Table(), int textures = 1) {
  Outcome run;
  TempDir dir;
  CurrentDirScope cd(dir.Path());
  ImportListsScope lists;
  // The slots start empty so that texture t takes list position t.
  // TexturedFacesWithoutSlotHaveNoTexCoords needs slot 1 to be absent when one texture is asked
  // for.
  ResetSlots();
  for (int t = 0; t < textures; ++t) AddTexture(("slot" + std::to_string(t)).c_str());
  // Zeroing the model makes table entries that are not filled below read as offset 0 with parent
  // 0, which fall_back_behind_last relies on.
  PofModel model = {};
  model.submodelCount = table.submodelCount;
  for (const auto& e : table.entries) model.submodels[e.first] = e.second;
  // Allocated with AllocBytes because InterpretBytecode takes the buffer over and leaves the
  // pointer null; for that reason nothing is released here.
  model.bytecode = static_cast<uint8_t*>(AllocBytes(code.size()));
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!code.empty()) std::memcpy(model.bytecode, code.data(), code.size());
  model.bytecodeSize = static_cast<int32_t>(code.size());
  LogWindow log;
  run.result = InterpretBytecode(&model, log.Handle());
  run.freed = model.bytecode == nullptr;
  run.vertices = Records<VertexRecord>(VertexList());
  run.faces = Records<FaceRecord>(FaceList());
  run.groups = Records<GroupRecord>(GroupList());
  run.texCoords = Records<TexCoordRecord>(TexCoordList());
  run.log = log.Lines();
  return run;
}

// An instruction as the file holds it: the opcode, the count at +2 when
// the opcode has one, and every other byte 0xFF, so that a step that lands
// anywhere inside it reads opcode -1 and ends the run.
Bytes Filled(int16_t opcode, bool hasCount, int16_t count, size_t size) {
  // The size must cover the header of 2 bytes, or 4 with a count, since the loop only appends.
  // Filled(1, true, 1, 16) is a 4-byte header and 12 bytes of 0xFF: one point whose three fixed
  // coordinates are -1.
  Bytes b;
  PutI16(b, opcode);
  if (hasCount) PutI16(b, count);
  while (b.size() < size) b.push_back(0xFF);
  return b;
}

// One point that marks where the interpreter went on: (350, 350, 350).
Bytes MarkerPoints() { return BytecodeBuilder().Points({{7 * kOne, 7 * kOne, 7 * kOne}}).code; }
// Written in the format of Describe and has to change with it. The position is 7 * 50 = 350 on
// each axis, and the group is 0 because a Points instruction gives its points no group, even
// behind a SubmodelPoints.
const char* const kMarker = "(350, 350, 350) group 0 reserved 0 0";

TEST(FixedToModelUnits, IsTheFixedValueOver65536Times50) {
  EXPECT_EQ(FixedToModelUnits(0), 0.0);
  EXPECT_EQ(FixedToModelUnits(kOne), 50.0);
  EXPECT_EQ(FixedToModelUnits(-kOne), -50.0);
  EXPECT_EQ(FixedToModelUnits(1), 50.0 / 65536.0);
  EXPECT_EQ(FixedToModelUnits(INT32_MIN), -1638400.0);
  // In double precision: not yet rounded to float32.
  EXPECT_EQ(FixedToModelUnits(INT32_MAX), 107374182350.0 / 65536.0);
  // The exact value is about 1638399.9992. Float32 values are 0.125 apart there, so an early
  // rounding would give 1638400 and be caught here.
  EXPECT_NE(FixedToModelUnits(INT32_MAX), static_cast<double>(static_cast<float>(FixedToModelUnits(INT32_MAX))));
}

// ---- Fan order ----

enum PolygonKind { kFlat, kTextured };

struct FanCase {
  PolygonKind kind;
  int32_t corners;
};

// GoogleTest finds PrintTo through the argument's namespace, so it has to stay beside FanCase. It
// makes a failing parameter readable instead of a byte dump; the other PrintTo functions below
// work the same way.
void PrintTo(const FanCase& c, std::ostream* os) { *os << (c.kind == kFlat ? "flat " : "textured ") << c.corners; }

class Fan : public testing::TestWithParam<FanCase> {};

// u of corner k is k/64, v is (k+1)/64: texel k and k+1, repeating every 64.
C FanCorner(int32_t k) { return C{k * 1024, (k + 1) * 1024}; }
// Keeps point indices different from corner numbers, so storing k instead of the corner's point
// would fail: corner 2 is point 16.
int32_t FanPoint(int32_t k) { return 10 + 3 * k; }

TEST_P(Fan, TrianglesShareTheFirstCornerInFileOrder) {
  const FanCase& c = GetParam();
  std::vector<int32_t> points;
  std::vector<C> corners;
  for (int32_t k = 0; k < c.corners; ++k) {
    points.push_back(FanPoint(k));
    corners.push_back(FanCorner(k));
  }
  BytecodeBuilder code;
  code.FlatPolygon(0x7FFF, {0, 1, 2});  // face 0, so the fan's faces start at 1
  if (c.kind == kFlat)
    code.FlatPolygon(0x001F, points);
  else
    code.TexturedPolygon(0, points, corners);
  code.End();
  Outcome run = Interpret(code.code);

  std::vector<std::string> faces = {Face(0, 1, 2, 0xF8F8F8)};
  std::vector<std::string> texCoords;
  // A fan of n corners has n - 2 triangles. Five corners give (0,1,2), (0,2,3) and (0,3,4) in
  // corner numbers. The triangle ending at corner k is face k - 1, because the leading flat
  // polygon took face 0.
  for (int32_t k = 2; k < c.corners; ++k) {
    faces.push_back(Face(FanPoint(0), FanPoint(k - 1), FanPoint(k), c.kind == kFlat ? 0xF80000 : 0xC8C8C8));
    // Texels are the fixed value times 64 over 65536, wrapped at 64. Corner 64 has u = 65536, one
    // full repeat, and is expected as texel 0, so only the cases with more than 64 corners reach
    // the wrap of u.
    if (c.kind == kTextured)
      texCoords.push_back(TexCoord(k - 1, 0, 1, (k - 1) % 64, k % 64, k % 64, (k + 1) % 64));
  }
  EXPECT_EQ(run.faces, faces);
  EXPECT_EQ(run.texCoords, texCoords);
  EXPECT_EQ(run.log, Summary(0, c.kind == kFlat ? 2 : 1, c.kind == kTextured ? 1 : 0));
}

// 150 corners: beyond the 100 that fixed corner arrays would hold.
INSTANTIATE_TEST_SUITE_P(Corners, Fan,
                         testing::Values(FanCase{kFlat, 3}, FanCase{kFlat, 4}, FanCase{kFlat, 5}, FanCase{kFlat, 8},
                                         FanCase{kFlat, 150}, FanCase{kTextured, 3}, FanCase{kTextured, 4},
                                         FanCase{kTextured, 5}, FanCase{kTextured, 8}, FanCase{kTextured, 100},
                                         FanCase{kTextured, 101}, FanCase{kTextured, 150}));

TEST(Fan, FourTexturedCornersGiveTheTwoTrianglesOfTheQuad) {
  BytecodeBuilder code;
  code.TexturedPolygon(0, {4, 5, 6, 7}, {{0, 0}, {32768, 0}, {32768, 32768}, {0, 32768}}).End();
  Outcome run = Interpret(code.code);
  EXPECT_EQ(run.faces, (std::vector<std::string>{Face(4, 5, 6, 0xC8C8C8), Face(4, 6, 7, 0xC8C8C8)}));
  // 32768 is half of 65536 and so half of 64 texels, which is 32. Corner 0 opens both triangles,
  // so its (0,0) stands first in both records.
  EXPECT_EQ(run.texCoords,
            (std::vector<std::string>{TexCoord(0, 0, 0, 32, 0, 32, 32), TexCoord(1, 0, 0, 32, 32, 0, 32)}));
}

// Texture 1 lies just behind the single slot and -1 just before it, and both polygons still add
// their face. The one remaining record names face 2, which shows that faceIndex is a position in
// the face list and not a running number of records.
TEST(Fan, TexturedFacesWithoutSlotHaveNoTexCoords) {
  BytecodeBuilder code;
  code.TexturedPolygon(1, {0, 1, 2}, {{0, 0}, {0, 0}, {0, 0}});
  code.TexturedPolygon(-1, {0, 1, 2}, {{0, 0}, {0, 0}, {0, 0}});
  code.TexturedPolygon(0, {0, 1, 2}, {{0, 0}, {0, 0}, {0, 0}}).End();
  Outcome run = Interpret(code.code, Table(), 1);
  EXPECT_EQ(run.faces.size(), 3u);
  EXPECT_EQ(run.texCoords, (std::vector<std::string>{TexCoord(2, 0, 0, 0, 0, 0, 0)}));
}

TEST(Fan, TexCoordsNameTheSlotsListPosition) {
  BytecodeBuilder code;
  code.TexturedPolygon(2, {0, 1, 2}, {{0, 0}, {0, 0}, {0, 0}}).End();
  Outcome run = Interpret(code.code, Table(), 3);
  ASSERT_EQ(run.texCoords.size(), 1u);
  // Written out because the TexCoord helper assumes list position 0; texture 2 of three slots must
  // give 0/2.
  EXPECT_EQ(run.texCoords[0], "face 0 texture 0/2 (0,0) (0,0) (0,0)");
}

class FewCorners : public testing::TestWithParam<int32_t> {};

// A triangle needs three corners, so these polygons leave no records, yet the summary counts two
// flat and one textured. The marker arrives only if each of the three short instructions is
// stepped over by its right size.
TEST_P(FewCorners, YieldNoFaceButAreCounted) {
  std::vector<int32_t> points;
  std::vector<C> corners;
  for (int32_t k = 0; k < GetParam(); ++k) {
    points.push_back(k);
    corners.push_back(C{kOne / 2, kOne / 2});
  }
  BytecodeBuilder code;
  code.FlatPolygon(0x7FFF, points).TexturedPolygon(0, points, corners).FlatPolygon(0x7FFF, points);
  code.Raw(MarkerPoints()).End();
  Outcome run = Interpret(code.code);
  EXPECT_TRUE(run.faces.empty());
  EXPECT_TRUE(run.texCoords.empty());
  EXPECT_EQ(run.vertices, std::vector<std::string>{kMarker});
  EXPECT_EQ(run.log, Summary(1, 2, 1));
}

INSTANTIATE_TEST_SUITE_P(Counts, FewCorners, testing::Values(0, 1, 2));

// ---- Instruction sizes ----

struct SizeCase {
  const char* name;
  int16_t opcode;
  bool hasCount;
  int16_t count;
  // Length of the whole instruction in bytes, from the opcode to the end of any padding.
  size_t size;
  size_t vertices;  // emitted by the instruction itself
  size_t groups;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class InstructionSize : public testing::TestWithParam<SizeCase> {};

TEST_P(InstructionSize, NextInstructionIsFoundBehindIt) {
  const SizeCase& c = GetParam();
  Bytes code = Filled(c.opcode, c.hasCount, c.count, c.size);
  PutBytes(code, MarkerPoints());
  PutI16(code, 0);
  Outcome run = Interpret(code);
  // An ASSERT, because back() below needs at least one vertex; the marker accounts for the added
  // 1.
  ASSERT_EQ(run.vertices.size(), c.vertices + 1);
  EXPECT_EQ(run.vertices.back(), kMarker);
  EXPECT_EQ(run.groups.size(), c.groups);
}

// For a count n, Points take 4 + 12n bytes and SubmodelPoints 8 + 12n. A flat polygon takes 30
// plus 2 for each corner index, with the number of indices rounded up to odd: 4 corners store 5,
// so 30 + 10 = 40. A textured polygon adds 12 for each corner: 30 + 10 + 48 = 88. Negative counts
// mean no elements, and a polygon then takes the bare 30 without the padding index that count 0
// has.
INSTANTIATE_TEST_SUITE_P(
    Opcodes, InstructionSize,
    testing::Values(SizeCase{"points_0", 1, true, 0, 4, 0, 0}, SizeCase{"points_1", 1, true, 1, 16, 1, 0},
                    SizeCase{"points_2", 1, true, 2, 28, 2, 0}, SizeCase{"points_negative", 1, true, -1, 4, 0, 0},
                    SizeCase{"flat_0", 2, true, 0, 32, 0, 0}, SizeCase{"flat_1", 2, true, 1, 32, 0, 0},
                    SizeCase{"flat_2", 2, true, 2, 36, 0, 0}, SizeCase{"flat_3", 2, true, 3, 36, 0, 0},
                    SizeCase{"flat_4", 2, true, 4, 40, 0, 0}, SizeCase{"flat_5", 2, true, 5, 40, 0, 0},
                    SizeCase{"flat_negative", 2, true, -4, 30, 0, 0},
                    SizeCase{"textured_0", 3, true, 0, 32, 0, 0}, SizeCase{"textured_1", 3, true, 1, 44, 0, 0},
                    SizeCase{"textured_2", 3, true, 2, 60, 0, 0}, SizeCase{"textured_3", 3, true, 3, 72, 0, 0},
                    SizeCase{"textured_4", 3, true, 4, 88, 0, 0}, SizeCase{"textured_5", 3, true, 5, 100, 0, 0},
                    SizeCase{"textured_negative", 3, true, -2, 30, 0, 0},
                    SizeCase{"opcode_4", 4, false, 0, 32, 0, 0}, SizeCase{"opcode_5", 5, false, 0, 36, 0, 0},
                    SizeCase{"opcode_6", 6, false, 0, 20, 0, 0},
                    SizeCase{"submodel_points_0", 7, true, 0, 8, 0, 1},
                    SizeCase{"submodel_points_2", 7, true, 2, 32, 2, 1},
                    SizeCase{"submodel_points_negative", 7, true, -3, 8, 0, 1},
                    SizeCase{"opcode_8", 8, false, 0, 4, 0, 0}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// ---- Flat colours ----

struct ColorCase {
  int32_t color15;
  int32_t color;
};

void PrintTo(const ColorCase& c, std::ostream* os) { *os << std::hex << "0x" << c.color15; }

class FlatColor : public testing::TestWithParam<ColorCase> {};

TEST_P(FlatColor, FiveBitChannelsScaledBy8RedLowest) {
  BytecodeBuilder code;
  code.FlatPolygon(GetParam().color15, {0, 1, 2}).End();
  Outcome run = Interpret(code.code);
  EXPECT_EQ(run.faces, std::vector<std::string>{Face(0, 1, 2, GetParam().color)});
}

// 0x1234 holds the channels 4, 17 and 20 from the top down. Times 8 they are 0x20, 0x88 and 0xA0,
// and the top one goes to the lowest byte: 0xA08820. Bit 15 is not part of the colour, so 0x8000
// gives black and 0xFFFF gives the same as 0x7FFF.
INSTANTIATE_TEST_SUITE_P(Colors, FlatColor,
                         testing::Values(ColorCase{0x7FFF, 0xF8F8F8}, ColorCase{0x7C00, 0x0000F8},
                                         ColorCase{0x03E0, 0x00F800}, ColorCase{0x001F, 0xF80000},
                                         ColorCase{0x8000, 0}, ColorCase{0xFFFF, 0xF8F8F8},
                                         ColorCase{0x1234, 0xA08820}, ColorCase{0, 0}));

// ---- Submodels ----

struct OffsetCase {
  const char* name;
  Table table;
  P point;
  float x, y, z;  // where the point lands
};

void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }

class SubmodelOffset : public testing::TestWithParam<OffsetCase> {};

// The SubmodelPoints instruction stands at byte 16, behind a Points
// instruction whose point gets no offset.
const int32_t kAt = 16;

// Parent chains that loop or leave the table still have to end: a cycle adds each entry once, and
// a parent of 10 or -7 stops the sum just as -1 does.
TEST_P(SubmodelOffset, PointsGetTheOffsetSumOfTheirChain) {
  const OffsetCase& c = GetParam();
  BytecodeBuilder code;
  code.Points({{kOne, kOne, kOne}});
  // A Points instruction with one point is 4 + 12 = 16 bytes. The tables name this position, so if
  // it moved, their matching entries would no longer match and the cases would test something
  // else.
  ASSERT_EQ(code.Position(), kAt);
  code.SubmodelPoints({c.point}).End();
  Outcome run = Interpret(code.code, c.table);
  VertexRecord expected = {c.x, c.y, c.z, 1, 0, 0};
  EXPECT_EQ(run.vertices, (std::vector<std::string>{Vertex(50, 50, 50, 0), Describe(expected)}));
  EXPECT_EQ(run.groups, std::vector<std::string>{Group(1)});
}

Table Chain(int32_t count, int32_t length) {
  // Submodel k has parent k - 1 and offset (1, 0, 0); the last one starts here.
  Table t;
  t.submodelCount = count;
  // Position 500 lies behind these short streams, so only the last entry can match. Ten links of
  // offset 1 add up to 10 * 50 = 500 on x. The count may be larger than the length, which leaves a
  // claim above what is filled.
  for (int32_t k = 0; k < length; ++k) t.Entry(k, static_cast<int8_t>(k - 1), kOne, 0, 0, k == length - 1 ? kAt : 500);
  return t;
}

Table Make(int32_t count) {
  Table t;
  t.submodelCount = count;
  return t;
}

// An entry matches when its codeOffset equals the byte position of the instruction, here 16, and
// its parents' offsets are added to its own. In two_level_chain, entry 1 gives x 50 and its parent
// 0 gives y 100. Without a match the entry numbered submodelCount is used: in
// fall_back_filled_entry that is entry 2, with 3 * 50 = 150. If that number lies outside the
// table, or the count is negative, the point gets no offset.
INSTANTIATE_TEST_SUITE_P(
    Tables, SubmodelOffset,
    testing::Values(
        OffsetCase{"own_offset", Make(1).Entry(0, -1, kOne, 0, 0, kAt), {0, 0, 0}, 50, 0, 0},
        OffsetCase{"two_level_chain",
                   Make(2).Entry(0, -1, 0, 2 * kOne, 0, 400).Entry(1, 0, kOne, 0, 0, kAt),
                   {0, 0, 0},
                   50,
                   100,
                   0},
        OffsetCase{"point_plus_offset", Make(1).Entry(0, -1, kOne, 0, 0, kAt), {kOne, 2 * kOne, -kOne}, 100, 100, -50},
        OffsetCase{"ten_level_chain", Chain(10, 10), {0, 0, 0}, 500, 0, 0},
        OffsetCase{"first_match_wins",
                   Make(2).Entry(0, -1, kOne, 0, 0, kAt).Entry(1, -1, 0, kOne, 0, kAt),
                   {0, 0, 0},
                   50,
                   0,
                   0},
        // No submodel begins here: entry 2, never filled (parent 0), so
        // submodel 0's offset.
        OffsetCase{"fall_back_behind_last",
                   Make(2).Entry(0, -1, 0, 0, kOne, 100).Entry(1, 0, kOne, 0, 0, 200),
                   {0, 0, 0},
                   0,
                   0,
                   50},
        OffsetCase{"fall_back_filled_entry",
                   Make(2).Entry(0, -1, 0, 0, kOne, 100).Entry(2, -1, 3 * kOne, 0, 0, 300),
                   {0, 0, 0},
                   150,
                   0,
                   0},
        OffsetCase{"no_submodels_falls_back_to_entry_0", Make(0).Entry(0, -1, 0, kOne, 0, 100), {0, 0, 0}, 0, 50, 0},
        // Hostile tables.
        OffsetCase{"ten_submodels_no_match_no_offset", Chain(10, 10).Entry(9, 8, kOne, 0, 0, 600), {0, 0, 0}, 0, 0,
                   0},
        OffsetCase{"count_above_table_match_in_table", Chain(200, 10), {0, 0, 0}, 500, 0, 0},
        OffsetCase{"count_above_table_no_match", Make(200).Entry(0, -1, kOne, 0, 0, 100), {0, 0, 0}, 0, 0, 0},
        OffsetCase{"negative_count_no_offset", Make(-1).Entry(0, -1, kOne, 0, 0, kAt), {0, 0, 0}, 0, 0, 0},
        OffsetCase{"cycle_counts_each_entry_once",
                   Make(2).Entry(0, 1, kOne, 0, 0, kAt).Entry(1, 0, 0, 2 * kOne, 0, 100),
                   {0, 0, 0},
                   50,
                   100,
                   0},
        OffsetCase{"own_parent", Make(1).Entry(0, 0, kOne, 0, 0, kAt), {0, 0, 0}, 50, 0, 0},
        OffsetCase{"parent_beyond_table",
                   Make(2).Entry(0, 10, 0, kOne, 0, 100).Entry(1, 0, kOne, 0, 0, kAt),
                   {0, 0, 0},
                   50,
                   50,
                   0},
        OffsetCase{"parent_below_minus_one", Make(1).Entry(0, -7, kOne, 0, 0, kAt), {0, 0, 0}, 50, 0, 0},
        // float32 roundings: the own offset is rounded, each chain sum is
        // rounded, and the point is added in double and rounded once.
        OffsetCase{"chain_sum_rounded_each_step",
                   Make(2).Entry(0, -1, 6724559, 0, 0, 100).Entry(1, 0, 12682530, 0, 0, kAt),
                   {0, 0, 0},
                   14806.4345703125f,
                   0,
                   0},
        OffsetCase{"point_added_in_double", Make(1).Entry(0, -1, 15897118, 0, 0, kAt), {16659563, 0, 0},
                   24838.775390625f, 0, 0}),
    [](const testing::TestParamInfo<OffsetCase>& info) { return std::string(info.param.name); });

// The default table gives no offset, so the positions show the grouping alone. The empty
// instruction takes number 1 and the next one 2; the Points between go back to group 0 without
// disturbing the numbering, so the last gets 3.
TEST(Groups, EverySubmodelPointsOpensTheNextGroupAlsoWithoutPoints) {
  BytecodeBuilder code;
  code.SubmodelPoints({}).SubmodelPoints({{0, 0, 0}, {kOne, 0, 0}}).Points({{0, kOne, 0}});
  code.SubmodelPoints({{0, 0, kOne}}).End();
  Outcome run = Interpret(code.code);
  EXPECT_EQ(run.groups, (std::vector<std::string>{Group(1), Group(2), Group(3)}));
  EXPECT_EQ(run.vertices, (std::vector<std::string>{Vertex(0, 0, 0, 2), Vertex(50, 0, 0, 2), Vertex(0, 50, 0, 0),
                                                    Vertex(0, 0, 50, 3)}));
  EXPECT_EQ(run.log, Summary(4, 0, 0));
}

// Both runs happen in one process, so a group counter that survived the first run would show up as
// group 3 in the second.
TEST(Groups, NumberingStartsAtOneInEveryRun) {
  BytecodeBuilder code;
  code.SubmodelPoints({{0, 0, 0}}).SubmodelPoints({}).End();
  Outcome first = Interpret(code.code);
  Outcome second = Interpret(code.code);
  EXPECT_EQ(first.groups, (std::vector<std::string>{Group(1), Group(2)}));
  EXPECT_EQ(second.groups, first.groups);
  EXPECT_EQ(second.vertices, std::vector<std::string>{Vertex(0, 0, 0, 1)});
}

// Numbers start at 1, so index 999 holds group 1000. The instructions are empty, which keeps the
// stream at 8 bytes for each group.
TEST(Groups, NamesCarryEveryDigitOfTheNumber) {
  BytecodeBuilder code;
  for (int i = 0; i < 1000; ++i) code.SubmodelPoints({});
  code.End();
  Outcome run = Interpret(code.code);
  ASSERT_EQ(run.groups.size(), 1000u);
  EXPECT_EQ(run.groups[999], Group(1000));
}

// ---- How the run ends ----

TEST(RunEnd, OneEndWordGivesNothingAndTheZeroSummary) {
  Outcome run = Interpret(BytecodeBuilder().End().code);
  EXPECT_EQ(run.result, 1);
  EXPECT_TRUE(run.freed);
  EXPECT_TRUE(run.vertices.empty() && run.faces.empty() && run.groups.empty() && run.texCoords.empty());
  EXPECT_EQ(run.log, Summary(0, 0, 0));
}

// Opcode 0 is a step of 2 bytes and not a stop. A run goes on until the bytes run out, an opcode
// is unknown or memory is refused.
TEST(RunEnd, EndInTheMiddleIsSteppedOver) {
  BytecodeBuilder code;
  code.End().Points({{kOne, 0, 0}}).End().End().FlatPolygon(0x7C00, {0, 0, 0}).End();
  Outcome run = Interpret(code.code);
  EXPECT_EQ(run.vertices, std::vector<std::string>{Vertex(50, 0, 0, 0)});
  EXPECT_EQ(run.faces, std::vector<std::string>{Face(0, 0, 0, 0xF8)});
  EXPECT_EQ(run.log, Summary(1, 1, 0));
}

class UnknownOpcode : public testing::TestWithParam<int16_t> {};

// Whole, valid instructions stand behind the unknown opcode; their absence from lists and counts
// shows that the interpreter does not look for a place to resume. The result is still 1, so it
// does not tell a cut run from a full one.
TEST_P(UnknownOpcode, EndsTheRunKeepingEarlierRecords) {
  BytecodeBuilder code;
  code.SubmodelPoints({{kOne, 0, 0}}).FlatPolygon(0x7C00, {0, 0, 0});
  code.TexturedPolygon(0, {0, 0, 0}, {{0, 0}, {0, 0}, {0, 0}});
  PutI16(code.code, GetParam());
  code.Points({{0, 0, 0}}).FlatPolygon(0x7C00, {0, 0, 0}).End();
  Outcome run = Interpret(code.code);
  EXPECT_EQ(run.result, 1);
  EXPECT_TRUE(run.freed);
  EXPECT_EQ(run.vertices, std::vector<std::string>{Vertex(50, 0, 0, 1)});
  EXPECT_EQ(run.groups, std::vector<std::string>{Group(1)});
  EXPECT_EQ(run.faces, (std::vector<std::string>{Face(0, 0, 0, 0xF8), Face(0, 0, 0, 0xC8C8C8)}));
  EXPECT_EQ(run.texCoords.size(), 1u);
  EXPECT_EQ(run.log, Summary(1, 1, 1));
}

// 9 is the first value above the known opcodes 0 to 8, and the negative values cover the other
// side of the range.
INSTANTIATE_TEST_SUITE_P(Opcodes, UnknownOpcode, testing::Values(9, 10, 255, 32767, -1, -32768));

// Points and SubmodelPoints share one count, 3 + 2 = 5. The flat polygons with 2 and 0 corners
// count although they give no face, while the Opaque instructions count nowhere. The lines are
// spelled out, so a mistake in the Summary helper would show here.
TEST(Summary, CountsPointsAndPolygonsWhateverTheirCorners) {
  BytecodeBuilder code;
  code.Points({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  code.SubmodelPoints({{0, 0, 0}, {0, 0, 0}});
  code.FlatPolygon(0, {0, 1}).FlatPolygon(0, {0, 1, 2, 3}).FlatPolygon(0, {});
  code.TexturedPolygon(0, {0, 1, 2}, {{0, 0}, {0, 0}, {0, 0}});
  code.Opaque(4, 32).Opaque(5, 36).Opaque(6, 20).Opaque(8, 4).End();
  Outcome run = Interpret(code.code);
  EXPECT_EQ(run.log, (std::vector<std::string>{"Interpretate IDATA...\n", "...\n", "Number of points = 5\n",
                                               "Number of colored poly = 3\n", "Number of textured poly = 1\n"}));
}

// ---- Damaged streams ----

// A stream with every kind of instruction, and what the lists hold after
// each of them.
struct Milestone {
  size_t end;  // byte position behind the instruction
  size_t vertices, faces, groups, texCoords;
  int32_t points, flat, textured;
};

struct Sample {
  Bytes code;
  // Ordered by end. The first one stands for the empty prefix, so a lookup finds a milestone for
  // any length.
  std::vector<Milestone> milestones;
};

Sample EveryInstruction() {
  Sample s;
  BytecodeBuilder b;
  Milestone m = {};
  // The arguments are what the instruction just appended adds; m keeps the running totals. The end
  // is read from the builder, so each append must be followed by its own mark before the next
  // append.
  auto mark = [&](size_t vertices, size_t faces, size_t groups, size_t texCoords, int32_t points, int32_t flat,
                  int32_t textured) {
    m.end = b.code.size();
    m.vertices += vertices;
    m.faces += faces;
    m.groups += groups;
    m.texCoords += texCoords;
    m.points += points;
    m.flat += flat;
    m.textured += textured;
    s.milestones.push_back(m);
  };
  mark(0, 0, 0, 0, 0, 0, 0);
  b.SubmodelPoints({{kOne, 0, 0}, {0, kOne, 0}, {0, 0, kOne}});
  mark(3, 0, 1, 0, 3, 0, 0);
  b.FlatPolygon(0x7C00, {0, 1, 2, 0});
  mark(0, 2, 0, 0, 0, 1, 0);
  b.End();
  mark(0, 0, 0, 0, 0, 0, 0);
  b.Opaque(4, 32);
  mark(0, 0, 0, 0, 0, 0, 0);
  b.Points({{-kOne, 0, 0}, {0, -kOne, 0}});
  mark(2, 0, 0, 0, 2, 0, 0);
  b.TexturedPolygon(0, {0, 1, 2, 3, 4}, {{0, 0}, {kOne / 2, 0}, {kOne / 2, kOne / 2}, {0, kOne / 2}, {9, 9}});
  // Five corners make three triangles, and each has a texture coordinate record because slot 0
  // exists.
  mark(0, 3, 0, 3, 0, 0, 1);
  b.Opaque(5, 36);
  mark(0, 0, 0, 0, 0, 0, 0);
  b.SubmodelPoints({});
  mark(0, 0, 1, 0, 0, 0, 0);
  b.Opaque(6, 20);
  mark(0, 0, 0, 0, 0, 0, 0);
  b.TexturedPolygon(0, {3, 4, 0, 1}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  mark(0, 2, 0, 2, 0, 0, 1);
  b.Opaque(8, 4);
  mark(0, 0, 0, 0, 0, 0, 0);
  b.FlatPolygon(0x03E0, {4, 3, 2});
  mark(0, 1, 0, 0, 0, 1, 0);
  b.End();
  mark(0, 0, 0, 0, 0, 0, 0);
  s.code = b.code;
  return s;
}

// Limits n to the size, so a count that is too large cannot form an iterator past the end.
template <typename T>
std::vector<T> Head(const std::vector<T>& v, size_t n) {
  return std::vector<T>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
}

TEST(Damaged, EveryPrefixKeepsTheRecordsOfItsWholeInstructions) {
  Sample s = EveryInstruction();
  Table table;
  table.submodelCount = 1;
  // Code offset 0 matches the first instruction and shifts its points by (50, 50, 0). The second
  // SubmodelPoints has no points to shift.
  table.Entry(0, -1, kOne, kOne, 0, 0);
  Outcome whole = Interpret(s.code, table);
  const Milestone& last = s.milestones.back();
  // The totals kept by hand must agree with a full run first, since the prefix checks below are
  // built on them.
  ASSERT_EQ(whole.vertices.size(), last.vertices);
  ASSERT_EQ(whole.faces.size(), last.faces);
  ASSERT_EQ(whole.groups.size(), last.groups);
  ASSERT_EQ(whole.texCoords.size(), last.texCoords);

  for (size_t length = 0; length <= s.code.size(); ++length) {
    SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
    // Finds the last instruction that fits whole. The first is 8 + 3 * 12 = 44 bytes and the
    // second 30 + 10 = 40, so prefixes of 44 to 83 bytes keep 3 vertices and 1 group but no face.
    Milestone m = s.milestones[0];
    for (const Milestone& candidate : s.milestones)
      if (candidate.end <= length) m = candidate;
    Outcome run = Interpret(Bytes(s.code.begin(), s.code.begin() + static_cast<std::ptrdiff_t>(length)), table);
    ASSERT_EQ(run.result, 1);
    ASSERT_TRUE(run.freed);
    ASSERT_EQ(run.vertices, Head(whole.vertices, m.vertices));
    ASSERT_EQ(run.faces, Head(whole.faces, m.faces));
    ASSERT_EQ(run.groups, Head(whole.groups, m.groups));
    ASSERT_EQ(run.texCoords, Head(whole.texCoords, m.texCoords));
    ASSERT_EQ(run.log, Summary(m.points, m.flat, m.textured));
  }
}

struct HostileCase {
  const char* name;
  Bytes code;
  size_t vertices, faces, groups;
  int32_t points, flat, textured;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) PutBytes(b, p);
  return b;
}

Bytes EndWord() { return BytecodeBuilder().End().code; }

Bytes Repeat(const Bytes& unit, int times) {
  Bytes b;
  for (int i = 0; i < times; ++i) PutBytes(b, unit);
  return b;
}

class Hostile : public testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, EndsCleanlyWithWhatWasWhole) {
  const HostileCase& c = GetParam();
  Outcome run = Interpret(c.code);
  EXPECT_EQ(run.result, 1);
  EXPECT_TRUE(run.freed);
  EXPECT_EQ(run.vertices.size(), c.vertices);
  EXPECT_EQ(run.faces.size(), c.faces);
  EXPECT_EQ(run.groups.size(), c.groups);
  EXPECT_EQ(run.log, Summary(c.points, c.flat, c.textured));
}

// An instruction takes effect only when all its bytes are there. points_count_past_end has room
// for one point but claims 30000, so none is stored; textured_corners_past_end needs 30 + 10 + 60
// = 100 bytes and has 92. A cut SubmodelPoints opens no group. A negative count is a whole
// instruction without elements, so such a polygon is still counted and the marker behind it is
// found.
INSTANTIATE_TEST_SUITE_P(
    Streams, Hostile,
    testing::Values(
        HostileCase{"empty_buffer", {}, 0, 0, 0, 0, 0, 0},
        HostileCase{"one_byte", {0x00}, 0, 0, 0, 0, 0, 0},
        HostileCase{"no_final_end", MarkerPoints(), 1, 0, 0, 1, 0, 0},
        HostileCase{"odd_byte_behind_last_instruction", Concat({MarkerPoints(), {0x00}}), 1, 0, 0, 1, 0, 0},
        HostileCase{"only_end_words", Repeat(EndWord(), 1000), 0, 0, 0, 0, 0, 0},
        HostileCase{"points_count_past_end", Concat({Filled(1, true, 30000, 16), EndWord()}), 0, 0, 0, 0, 0, 0},
        HostileCase{"points_negative_count", Concat({Filled(1, true, -1, 4), MarkerPoints(), EndWord()}), 1, 0, 0,
                    1, 0, 0},
        HostileCase{"points_most_negative_count",
                    Concat({Filled(1, true, -32768, 4), MarkerPoints(), EndWord()}), 1, 0, 0, 1, 0, 0},
        HostileCase{"submodel_points_negative_count",
                    Concat({Filled(7, true, -2, 8), MarkerPoints(), EndWord()}), 1, 0, 1, 1, 0, 0},
        HostileCase{"submodel_points_past_end", Concat({Filled(7, true, 3, 8 + 24), EndWord()}), 0, 0, 0, 0, 0, 0},
        HostileCase{"submodel_points_cut_in_header", {0x07, 0x00, 0x00, 0x00, 0x00}, 0, 0, 0, 0, 0, 0},
        HostileCase{"flat_negative_count", Concat({Filled(2, true, -1, 30), MarkerPoints(), EndWord()}), 1, 0, 0, 1,
                    1, 0},
        HostileCase{"flat_count_past_end", Concat({Filled(2, true, 32767, 40), EndWord()}), 0, 0, 0, 0, 0, 0},
        HostileCase{"flat_cut_before_colour", Filled(2, true, 3, 20), 0, 0, 0, 0, 0, 0},
        HostileCase{"textured_negative_count", Concat({Filled(3, true, -3, 30), MarkerPoints(), EndWord()}), 1, 0,
                    0, 1, 0, 1},
        HostileCase{"textured_corners_past_end", Concat({Filled(3, true, 5, 30 + 10 + 50), EndWord()}), 0, 0, 0, 0,
                    0, 0},
        HostileCase{"textured_count_past_end", Concat({Filled(3, true, 32767, 64), EndWord()}), 0, 0, 0, 0, 0, 0},
        HostileCase{"opcode_5_cut", Filled(5, false, 0, 20), 0, 0, 0, 0, 0, 0},
        HostileCase{"opcode_8_cut", {0x08, 0x00, 0x01}, 0, 0, 0, 0, 0, 0},
        HostileCase{"count_cut", {0x01, 0x00, 0x01}, 0, 0, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// ---- Memory ----

class OutOfMemory : public testing::Test {
 protected:
  // The armed refusal and the failure flag outlive a test, so both are reset here, also after a
  // failed ASSERT, to keep them from reaching the next test.
  void TearDown() override {
    FailAllocationAfter(0);
    ClearAllocationFailure();
  }
};

TEST_F(OutOfMemory, RefusedVertexStopsTheRunAndMarksTheImport) {
  // One point more than the list takes before it has to grow, so only the last point needs new
  // memory.
  std::vector<P> points(kRecordListGrowth + 1, P{kOne, 0, 0});
  BytecodeBuilder code;
  code.Points(points).FlatPolygon(0, {0, 1, 2}).End();
  TempDir dir;
  CurrentDirScope cd(dir.Path());
  ImportListsScope lists;
  ClearAllocationFailure();
  PofModel model = {};
  model.bytecode = static_cast<uint8_t*>(AllocBytes(code.code.size()));
  std::memcpy(model.bytecode, code.code.data(), code.code.size());
  model.bytecodeSize = static_cast<int32_t>(code.code.size());
  LogWindow log;
  // Armed after the bytecode buffer is allocated, so that allocation is not the one refused.
  FailAllocationAfter(1);  // the vertex list's growth
  EXPECT_EQ(InterpretBytecode(&model, log.Handle()), 1);
  EXPECT_TRUE(AllocationFailed());
  EXPECT_EQ(model.bytecode, nullptr);
  // The points before the refused one stay and the polygon behind them is not reached, yet the
  // five log lines are still written. As the result is 1 here too, a caller has to ask
  // AllocationFailed().
  EXPECT_EQ(VertexList().GetCount(), kRecordListGrowth);
  EXPECT_EQ(FaceList().GetCount(), 0);
  EXPECT_EQ(log.Lines().size(), 5u);
}

TEST_F(OutOfMemory, RefusedTexCoordStopsTheRun) {
  // 5000 flat faces, then a textured polygon of 10001 triangles: the face
  // list grows first (allocation 1), the tex-coord list at its 10001st
  // record (allocation 2).
  std::vector<int32_t> flat(5002, 0);
  // Triangles are corners minus 2, so 3 extra corners make one triangle more than the list takes
  // without growing. The corner count must also fit the 16-bit count field.
  std::vector<int32_t> textured(kRecordListGrowth + 3, 0);
  std::vector<C> corners(textured.size(), C{0, 0});
  BytecodeBuilder code;
  code.FlatPolygon(0, flat).TexturedPolygon(0, textured, corners).Points({{0, 0, 0}}).End();
  TempDir dir;
  CurrentDirScope cd(dir.Path());
  ImportListsScope lists;
  ResetSlots();
  // Without slot 0 the textured polygon would store no texture coordinates, and the second
  // allocation would not be reached.
  AddTexture("slot0");
  ClearAllocationFailure();
  PofModel model = {};
  model.bytecode = static_cast<uint8_t*>(AllocBytes(code.code.size()));
  std::memcpy(model.bytecode, code.code.data(), code.code.size());
  model.bytecodeSize = static_cast<int32_t>(code.code.size());
  // The count starts at 1 for the next allocation, so the face list's growth succeeds and the
  // request after it is refused.
  FailAllocationAfter(2);
  // Passing no log window is allowed; the run and its result are the same.
  EXPECT_EQ(InterpretBytecode(&model, nullptr), 1);
  EXPECT_TRUE(AllocationFailed());
  EXPECT_EQ(TexCoordList().GetCount(), kRecordListGrowth);
  // The textured polygon leaves one face more than it has texture coordinate records: a triangle's
  // face is stored before its record, so the refused triangle has already added its face.
  EXPECT_EQ(FaceList().GetCount(), 5000 + kRecordListGrowth + 1);
  EXPECT_EQ(VertexList().GetCount(), 0);
}

}  // namespace
