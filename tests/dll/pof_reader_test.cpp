/*
 * Builds small .pof files in memory, loads them through LoadPofFile and checks the result, the
 * logged lines and what the load left in the texture slots and record lists. LoadBytes writes the
 * bytes to a temporary folder and hands over to LoadFile, which gathers everything in a Load. The
 * slots and lists are shared state outside the Load, so a test opens an ImportListsScope before
 * loading and reads them while it is still alive. One table of cases covers files that must fail,
 * another where the bytecode may stand in a file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dll/pof/bytecode.h"
#include "dll/pof/pof_reader.h"
#include "dll/records/records.h"
#include "dll/texture/texture_slots.h"
#include "testing/test_support.h"

namespace {

typedef std::vector<std::string> Lines;

// The result is 1 for a good load and 0 for a failed one. The failure text is the last logged line
// without its line feed, as ReaderFailure checks.
struct Load {
  int32_t result;
  Lines lines;
  std::string failure;
};

Load LoadFile(const std::string& path) {
  LogWindow log;
  char failure[kProgressLineCapacity];
  Load load;
  load.result = LoadPofFile(log.Handle(), path.c_str(), failure, sizeof failure);
  load.lines = log.Lines();
  // The buffer is read as a zero-terminated string after good loads too, so LoadPofFile has to
  // leave one there whatever the outcome.
  load.failure = failure;
  return load;
}

// Loads `bytes` from a temporary file inside a fresh set of import lists.
Load LoadBytes(const Bytes& bytes) {
  // The folder is declared before the scope that enters it, so on return the scope ends first and
  // the folder after it.
  TempDir dir;
  dir.Write("m.pof", bytes);
  CurrentDirScope cd(dir.Path());  // texture lookups search here: nothing to find
  // The relative name keeps the temporary path out of the log, so the expected lines can spell out
  // "m.pof".
  return LoadFile("m.pof");
}

Bytes EndOnly() { return BytecodeBuilder().End().code; }

// What running a bytecode of nothing but End logs. A good load ends with these five lines, right
// after "Load IDATA...".
const Lines kSummary = {"Interpretate IDATA...\n", "...\n", "Number of points = 0\n",
                        "Number of colored poly = 0\n", "Number of textured poly = 0\n"};

// The first list is taken by value, so appending to it leaves shared constants such as kOpened
// unchanged.
Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct FailureCase {
  const char* name;
  Bytes file;
  Lines lines;  // everything logged, in order
};

class ReaderFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ReaderFailure, LogsItsLineAndFails) {
  ImportListsScope lists;
  Load load = LoadBytes(GetParam().file);
  EXPECT_EQ(load.result, 0);
  EXPECT_EQ(load.lines, GetParam().lines);
  // The failing line must come last in each case, and the list must not be empty, because its last
  // entry also gives the expected failure text.
  std::string last = GetParam().lines.back();
  EXPECT_EQ(load.failure, last.substr(0, last.size() - 1));
}

// A plain literal turned into a std::string ends at its first zero byte. Text that must carry a
// zero, as in ChunkHeaderCutShort, has to be built with an explicit length: 4 signature, 2 version
// and 3 tag bytes make 9.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Logged once the signature has matched. Files with a bad signature therefore fail without this
// line, while a cut or refused version comes after it.
const Lines kOpened = {"File \"m.pof\" successfully opened\n"};

// The cases follow the reader from the signature through the version to the chunks. The texts are
// compared byte for byte, spelling included, so a wording changed in the reader has to change here
// too. In NegativeChunkLengthEndsTheWalk a good IDTA chunk follows the bad one, yet the load fails
// because the walk never gets to it.
INSTANTIATE_TEST_SUITE_P(
    Files, ReaderFailure,
    testing::Values(
        FailureCase{"Empty", {}, {"FAILED. File \"m.pof\" is not a valid .pof file\n"}},
        FailureCase{"ShortSignature", Text("PSP"), {"FAILED. File \"m.pof\" is not a valid .pof file\n"}},
        FailureCase{"WrongSignature", Text("OPSP\x08\x00"), {"FAILED. File \"m.pof\" is not a valid .pof file\n"}},
        FailureCase{"EndsInsideVersion", Text("PSPO\x08"),
                    Concat(kOpened, {"FAILED. File \"m.pof\" is not a valid .pof file\n"})},
        FailureCase{"Version5", PofBuilder(5).Bytecode(EndOnly()).file,
                    Concat(kOpened, {"FILED. Invalida file version (5)\n"})},
        FailureCase{"Version9", PofBuilder(9).Bytecode(EndOnly()).file,
                    Concat(kOpened, {"FILED. Invalida file version (9)\n"})},
        FailureCase{"VersionMinus1", PofBuilder(-1).Bytecode(EndOnly()).file,
                    Concat(kOpened, {"FILED. Invalida file version (-1)\n"})},
        FailureCase{"NoBytecode", PofBuilder(8).Header(3).Submodel(0, -1, 0, 0, 0, 0).Textures({"a"}).file,
                    Concat(kOpened, {"File version = 8\n", "Load header :\n", "Number of submodels = 3\n",
                                     "Load textures...\n", "Number of textures = 1\n",
                                     "Load texture 0 (\"a\")...\n", "  FAILED. Not found.\n",
                                     "FAILED. IDATA = NULL.\n"})},
        FailureCase{"NegativeChunkLengthEndsTheWalk",
                    PofBuilder(8).ChunkWithLength("IDTA", {}, -8).Bytecode(EndOnly()).file,
                    Concat(kOpened, {"File version = 8\n", "FAILED. IDATA = NULL.\n"})},
        FailureCase{"ChunkHeaderCutShort", Text(std::string("PSPO\x08\x00IDT", 9)),
                    Concat(kOpened, {"File version = 8\n", "FAILED. IDATA = NULL.\n"})}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(Reader, MissingFileCannotBeOpened) {
  ImportListsScope lists;
  TempDir dir;
  Load load = LoadFile(dir.File("absent.pof"));
  EXPECT_EQ(load.result, 0);
  EXPECT_EQ(load.lines, Lines{"FAILED. Can't open file \"" + dir.File("absent.pof") + "\"\n"});
}

TEST(Reader, NullPathIsAFailedLoad) {
  ImportListsScope lists;
  Load load = LoadFile("");
  EXPECT_EQ(load.result, 0);
  LogWindow log;
  // A null path is logged as an empty name and fails the same way as the empty path above, and the
  // call works without a failure buffer.
  EXPECT_EQ(LoadPofFile(log.Handle(), nullptr), 0);
  EXPECT_EQ(log.Lines(), Lines{"FAILED. Can't open file \"\"\n"});
}

TEST(Reader, LogsEveryStepOfAGoodFile) {
  ImportListsScope lists;
  Bytes file = PofBuilder(8)
                   .Header(2)
                   .Submodel(1, 0, 0, 0, 0, 0)
                   .Submodel(0, -1, 0, 0, 0, 0)
                   .Chunk("GUNS", Bytes(12, 7))
                   .Textures({"first", "second", "third"})
                   .Bytecode(EndOnly())
                   .file;
  Load load = LoadBytes(file);
  EXPECT_EQ(load.result, 1);
  // The logged texture number counts down while the slots count up: with three names, "first" is
  // logged as 2 but takes slot 0, and "third" is logged as 0 but takes slot 2. Submodels and the
  // GUNS chunk add no lines of their own.
  Lines expected = Concat(kOpened, {"File version = 8\n", "Load header :\n", "Number of submodels = 2\n",
                                    "Load textures...\n", "Number of textures = 3\n",
                                    "Load texture 2 (\"first\")...\n", "  FAILED. Not found.\n",
                                    "Load texture 1 (\"second\")...\n", "  FAILED. Not found.\n",
                                    "Load texture 0 (\"third\")...\n", "  FAILED. Not found.\n", "Load IDATA...\n"});
  EXPECT_EQ(load.lines, Concat(expected, kSummary));
  // The names take slots 0, 1, 2 in file order.
  ASSERT_EQ(Slots().slotCount, 3);
  // A texture whose picture is not found still gets its record, so the slot and list numbers stay
  // in step with the file.
  ASSERT_EQ(TextureList().GetCount(), 3);
  const char* names[] = {"first", "second", "third"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Slots().animated[i], 0);
    EXPECT_EQ(Slots().listIndex[i], i);
    EXPECT_STREQ(static_cast<const TextureRecord*>(TextureList().GetItem(i))->name, names[i]);
  }
}

TEST(Reader, TextureCountZeroReadsNoName) {
  ImportListsScope lists;
  Load load = LoadBytes(PofBuilder(6).Textures({}).Bytecode(EndOnly()).file);
  EXPECT_EQ(load.result, 1);
  EXPECT_EQ(load.lines[3], "Number of textures = 0\n");
  EXPECT_EQ(load.lines[4], "Load IDATA...\n");
  EXPECT_EQ(Slots().slotCount, 0);
}

// The same bytes: an OHDR of 42 bytes whose last 10 hold an IDTA chunk
// header and an End word. Version 8 skips to the chunk's end and finds no
// bytecode; version 7 goes on right behind the 32 bytes it read and takes
// the extra bytes for the next chunk.
Bytes LongHeader(int version) {
  Bytes header;
  PutI32(header, 1);
  // The count's 4 bytes and these 28 zeros make up the 32 bytes that the reader takes from the
  // header.
  header.insert(header.end(), 28, 0);
  PutText(header, "IDTA");
  // The inner chunk's length: just the 2 bytes of the End word behind it.
  PutI32(header, 2);
  PutI16(header, 0);
  return PofBuilder(version).Chunk("OHDR", header).file;
}

TEST(Reader, Version8SkipsTheRestOfALongChunk) {
  ImportListsScope lists;
  Load load = LoadBytes(LongHeader(8));
  EXPECT_EQ(load.result, 0);
  EXPECT_EQ(load.lines.back(), "FAILED. IDATA = NULL.\n");
}

TEST(Reader, Version7TakesTheExtraBytesOfALongChunkForTheNextChunk) {
  ImportListsScope lists;
  Load load = LoadBytes(LongHeader(7));
  EXPECT_EQ(load.result, 1);
  EXPECT_EQ(load.lines[4], "Load IDATA...\n");
}

TEST(Reader, UnknownChunksAreSkippedSilently) {
  ImportListsScope lists;
  // Covers a chunk of odd length and one of length 0; neither may throw the walk off or end it
  // before the bytecode.
  Bytes file = PofBuilder(6).Chunk("GUNS", Bytes(5, 0xFF)).Chunk("ANIM", {}).Bytecode(EndOnly()).file;
  Load load = LoadBytes(file);
  EXPECT_EQ(load.result, 1);
  EXPECT_EQ(load.lines, Concat(Concat(kOpened, {"File version = 6\n", "Load IDATA...\n"}), kSummary));
}

TEST(Reader, ChunkLongerThanTheFileIsCutToWhatItHolds) {
  ImportListsScope lists;
  // The chunk claims 1000 bytes while the file ends right after the End code. The load goes on
  // with the bytes that are there instead of failing.
  Bytes file = PofBuilder(8).ChunkWithLength("IDTA", EndOnly(), 1000).file;
  Load load = LoadBytes(file);
  EXPECT_EQ(load.result, 1);
}

TEST(Reader, NameWithoutClosingZeroIsNotLookedUp) {
  ImportListsScope lists;
  Bytes file = PofBuilder(8).file;
  PutText(file, "TXTR");
  // The count takes 2 bytes, "ok" with its zero 3 and "cut" 3, which makes 8. The ninth byte, the
  // zero that would close "cut", lies past the end of the file, so only "ok" gets a slot.
  PutI32(file, 9);
  PutI16(file, 2);
  PutText(file, "ok");
  PutU8(file, 0);
  PutText(file, "cut");
  Load load = LoadBytes(file);
  EXPECT_EQ(load.result, 0);
  EXPECT_EQ(Slots().slotCount, 1);
  EXPECT_EQ(load.lines.back(), "FAILED. IDATA = NULL.\n");
}

TEST(Reader, OverlongTextureNameIsCutTo127Characters) {
  ImportListsScope lists;
  std::string name(300, 'n');
  Load load = LoadBytes(PofBuilder(8).Textures({name, "next"}).Bytecode(EndOnly()).file);
  EXPECT_EQ(load.result, 1);
  EXPECT_EQ(load.lines[4], "Load texture 1 (\"" + std::string(127, 'n') + "\")...\n");
  // The second name is still read correctly, so the 173 characters cut from the first one are
  // skipped and not taken for the next name.
  EXPECT_EQ(load.lines[6], "Load texture 0 (\"next\")...\n");
}

TEST(Reader, SubmodelNumbersOutsideTheTableAndHugeCountsAreHarmless) {
  ImportListsScope lists;
  Bytes file = PofBuilder(8)
                   .Header(100000)
                   .Submodel(10, -1, 1, 2, 3, 0)
                   .Submodel(-1, -1, 1, 2, 3, 0)
                   .Submodel(32767, 5, 1, 2, 3, 0)
                   .Bytecode(EndOnly())
                   .file;
  Load load = LoadBytes(file);
  EXPECT_EQ(load.result, 1);
  // The count is logged as the file gives it, and neither it nor the odd submodel numbers stop the
  // load from reaching the bytecode.
  EXPECT_EQ(load.lines[3], "Number of submodels = 100000\n");
}

TEST(Reader, TexturesPastTheHundredthGetNoSlotAndKeepTheFirstHundred) {
  ImportListsScope lists;
  std::vector<std::string> names;
  for (int i = 0; i < 103; ++i) names.push_back("t" + std::to_string(i));
  Load load = LoadBytes(PofBuilder(8).Textures(names).Bytecode(EndOnly()).file);
  EXPECT_EQ(load.result, 1);
  EXPECT_EQ(Slots().slotCount, 100);
  // The names t100 to t102 get neither a slot nor a record, so the slot table and the list stay
  // equally long.
  EXPECT_EQ(TextureList().GetCount(), 100);
  EXPECT_EQ(Slots().listIndex[99], 99);
  EXPECT_EQ(load.lines[3], "Number of textures = 103\n");
  // Every name is still read and logged.
  EXPECT_EQ(load.lines[4 + 2 * 102], "Load texture 0 (\"t102\")...\n");
}

TEST(Reader, ANewLoadResetsTheSlots) {
  ImportListsScope lists;
  LoadBytes(PofBuilder(8).Textures({"a", "b", "c", "d", "e"}).Bytecode(EndOnly()).file);
  EXPECT_EQ(Slots().slotCount, 5);
  LoadBytes(PofBuilder(8).Textures({"x", "y", "z"}).Bytecode(EndOnly()).file);
  EXPECT_EQ(Slots().slotCount, 3);
  TextureSlot slot;
  // The first load had filled slot 3. After the second load only slots 0 to 2 count, so an old
  // entry can no longer be fetched.
  EXPECT_FALSE(GetSlot(3, &slot));
  EXPECT_FALSE(GetSlot(-1, &slot));
  // Even a load that fails at once resets them.
  LoadBytes(Text("nope"));
  EXPECT_EQ(Slots().slotCount, 0);
}

TEST(Reader, LongPathLinesAreCutButKeepTheirLineFeed) {
  ImportListsScope lists;
  TempDir dir;
  std::string path = dir.Path();
  while (path.size() < 600) path += "/../" + std::string(40, 'd');
  // Each round adds 44 characters, so the path has at least 600 and cannot fit a log line, which
  // stays below 500 here. The line feed has to survive the cut, or the next line would run on from
  // this one.
  Load load = LoadFile(path);
  EXPECT_EQ(load.result, 0);
  ASSERT_EQ(load.lines.size(), 1u);
  EXPECT_LT(load.lines[0].size(), 500u);
  EXPECT_EQ(load.lines[0].back(), '\n');
}

// Where the bytecode lies in the file: the last IDTA chunk is the one run,
// wherever it stands among the others and whatever follows it.
struct PlacementCase {
  const char* name;
  Bytes file;
  int points;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

// Points 1 to n, point k at x = k (16.16).
Bytes PointsCode(int n) {
  std::vector<BytecodeBuilder::Point> points;
  for (int k = 1; k <= n; ++k) points.push_back({k, 2, 3});
  return BytecodeBuilder().Points(points).End().code;
}

class BytecodePlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(BytecodePlacement, TheLastIdtaChunkIsRun) {
  ImportListsScope lists;
  Load load = LoadBytes(GetParam().file);
  ASSERT_EQ(load.result, 1);
  // The summary ends with the points, the colored and the textured polygons, so the point count is
  // the third line from the end.
  EXPECT_EQ(load.lines[load.lines.size() - 3], "Number of points = " + std::to_string(GetParam().points) + "\n");
  ASSERT_EQ(VertexList().GetCount(), GetParam().points);
  for (int32_t k = 0; k < GetParam().points; ++k) {
    const VertexRecord* v = static_cast<const VertexRecord*>(VertexList().GetItem(k));
    // Points start at 1 and records at 0, so record k holds x = k + 1. As each x differs, a lost
    // or swapped point shows.
    EXPECT_EQ(v->x, static_cast<float>(FixedToModelUnits(k + 1))) << k;
    EXPECT_EQ(v->y, static_cast<float>(FixedToModelUnits(2))) << k;
    EXPECT_EQ(v->z, static_cast<float>(FixedToModelUnits(3))) << k;
  }
}

// The chunks in one file hold different numbers of points, so the count tells which one ran:
// SecondReplacesFirst gives 6, not 2, and not 8 as it would if both ran. An empty last chunk still
// counts as bytecode and loads with 0 points, whereas a file without any IDTA chunk fails.
INSTANTIATE_TEST_SUITE_P(
    Files, BytecodePlacement,
    testing::Values(
        PlacementCase{"Alone", PofBuilder(8).Bytecode(PointsCode(3)).file, 3},
        PlacementCase{"FirstOfSeveral",
                      PofBuilder(8).Bytecode(PointsCode(4)).Header(0).Textures({"t"}).Chunk("GUNS", Bytes(40, 7)).file,
                      4},
        PlacementCase{"BetweenOthers", PofBuilder(7).Header(0).Bytecode(PointsCode(5)).Chunk("ANIM", Bytes(9, 1)).file,
                      5},
        PlacementCase{"SecondReplacesFirst", PofBuilder(8).Bytecode(PointsCode(2)).Bytecode(PointsCode(6)).file, 6},
        PlacementCase{"LaterEmptyReplacesFirst", PofBuilder(8).Bytecode(PointsCode(2)).Bytecode({}).file, 0},
        PlacementCase{"CutByTheEndOfTheFile", PofBuilder(8).ChunkWithLength("IDTA", PointsCode(7), 5000).file, 7}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

}  // namespace
