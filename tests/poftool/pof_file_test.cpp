// The tools' model files: read through the plug-in's own chunk walk,
// written so that the plug-in and the game read them. Fixtures are laid out
// here byte by byte as the game's format gives them; the game's own files,
// when they lie beside the project, are the judge of the whole.
#include "poftool/archive/pof_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "dll/plugin/exports.h"
#include "dll/pof/pof_parse.h"
#include "testing/invariants.h"
#include "testing/pof_file_difference.h"
#include "testing/samples.h"
#include "testing/test_support.h"

namespace {

using samples::kOne;

// Three 32-bit numbers, 12 bytes, in the order x, y, z.
void PutVector(Bytes& b, int32_t x, int32_t y, int32_t z) {
  PutI32(b, x);
  PutI32(b, y);
  PutI32(b, z);
}

// OHDR: count, radius, min, max.
Bytes HeaderChunk(int32_t count) {
  // 4 + 4 + 12 + 12 = 32 bytes, the size the broken-file cases below quote. The count is written
  // as given, whether or not as many SOBJ chunks follow, so those cases can make it disagree.
  Bytes c;
  PutI32(c, count);
  PutI32(c, 5 * kOne);
  // Each axis has its own size, so a reader that swaps two axes, or min and max, gives a visible
  // difference.
  PutVector(c, -kOne, -2 * kOne, -3 * kOne);
  PutVector(c, kOne, 2 * kOne, 3 * kOne);
  return c;
}

// SOBJ: number, parent, normal, point, offset, radius, code offset.
Bytes SubmodelChunk(int16_t number, int16_t parent, int32_t codeOffset) {
  // 2 + 2 + 3 x 12 + 4 + 4 = 48 bytes. Point, offset and radius depend on the number, so the data
  // of two submodels cannot be mixed up unnoticed: submodel 1 has the offset (0, 2 kOne, 0) where
  // submodel 0 has zeros.
  Bytes c;
  PutI16(c, number);
  PutI16(c, parent);
  PutVector(c, 0, kOne, 0);
  PutVector(c, number, 2, 3);
  PutVector(c, 0, number * 2 * kOne, 0);
  PutI32(c, kOne + number);
  PutI32(c, codeOffset);
  return c;
}

// The values SubmodelChunk lays down, as the reader should give them; change the two together. The
// number is no field here: a submodel's place in the model's list stands for it.
PofSubmodel ExpectedSubmodel(int16_t number, int16_t parent, int32_t codeOffset) {
  PofSubmodel s;
  s.parent = parent;
  s.normal = {0, kOne, 0};
  s.point = {number, 2, 3};
  s.offset = {0, number * 2 * kOne, 0};
  s.radius = kOne + number;
  s.codeOffset = codeOffset;
  return s;
}

// The two-part sample with every chunk the game defines; `guns` and
// `animation` are the contents of those chunks (none when empty).
struct TwoPartModel {
  // Byte offsets in `code` where each part's bytecode starts; they go into the SOBJ chunks as code
  // offsets.
  int32_t base = 0, top = 0;
  Bytes code;
  TwoPartModel() { code = samples::TwoPartsCode(&base, &top); }

  // Lays the chunks down in the order TXTR, OHDR, SOBJ, GUNS, ANIM, IDTA. For versions 6 and 7 the
  // writer's output is compared with this byte for byte, so the order matters here.
  Bytes File(int16_t version, const Bytes& guns, const Bytes& animation) const {
    PofBuilder b(version);
    b.Textures({"cubeface", "door"})
        .Chunk("OHDR", HeaderChunk(2))
        .Chunk("SOBJ", SubmodelChunk(0, -1, base))
        .Chunk("SOBJ", SubmodelChunk(1, 0, top));
    // Empty contents leave the whole chunk out; they do not make a chunk of length 0.
    if (!guns.empty()) b.Chunk("GUNS", guns);
    if (!animation.empty()) b.Chunk("ANIM", animation);
    return b.Bytecode(code).file;
  }

  // The model File() should read as when it has neither guns nor animation. Tests that add those
  // chunks fill in the fields themselves.
  PofFile Expected(int16_t version) const {
    PofFile m;
    m.version = version;
    m.radius = 5 * kOne;
    m.min = {-kOne, -2 * kOne, -3 * kOne};
    m.max = {kOne, 2 * kOne, 3 * kOne};
    m.submodels = {ExpectedSubmodel(0, -1, base), ExpectedSubmodel(1, 0, top)};
    m.textures = {"cubeface", "door"};
    m.bytecode = code;
    return m;
  }
};

// Two guns, listed out of number order: gun 1 on the base, gun 0 on the top.
Bytes GunsChunk(bool directions) {
  // A count of 4 bytes, then per gun its number (2), submodel (2), point (12) and, when asked for,
  // direction (12): 4 + 2 x 28 = 60 bytes with directions, 4 + 2 x 16 = 36 without. The first
  // gun's number is thus at byte 4 and its submodel at byte 6, which the broken-file cases rely
  // on.
  Bytes c;
  PutI32(c, 2);
  PutI16(c, 1);
  PutI16(c, 0);
  PutVector(c, kOne, 0, -kOne);
  // Version 6 files have no directions; versions 7 and 8 do.
  if (directions) PutVector(c, 0, 0, kOne);
  PutI16(c, 0);
  PutI16(c, 1);
  PutVector(c, 0, kOne / 2, 0);
  if (directions) PutVector(c, kOne, 0, 0);
  return c;
}

// Guns stay in the order of the file, number 1 before number 0; a reader that sorts them would
// fail. Without directions the field keeps its default.
std::vector<PofGun> ExpectedGuns(bool directions) {
  PofGun first, second;
  first.id = 1;
  first.submodel = 0;
  first.point = {kOne, 0, -kOne};
  second.id = 0;
  second.submodel = 1;
  second.point = {0, kOne / 2, 0};
  if (directions) {
    first.direction = {0, 0, kOne};
    second.direction = {kOne, 0, 0};
  }
  return {first, second};
}

// Three states, submodel by submodel: the angles of submodel m in state s
// are (100 m + 10 s + 1, + 2, + 3).
Bytes AnimationChunk() {
  // 2 bytes for the number of states, then 2 submodels x 3 states x 3 angles x 2 bytes: 38 bytes
  // in all. No count of submodels is stored here; a reader has to take it from the OHDR.
  Bytes c;
  PutI16(c, 3);
  for (int m = 0; m < 2; ++m)
    for (int s = 0; s < 3; ++s)
      for (int a = 1; a <= 3; ++a) PutI16(c, 100 * m + 10 * s + a);
  return c;
}

// The file runs submodel by submodel, the model state by state, so the indices change places:
// states[2][1] holds 121, 122 and 123, the last triple in the file.
std::vector<std::vector<PofAngles>> ExpectedAnimation() {
  std::vector<std::vector<PofAngles>> states(3, std::vector<PofAngles>(2));
  for (int s = 0; s < 3; ++s)
    for (int m = 0; m < 2; ++m) {
      PofAngles& a = states[static_cast<size_t>(s)][static_cast<size_t>(m)];
      // The angles lie in the file as pitch, bank, heading.
      a.pitch = static_cast<int16_t>(100 * m + 10 * s + 1);
      a.bank = static_cast<int16_t>(100 * m + 10 * s + 2);
      a.heading = static_cast<int16_t>(100 * m + 10 * s + 3);
    }
  return states;
}

// Uses EXPECT and not ASSERT because ASSERT returns without a value and so works just in void
// functions. After a failure the caller goes on with whatever model came back.
PofFile ReadOrFail(const Bytes& file) {
  PofFile model;
  std::string error;
  EXPECT_TRUE(ReadPofFile(file.data(), static_cast<uint32_t>(file.size()), model, error)) << error;
  return model;
}

// The counterpart of ReadOrFail; a refused model fails the test with the writer's own message.
Bytes WriteOrFail(const PofFile& model) {
  Bytes file;
  std::string error;
  EXPECT_TRUE(WritePofFile(model, file, error)) << error;
  return file;
}

// Where a chunk lies: `offset` is the start of its header, `content` the span of the bytes behind
// that header.
struct ChunkPlace {
  std::string id;
  uint32_t offset;
  PofSpan content;
};

// The chunks as the plug-in's walk meets them.
std::vector<ChunkPlace> WalkedChunks(const Bytes& file, PofParse* parse = nullptr) {
  struct Collector : PofVisitor {
    std::vector<ChunkPlace> chunks;
    // The id is copied by length, four characters, without looking for a closing zero.
    void Chunk(const PofChunk& c) override { chunks.push_back({std::string(c.id, 4), c.offset, c.content}); }
  } collector;
  PofParse p = ParsePof(file.data(), static_cast<uint32_t>(file.size()), collector);
  // For callers that also need the outcome of the walk or the bytecode's span; the list by itself
  // does not tell whether the walk succeeded.
  if (parse) *parse = p;
  return collector.chunks;
}

// A version and the optional chunks to put in. `directions` matters just where `guns` is set, and
// has to suit the version: off for 6, on for 7 and 8.
struct FixtureCase {
  const char* name;
  int16_t version;
  bool guns, directions, animation;
};
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

// File() and Expected() make the same case in two forms, as bytes and as a model, both from
// GetParam(). The tests go from one form to the other in each direction, so a new option has to be
// added to both.
class PofFixture : public testing::TestWithParam<FixtureCase> {
 protected:
  Bytes File() const {
    const FixtureCase& c = GetParam();
    return model_.File(c.version, c.guns ? GunsChunk(c.directions) : Bytes(),
                       c.animation ? AnimationChunk() : Bytes());
  }
  PofFile Expected() const {
    const FixtureCase& c = GetParam();
    PofFile m = model_.Expected(c.version);
    // The flag and the list are set together: the writer refuses guns whose flag is false.
    m.hasGuns = c.guns;
    if (c.guns) m.guns = ExpectedGuns(c.directions);
    m.hasAnimation = c.animation;
    if (c.animation) m.animation = ExpectedAnimation();
    return m;
  }
  TwoPartModel model_;
};

TEST_P(PofFixture, ReadsEveryField) {
  EXPECT_EQ(DescribePofFileDifference(Expected(), ReadOrFail(File())), "");
}

// Versions 6 and 7 are written exactly as they were laid out above.
TEST_P(PofFixture, WritesTheLayoutOfItsVersion) {
  Bytes written = WriteOrFail(Expected());
  // Below version 8 there is no padding, so one model has one layout and the bytes can be compared
  // directly.
  if (GetParam().version < 8) {
    EXPECT_EQ(written, File());
    return;
  }
  // Version 8: every chunk behind the first at a 4-byte offset, the
  // bytecode last and unchanged.
  PofParse parse;
  std::vector<ChunkPlace> chunks = WalkedChunks(written, &parse);
  ASSERT_EQ(parse.status, kPofParsed);
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks[0].offset, kPofFileHeaderBytes);
  // Starts at 1 because the first chunk follows the 6-byte file header and so cannot lie at a
  // multiple of 4.
  for (size_t i = 1; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].offset % 4, 0u) << chunks[i].id;
  EXPECT_EQ(chunks.back().id, "IDTA");
  // Compared up to the end of the file, so bytes added behind the bytecode would show as well.
  EXPECT_EQ(Bytes(written.begin() + parse.bytecode.offset, written.end()), model_.code);
  // The padding must not come back as data.
  EXPECT_EQ(DescribePofFileDifference(Expected(), ReadOrFail(written)), "");
}

TEST_P(PofFixture, WrittenFileImportsAsTheFixture) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("fixture.pof", File()));
  ASSERT_TRUE(dir.Write("written.pof", WriteOrFail(Expected())));
  // The import is given bare file names, so the folder holding them has to be the current one.
  CurrentDirScope cd(dir.Path());
  ImportOutcome fixture = RunHostImport(LinkedPlugin(), "fixture.pof");
  ImportOutcome written = RunHostImport(LinkedPlugin(), "written.pof");
  // Asserted first, so that two imports failing alike do not pass as agreement.
  ASSERT_EQ(fixture.result, 1);
  EXPECT_EQ(DescribeDeliveryDifference(fixture, written), "");
}

// GUNS and ANIM appear alone, together and not at all, since each is optional by itself; the
// versions cover guns with and without directions.
INSTANTIATE_TEST_SUITE_P(
    Chunks, PofFixture,
    testing::Values(FixtureCase{"NoGunsNoAnimation", 8, false, false, false},
                    FixtureCase{"GunsWithoutDirectionsVersion6", 6, true, false, false},
                    FixtureCase{"GunsWithDirectionsVersion7", 7, true, true, false},
                    FixtureCase{"GunsWithDirectionsVersion8", 8, true, true, false},
                    FixtureCase{"AnimationVersion7", 7, true, true, true},
                    FixtureCase{"AnimationVersion8", 8, true, true, true},
                    FixtureCase{"AnimationWithoutGuns", 6, false, false, true}),
    [](const testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.name); });

TEST(PofFile, Version8PaddingIsReadAndNotKept) {
  // Names of 7 bytes and an ANIM of 2 + 2 x 3 x 6: both padded in version 8.
  TwoPartModel model;
  PofFile expected = model.Expected(8);
  expected.hasAnimation = true;
  expected.animation = ExpectedAnimation();
  Bytes written = WriteOrFail(expected);
  std::vector<ChunkPlace> chunks = WalkedChunks(written);
  ASSERT_EQ(chunks[0].id, "TXTR");
  // The header of 6 bytes and the chunk's own 8 put the contents at byte 14. Count and names take
  // 2 + 9 + 5 = 16, up to byte 30, so 2 more bring the next chunk to 32. They count in the chunk's
  // length.
  EXPECT_EQ(chunks[0].content.size, 2u + 9 + 5 + 2);  // two zero bytes behind "door"
  // Last but one: IDTA closes the file.
  EXPECT_EQ(chunks[chunks.size() - 2].id, "ANIM");
  // 2 + 36 = 38 bytes behind an aligned 8-byte header, so again 2 are added to reach a multiple of
  // 4.
  EXPECT_EQ(chunks[chunks.size() - 2].content.size, 2u + 36 + 2);
  EXPECT_EQ(DescribePofFileDifference(expected, ReadOrFail(written)), "");
}

// The unknown chunk comes first and has an odd length, so everything behind it reads right just
// when the walk steps over it by exactly its 5 bytes.
TEST(PofFile, ChunksOfOtherIdsAreSkipped) {
  TwoPartModel model;
  Bytes file = PofBuilder(7)
                   .Chunk("INFO", Bytes(5, 'x'))
                   .Textures({"cubeface", "door"})
                   .Chunk("OHDR", HeaderChunk(2))
                   .Chunk("SOBJ", SubmodelChunk(0, -1, model.base))
                   .Chunk("SOBJ", SubmodelChunk(1, 0, model.top))
                   .Bytecode(model.code)
                   .file;
  EXPECT_EQ(DescribePofFileDifference(model.Expected(7), ReadOrFail(file)), "");
}

// Broken files: each gives a clear error, never a model.
struct BrokenCase {
  const char* name;
  // Gets the two-part model, so a case can damage a whole file or use its real code offsets and
  // bytecode.
  std::function<Bytes(const TwoPartModel&)> file;
  const char* error;  // part of the message
};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenPofFile : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPofFile, IsRefusedWithItsReason) {
  TwoPartModel model;
  Bytes file = GetParam().file(model);
  PofFile read;
  // A value no default model is expected to have. The last check finds it gone: a failed read
  // leaves an empty model, not the caller's old one and not half of the new one.
  read.version = 3;
  std::string error;
  EXPECT_FALSE(ReadPofFile(file.data(), static_cast<uint32_t>(file.size()), read, error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  EXPECT_EQ(DescribePofFileDifference(PofFile(), read), "");
}

// A whole file with every optional chunk. Its guns have directions, so it suits versions 7 and 8
// but not 6.
Bytes Base(const TwoPartModel& m, int16_t version = 8) { return m.File(version, GunsChunk(true), AnimationChunk()); }

// The two-part model with its chunks as given, in this order.
Bytes WithChunks(const TwoPartModel& m, int16_t version, const std::vector<std::pair<const char*, Bytes>>& chunks) {
  PofBuilder b(version);
  for (const auto& c : chunks) b.Chunk(c.first, c.second);
  return b.Bytecode(m.code).file;
}

// Each file has the fault its name tells, and the expected text says where it lies or which value
// is wrong, so a file refused for some other reason fails. Chunks called "at byte 6" are the first
// in their file, straight behind the file header.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenPofFile,
    testing::Values(
        BrokenCase{"NoSignature", [](const TwoPartModel&) { return Bytes{'O', 'P', 'S', 'P', 8, 0}; },
                   "not a model (.pof) file"},
        BrokenCase{"Version9", [](const TwoPartModel& m) { return WithChunks(m, 9, {}); }, "version 9"},
        BrokenCase{"NoBytecode", [](const TwoPartModel&) { return PofBuilder(8).Chunk("OHDR", HeaderChunk(0)).file; },
                   "no IDTA chunk"},
        BrokenCase{"CutInsideTheBytecode",
                   [](const TwoPartModel& m) {
                     Bytes f = Base(m);
                     // The IDTA is the last chunk, so its stated length now reaches 3 bytes past
                     // the end of the file.
                     f.resize(f.size() - 3);
                     return f;
                   },
                   "the IDTA chunk at byte"},
        BrokenCase{"CutInsideAChunkHeader",
                   [](const TwoPartModel& m) {
                     Bytes f = Base(m);
                     // Three bytes behind a whole file, too few for the 8 of a chunk header.
                     PutText(f, "GUN");
                     return f;
                   },
                   "ends inside the chunk header"},
        BrokenCase{"NegativeLength",
                   [](const TwoPartModel& m) {
                     Bytes f = Base(m);
                     PutText(f, "ANIM");
                     // A length read as unsigned would be about 4 billion here, and stepping by -2
                     // would move the walk backwards.
                     PutI32(f, -2);
                     return f;
                   },
                   "negative length"},
        BrokenCase{"ShortHeader",
                   [](const TwoPartModel& m) { return WithChunks(m, 8, {{"OHDR", Bytes(28, 0)}, {"TXTR", Bytes(2, 0)}}); },
                   "the OHDR chunk at byte 6 holds 28 bytes for 32"},
        BrokenCase{"LongHeaderInVersion7",
                   [](const TwoPartModel& m) {
                     Bytes h = HeaderChunk(0);
                     // 4 bytes beyond the 32 of the fields. Version 8 pads its chunks; version 7
                     // has no padding to explain them.
                     h.resize(36, 0);
                     return WithChunks(m, 7, {{"OHDR", h}});
                   },
                   "holds 36 bytes for 32 bytes of fields (version 7 wants them exactly)"},
        BrokenCase{"SecondHeader",
                   [](const TwoPartModel& m) { return WithChunks(m, 8, {{"OHDR", HeaderChunk(0)}, {"OHDR", HeaderChunk(0)}}); },
                   "a second OHDR chunk"},
        BrokenCase{"ElevenSubmodels",
                   [](const TwoPartModel& m) { return WithChunks(m, 8, {{"OHDR", HeaderChunk(11)}}); },
                   "counts 11 submodels"},
        BrokenCase{"SubmodelNumber10",
                   [](const TwoPartModel& m) { return WithChunks(m, 8, {{"SOBJ", SubmodelChunk(10, -1, 0)}}); },
                   "numbered 10"},
        BrokenCase{"SubmodelTwice",
                   [](const TwoPartModel& m) {
                     return WithChunks(m, 8, {{"OHDR", HeaderChunk(1)}, {"SOBJ", SubmodelChunk(0, -1, 0)},
                                              {"SOBJ", SubmodelChunk(0, -1, 0)}});
                   },
                   "a second SOBJ chunk numbered 0"},
        BrokenCase{"SubmodelMissing",
                   [](const TwoPartModel& m) {
                     // The count says 2, so numbers 0 and 1 are wanted; one chunk is there and it
                     // is number 1.
                     return WithChunks(m, 8, {{"OHDR", HeaderChunk(2)}, {"SOBJ", SubmodelChunk(1, -1, 0)}});
                   },
                   "no SOBJ is numbered 0"},
        BrokenCase{"SubmodelBeyondTheCount",
                   [](const TwoPartModel& m) {
                     // A count of 1 allows number 0 alone.
                     return WithChunks(m, 8, {{"OHDR", HeaderChunk(1)}, {"SOBJ", SubmodelChunk(0, -1, 0)},
                                              {"SOBJ", SubmodelChunk(1, 0, 0)}});
                   },
                   "SOBJ number 1 is beyond the OHDR's count of 1"},
        BrokenCase{"ParentCycle",
                   [](const TwoPartModel& m) {
                     // 0 hangs on 1 and 1 on 0, so following the parents would go round without
                     // end.
                     return WithChunks(m, 8, {{"OHDR", HeaderChunk(2)}, {"SOBJ", SubmodelChunk(0, 1, 0)},
                                              {"SOBJ", SubmodelChunk(1, 0, 0)}});
                   },
                   "is its own ancestor"},
        BrokenCase{"CodeOffsetOutsideTheBytecode",
                   [](const TwoPartModel& m) {
                     return WithChunks(m, 8, {{"OHDR", HeaderChunk(1)},
                                              {"SOBJ", SubmodelChunk(0, -1, static_cast<int32_t>(m.code.size()))}});
                   },
                   "submodel 0 starts at byte"},
        BrokenCase{"NameWithoutItsZero",
                   [](const TwoPartModel&) {
                     Bytes f = PofBuilder(8).file;
                     PutText(f, "TXTR");
                     // 2 bytes of count and the 4 letters of "door" fill the chunk, leaving no
                     // room for the zero. The chunk is put together by hand to get this.
                     PutI32(f, 6);
                     PutI16(f, 1);
                     PutText(f, "door");
                     return f;
                   },
                   "name 0 of the TXTR chunk at byte 6 has no closing zero"},
        BrokenCase{"NamesPastTheirChunk",
                   [](const TwoPartModel& m) {
                     // Two names are counted, but the 4 bytes are used up by the count and "a"
                     // with its zero.
                     return WithChunks(m, 8, {{"TXTR", Bytes{2, 0, 'a', 0}}, {"OHDR", HeaderChunk(0)}});
                   },
                   "the names of the TXTR chunk at byte 6 run past its end"},
        BrokenCase{"NegativeNameCount",
                   [](const TwoPartModel& m) { return WithChunks(m, 8, {{"TXTR", Bytes{0xFF, 0xFF}}}); },
                   "counts -1 names"},
        BrokenCase{"TooFewBytesForTheGuns",
                   [](const TwoPartModel& m) {
                     Bytes guns = GunsChunk(true);
                     // 59 bytes where the count of 2 asks for 60.
                     guns.resize(guns.size() - 1);
                     return m.File(8, guns, Bytes());
                   },
                   "too few for its 2 guns"},
        BrokenCase{"GunsWithDirectionsInVersion6",
                   [](const TwoPartModel& m) { return m.File(6, GunsChunk(true), Bytes()); },
                   "(version 6 wants them exactly)"},
        BrokenCase{"GunNumberTwice",
                   [](const TwoPartModel& m) {
                     Bytes guns = GunsChunk(true);
                     // Both guns are now number 0, and number 1 is missing.
                     guns[4] = 0;  // the first gun's id, 1, becomes 0
                     return m.File(8, guns, Bytes());
                   },
                   "gun 0 is not one of the numbers 0 to 1, each once"},
        BrokenCase{"GunOnAMissingSubmodel",
                   [](const TwoPartModel& m) {
                     Bytes guns = GunsChunk(true);
                     // The low byte of the 16-bit submodel number. The model's submodels are 0 and
                     // 1, so 2 is the first one outside.
                     guns[6] = 2;  // the first gun's submodel
                     return m.File(8, guns, Bytes());
                   },
                   "gun 1 sits on submodel 2 of 2"},
        BrokenCase{"TooFewBytesForTheAnimation",
                   [](const TwoPartModel& m) {
                     Bytes animation = AnimationChunk();
                     // 36 bytes are left where 2 + 6 x 6 = 38 are needed.
                     animation.resize(animation.size() - 2);
                     return m.File(8, Bytes(), animation);
                   },
                   "too few for its 6 angle triples"},
        BrokenCase{"SecondBytecode",
                   [](const TwoPartModel& m) { return WithChunks(m, 8, {{"IDTA", m.code}}); },
                   "a second IDTA chunk"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// Every cut of a whole file, each in an allocation of exactly its size, so
// that the address checker sees where it ends.
TEST(PofFile, EveryCutOfAFileIsRefused) {
  TwoPartModel model;
  for (int16_t version : {6, 7, 8}) {
    // Version 6 needs guns without directions, which Base() does not make.
    Bytes whole = version == 6 ? model.File(6, GunsChunk(false), AnimationChunk()) : Base(model, version);
    // Stops one short of the whole length. The bytecode comes last, so each cut either loses the
    // IDTA chunk or leaves it shorter than it says, even a cut between two chunks. The first round
    // is a file of 0 bytes.
    for (size_t n = 0; n < whole.size(); ++n) {
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      PofFile read;
      std::string error;
      // ASSERT stops at the first failure; EXPECT could print one for every length.
      ASSERT_FALSE(ReadPofFile(cut.data(), static_cast<uint32_t>(n), read, error)) << version << " cut at " << n;
      ASSERT_FALSE(error.empty()) << n;
    }
  }
}

// Every byte changed: a file that still reads is a model that writes and
// reads back as it is.
TEST(PofFile, EveryChangedByteGivesAnErrorOrAModelThatRoundTrips) {
  TwoPartModel model;
  const Bytes whole = Base(model, 7);
  for (size_t i = 0; i < whole.size(); ++i)
    for (uint8_t change : {0x01, 0x80, 0xFF}) {
      Bytes file = whole;
      file[i] = static_cast<uint8_t>(file[i] ^ change);
      PofFile read;
      std::string error;
      if (!ReadPofFile(file.data(), static_cast<uint32_t>(file.size()), read, error)) {
        // A refusal is fine, but it has to give a reason.
        ASSERT_FALSE(error.empty()) << i;
        continue;
      }
      Bytes written;
      // What the reader takes, the writer must take too: its checks may not be stricter than the
      // reader's.
      ASSERT_TRUE(WritePofFile(read, written, error)) << i << ": " << error;
      PofFile again;
      ASSERT_TRUE(ReadPofFile(written.data(), static_cast<uint32_t>(written.size()), again, error)) << i << ": " << error;
      // The two models are compared, not the two files. A change can turn the id "GUNS" into
      // "FUNS"; such a chunk is skipped on reading and so missing from the written file.
      ASSERT_EQ(DescribePofFileDifference(read, again), "") << i;
    }
}

// Models the writer refuses: each would not read back as it is.
struct RefusedCase {
  const char* name;
  // Spoils one thing in a model that is otherwise good.
  std::function<void(PofFile&)> change;
  const char* error;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedModel : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedModel, IsNotWritten) {
  TwoPartModel two;
  PofFile model = two.Expected(8);
  model.hasGuns = true;
  model.guns = ExpectedGuns(true);
  model.hasAnimation = true;
  model.animation = ExpectedAnimation();
  // The model must pass before the change, or the refusal below would prove nothing about it.
  ASSERT_EQ(CheckPofFile(model), "");
  GetParam().change(model);
  // Filled beforehand, so that the last check shows a failed write empties the caller's bytes.
  Bytes file{1, 2, 3};
  std::string error;
  EXPECT_FALSE(WritePofFile(model, file, error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  EXPECT_TRUE(file.empty());
}

// The expected texts name the submodel, gun, state or value at fault. "NameWithAZero" gives its
// length, 3, because a string made from the literal alone would end at the zero; in the file, too,
// a name ends at its first zero and would read back as "a".
INSTANTIATE_TEST_SUITE_P(
    Models, RefusedModel,
    testing::Values(
        RefusedCase{"Version5", [](PofFile& m) { m.version = 5; }, "version 5"},
        RefusedCase{"ElevenSubmodels", [](PofFile& m) { m.submodels.resize(11, m.submodels[1]); }, "11 submodels"},
        RefusedCase{"OwnParent", [](PofFile& m) { m.submodels[1].parent = 1; }, "submodel 1 has parent 1"},
        RefusedCase{"ParentOutside", [](PofFile& m) { m.submodels[1].parent = 2; }, "submodel 1 has parent 2"},
        // The chain from submodel 0 leads to a parent outside the table.
        RefusedCase{"ParentOutsideUpTheChain",
                    [](PofFile& m) {
                      // The message must name submodel 1, whose parent 7 is outside, and not
                      // submodel 0, whose own parent is in the table.
                      m.submodels[0].parent = 1;
                      m.submodels[1].parent = 7;
                    },
                    "submodel 1 has parent 7"},
        RefusedCase{"NegativeCodeOffset", [](PofFile& m) { m.submodels[0].codeOffset = -1; }, "starts at byte -1"},
        RefusedCase{"GunsWithoutTheirChunk", [](PofFile& m) { m.hasGuns = false; }, "hasGuns is false"},
        RefusedCase{"GunNumberOutside", [](PofFile& m) { m.guns[0].id = 2; }, "gun 2 is not one of"},
        RefusedCase{"GunDirectionInVersion6",
                    [](PofFile& m) {
                      m.version = 6;
                      // The animation is taken out, leaving the guns' directions as the part that
                      // does not suit version 6.
                      m.hasAnimation = false;
                      m.animation.clear();
                    },
                    "which version 6 files do not hold"},
        RefusedCase{"StateOfTooFewSubmodels", [](PofFile& m) { m.animation[2].pop_back(); },
                    "animation state 2 turns 1 submodels of 2"},
        RefusedCase{"AnimationWithoutItsChunk", [](PofFile& m) { m.hasAnimation = false; }, "without an ANIM chunk"},
        RefusedCase{"LongName", [](PofFile& m) { m.textures[1] = std::string(128, 'n'); },
                    "a texture name of 128 characters"},
        RefusedCase{"NameWithAZero", [](PofFile& m) { m.textures[0] = std::string("a\0b", 3); }, "zero byte"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The game's own models: read, written in their own version (which gives
// the game's file byte for byte) or in version 8, and read again: every
// field the same, and an import of the written file delivers what an
// import of the game's file does.
// The shareware models; none when the archive is not beside the project.
std::vector<SampleFile> ShareModels() {
  std::vector<SampleFile> models;
  std::string error;
  // Failing to get the models counts as having none, and the test is then skipped; the message is
  // dropped.
  if (!SharewareModelFiles(models, error)) models.clear();
  return models;
}

// The parameter chooses the version written: true for version 8, false for the model's own.
class ShareModelsRoundTrip : public testing::TestWithParam<bool> {};

TEST_P(ShareModelsRoundTrip, KeepsEveryFieldAndEveryDeliveredByte) {
  const bool toVersion8 = GetParam();
  std::vector<SampleFile> models = ShareModels();
  if (models.empty()) GTEST_SKIP() << "no game archive beside the project";
  TempDir dir;
  // Declared after `dir`, so it is destroyed first, while the folder's object still exists.
  CurrentDirScope cd(dir.Path());
  // Counted so that the test cannot pass on models that have no guns or animation at all.
  int withGuns = 0, withAnimation = 0;
  for (const SampleFile& m : models) {
    PofFile model;
    std::string error;
    ASSERT_TRUE(ReadPofFile(m.bytes.data(), static_cast<uint32_t>(m.bytes.size()), model, error)) << m.name << ": " << error;
    // Goes by the guns themselves: a GUNS chunk that lists none does not count.
    withGuns += model.guns.empty() ? 0 : 1;
    withAnimation += model.hasAnimation ? 1 : 0;
    PofFile converted = model;
    if (toVersion8) converted.version = 8;
    Bytes written;
    ASSERT_TRUE(WritePofFile(converted, written, error)) << m.name << ": " << error;
    // Byte equality holds for the model's own version alone; a version 8 file has another version
    // number and padding.
    if (!toVersion8) {
      EXPECT_EQ(written, m.bytes) << m.name;
    }
    PofFile again;
    ASSERT_TRUE(ReadPofFile(written.data(), static_cast<uint32_t>(written.size()), again, error)) << m.name << ": " << error;
    // Compared with `converted`, not `model`, because the version differs after a conversion.
    EXPECT_EQ(DescribePofFileDifference(converted, again), "") << m.name;

    // The two files are written anew for each model under the same names, so the imports see equal
    // file names each time round.
    ASSERT_TRUE(dir.Write("game.pof", m.bytes));
    ASSERT_TRUE(dir.Write("written.pof", written));
    ImportOutcome game = RunHostImport(LinkedPlugin(), "game.pof");
    ImportOutcome ours = RunHostImport(LinkedPlugin(), "written.pof");
    // The game's file has to import, or comparing the two outcomes would say nothing.
    ASSERT_EQ(game.result, 1) << m.name;
    EXPECT_EQ(DescribeDeliveryDifference(game, ours), "") << m.name;
  }
  EXPECT_GT(withGuns, 0);
  EXPECT_GT(withAnimation, 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, ShareModelsRoundTrip, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           // Names the two runs in the test output instead of numbering them.
                           return std::string(info.param ? "AsVersion8" : "InTheirOwnVersion");
                         });

}  // namespace
