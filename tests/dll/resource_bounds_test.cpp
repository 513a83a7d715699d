// What one import may cost: its peak and its work follow from the bytes of
// the files it read, whatever their headers and counts claim, and every
// allocation that fails ends the import as a failed import that keeps
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dll/common/memory.h"
#include "dll/plugin/exports.h"
#include "dll/plugin/import_run.h"
#include "dll/records/records.h"
#include "dll/texture/bmp_reader.h"
#include "testing/invariants.h"
#include "testing/samples.h"
#include "testing/test_support.h"

namespace {

typedef BytecodeBuilder::Point P;

const char kOutOfMemory[] = "FAILED. Out of memory.";

uint64_t FirstListBytes() {
  uint64_t bytes = 0;
  for (int32_t t : {kVertexRecordType, kFaceRecordType, kTexCoordRecordType, kTextureRecordType,
                    kAnimTextureRecordType, kType2048RecordType, kGroupRecordType})
    bytes += static_cast<uint64_t>(RecordSizeOfType(t)) * kRecordListGrowth;
  return bytes;
}

// Files written into a folder that is the current directory while the
// model "model.pof" in it is imported.
struct Scene {
  std::string name;
  std::vector<SampleFile> files;  // the model first
};

CheckedImport ImportScene(const Scene& scene) {
  TempDir dir;
  for (const SampleFile& f : scene.files) dir.Write(f.name, f.bytes);
  CurrentDirScope cd(dir.Path());
  return RunCheckedImport(LinkedPlugin(), scene.files[0].name.c_str());
}

Scene ModelScene(const std::string& name, const Bytes& model, std::vector<SampleFile> more = {}) {
  Scene s{name, {{"model.pof", model}}};
  for (SampleFile& f : more) s.files.push_back(f);
  return s;
}

std::string SceneName(const testing::TestParamInfo<Scene>& info) { return info.param.name; }
void PrintTo(const Scene& s, std::ostream* os) { *os << s.name; }

// A bitmap header that claims far more pixels than its file holds.
Bytes ClaimingHeader(int32_t width, int32_t height, int32_t bits, size_t fileBytes) {
  Bytes b;
  PutText(b, "BM");
  PutI32(b, static_cast<int32_t>(fileBytes));
  PutI32(b, 0);
  PutI32(b, 54);
  PutI32(b, 40);
  PutI32(b, width);
  PutI32(b, height);
  PutI16(b, 1);
  PutI16(b, bits);
  b.resize(fileBytes, 0x5A);
  return b;
}

class HugeClaimInTinyBitmap : public testing::TestWithParam<int32_t> {};

TEST_P(HugeClaimInTinyBitmap, IsReadWithoutAllocatingItsClaim) {
  const Bytes file = ClaimingHeader(30000, 30000, GetParam(), 100);
  ASSERT_EQ(file.size(), 100u);

  ResetAllocationCount();
  SizePair size = {-1, -1};
  EXPECT_EQ(DecodeBmp(&size, file.data(), static_cast<uint32_t>(file.size())), nullptr);
  EXPECT_EQ(AllocationCount(), 0);
  EXPECT_EQ(size.width, -1);

  // Through the whole import: the texture becomes the placeholder, and the
  // import holds little beyond its record lists.
  CheckedImport m = ImportScene(ModelScene("cube", samples::TexturedCube(), {{"cubeface.bmp", file}}));
  EXPECT_EQ(m.problem, "");
  ASSERT_EQ(m.outcome.result, 1);
  const Delivery* textures = FindDelivery(m.outcome, kTexturesMessage);
  ASSERT_NE(textures, nullptr);
  ASSERT_EQ(textures->count, 1);
  TextureRecord t;
  std::memcpy(&t, textures->bytes.data(), sizeof t);
  EXPECT_EQ(t.sizeCode, kPlaceholderSizeCode);
  EXPECT_LT(m.peakBytes, FirstListBytes() + 128 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Depths, HugeClaimInTinyBitmap, testing::Values(4, 8, 24));

// Bytecodes whose counts claim millions of points, faces or groups in a
// few hundred bytes.
Bytes Claims(int opcode, int instructions) {
  BytecodeBuilder code;
  code.Points({{0, 0, 0}});
  for (int i = 0; i < instructions; ++i) {
    Bytes claim;
    PutI16(claim, opcode);
    PutI16(claim, 32767);
    claim.resize(32, 0);
    code.Raw(claim);
  }
  code.End();
  return PofBuilder(8).Header(0).Bytecode(code.code).file;
}

struct ClaimCase {
  std::string name;
  int opcode;
};

void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.name; }

class CountClaims : public testing::TestWithParam<ClaimCase> {};

TEST_P(CountClaims, CostOnlyWhatTheBytesHold) {
  // 100 instructions of 32767 each: 3.3 million claimed.
  Bytes model = Claims(GetParam().opcode, 100);
  CheckedImport m = ImportScene(ModelScene(GetParam().name, model));
  EXPECT_EQ(m.problem, "");
  ASSERT_EQ(m.outcome.result, 1);
  const Delivery* vertices = FindDelivery(m.outcome, kVerticesMessage);
  ASSERT_NE(vertices, nullptr);
  EXPECT_EQ(vertices->count, 1) << "only the one point the bytes hold";
  EXPECT_EQ(FindDelivery(m.outcome, kFacesMessage)->count, 0);
  EXPECT_LE(FindDelivery(m.outcome, kGroupsMessage)->count, 0);
  EXPECT_LT(m.peakBytes, FirstListBytes() + 64 * 1024);
  EXPECT_LT(m.workBytes, FirstListBytes() + 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Opcodes, CountClaims,
                         testing::Values(ClaimCase{"Points", 1}, ClaimCase{"FlatPolygon", 2},
                                         ClaimCase{"TexturedPolygon", 3}, ClaimCase{"SubmodelPoints", 7}),
                         [](const testing::TestParamInfo<ClaimCase>& info) { return info.param.name; });

// Large honest models: the lists grow, and what they cost in all stays a
// fixed multiple of what they end up holding. Each model is made by its
// test (megabytes each, which every start of the test program would
// otherwise make).
struct LargeCase {
  std::string name;
  Bytes (*model)();
  uint32_t message;
  int32_t records;
};

Bytes ManyFaces() {
  BytecodeBuilder code;
  std::vector<int32_t> fan(32767);
  for (size_t i = 0; i < fan.size(); ++i) fan[i] = static_cast<int32_t>(i % 3);
  for (int i = 0; i < 16; ++i) code.FlatPolygon(0x7FFF, fan);
  code.End();
  return PofBuilder(8).Bytecode(code.code).file;
}

Bytes ManyPoints() {
  BytecodeBuilder code;
  std::vector<P> points(32767, P{1, 2, 3});
  for (int i = 0; i < 10; ++i) code.Points(points);
  code.End();
  return PofBuilder(8).Bytecode(code.code).file;
}

void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.name; }

class LargeModel : public testing::TestWithParam<LargeCase> {};

TEST_P(LargeModel, CostsAFixedMultipleOfWhatItHolds) {
  const Bytes model = GetParam().model();
  CheckedImport m = ImportScene(ModelScene(GetParam().name, model));
  EXPECT_EQ(m.problem, "");
  ASSERT_EQ(m.outcome.result, 1);
  const Delivery* d = FindDelivery(m.outcome, GetParam().message);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->count, GetParam().records);
  uint64_t held = d->bytes.size();
  EXPECT_LT(m.workBytes, 2 * FirstListBytes() + 2 * model.size() + 4 * held)
      << "the lists' growth copies their records a bounded number of times";
  EXPECT_LT(m.allocations, 64);
}

INSTANTIATE_TEST_SUITE_P(Lists, LargeModel,
                         testing::Values(LargeCase{"FlatFaces", &ManyFaces, kFacesMessage, 16 * 32765},
                                         LargeCase{"Points", &ManyPoints, kVerticesMessage, 10 * 32767}),
                         [](const testing::TestParamInfo<LargeCase>& info) { return info.param.name; });

// A model of more than 10000 records of two kinds, so that its lists grow.
Bytes GrowingModel() {
  BytecodeBuilder code;
  code.Points(std::vector<P>(10001, P{kFixedOne, 0, 0}));
  std::vector<int32_t> fan(10003, 0);
  code.FlatPolygon(0x1234, fan);
  code.End();
  return PofBuilder(8).Header(0).Textures({"cubeface", "missing"}).Bytecode(code.code).file;
}

std::vector<Scene> FailureScenes() {
  return {
      ModelScene("TexturedCube", samples::TexturedCube(), {{"cubeface.bmp", samples::CubeFaceBitmap()}}),
      ModelScene("TwoPartsResampled", samples::TwoParts(), {{"cubeface.bmp", MakeBmp24(3, 1, samples::Ramp(9, 0, 40))}}),
      ModelScene("AnimatedFrames", samples::TexturedCube(),
                 {{"cubeface.bmp", samples::CubeFaceBitmap()},
                  {"cubeface1.bmp", MakeBmp24(3, 1, samples::Ramp(9, 0, 40))},
                  {"cubeface2.bmp", Bytes()}}),
      ModelScene("PlaceholderOnly", samples::TexturedCube()),
      ModelScene("GrowingLists", GrowingModel(), {{"cubeface.bmp", samples::CubeFaceBitmap()}}),
  };
}

class AllocationFailure : public testing::TestWithParam<Scene> {};

TEST_P(AllocationFailure, AtEveryStepFailsTheImportAndKeepsNothing) {
  CheckedImport clean = ImportScene(GetParam());
  ASSERT_EQ(clean.problem, "");
  ASSERT_EQ(clean.outcome.result, 1);
  ASSERT_GT(clean.allocations, 7);
  for (int n = 1; n <= clean.allocations; ++n) {
    FailAllocationAfter(n);
    CheckedImport m = ImportScene(GetParam());
    FailAllocationAfter(0);
    EXPECT_EQ(m.problem, "") << "allocation " << n;
    EXPECT_EQ(m.outcome.result, 0) << "allocation " << n;
    EXPECT_TRUE(m.outcome.deliveries.empty()) << "allocation " << n;
    ASSERT_EQ(m.outcome.messageBoxes.size(), 1u) << "allocation " << n;
    EXPECT_STREQ(m.outcome.messageBoxes[0].text, kOutOfMemory) << "allocation " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, AllocationFailure, testing::ValuesIn(FailureScenes()), SceneName);

// A 256 x 256 image (a 4-bit file of 32 KB) as the first frame and many
// empty files behind it: every later frame becomes a white image of the
// first frame's size, so each name costs 196 KB a file.
Scene ManyFrames(int names, int files) {
  Bytes first = MakeBmpIndexed(256, 256, 4, samples::Ramp(48, 0, 16), samples::Ramp(65536, 0, 1));
  std::vector<std::string> textures(static_cast<size_t>(names), "a");
  Scene s = ModelScene("ManyFrames", PofBuilder(8).Textures(textures).Bytecode(BytecodeBuilder().End().code).file);
  s.files.push_back({"a000.bmp", first});
  for (int i = 1; i < files; ++i) {
    std::string n = std::to_string(i);
    s.files.push_back({"a" + std::string(3 - n.size(), '0') + n + ".bmp", Bytes()});
  }
  return s;
}

TEST(ImportCeiling, EndsARunawayImportAsOutOfMemory) {
  const size_t kCeiling = 24u * 1024u * 1024u;
  SetImportMemoryCeiling(kCeiling);
  // 10 names of 40 frames: 78 MB of frames, far beyond the ceiling.
  CheckedImport m = ImportScene(ManyFrames(10, 40));
  SetImportMemoryCeiling(0);
  EXPECT_EQ(m.problem, "");
  EXPECT_EQ(m.outcome.result, 0);
  EXPECT_TRUE(m.outcome.deliveries.empty());
  ASSERT_EQ(m.outcome.messageBoxes.size(), 1u);
  EXPECT_STREQ(m.outcome.messageBoxes[0].text, kOutOfMemory);
  EXPECT_LE(m.peakBytes, kCeiling);
}

TEST(ImportCeiling, LeavesRoomForWhatFits) {
  SetImportMemoryCeiling(24u * 1024u * 1024u);
  CheckedImport m = ImportScene(ManyFrames(2, 20));  // 7.7 MB of frames
  SetImportMemoryCeiling(0);
  EXPECT_EQ(m.problem, "");
  ASSERT_EQ(m.outcome.result, 1);
  const Delivery* animated = FindDelivery(m.outcome, kAnimTexturesMessage);
  ASSERT_NE(animated, nullptr);
  EXPECT_EQ(animated->count, 2);
}

// What the exports do when an exception (a failed allocation inside the
// C++ library) cuts an import short: the import fails as out of memory,
// with its one message box, and keeps nothing the host never received.
TEST(AbandonedImport, FailsAsOutOfMemoryAndKeepsNothing) {
  TrackAllocations(true);
  ASSERT_TRUE(CreateImportLists());
  TextureRecord still = {};
  still.pixels = NewPlaceholderImage();
  ASSERT_TRUE(TextureList().Add(&still));
  AnimTextureRecord animated = {};
  animated.frameCount = 2;
  animated.frames = static_cast<TextureRecord*>(AllocZeroedBytes(2 * sizeof(TextureRecord)));
  animated.frames[0].pixels = NewPlaceholderImage();
  animated.frames[1].pixels = NewPlaceholderImage();
  ASSERT_TRUE(AnimTextureList().Add(&animated));
  BeginMessageBoxCapture();
  AbandonImport();
  ASSERT_EQ(CapturedMessageBoxCount(), 1);
  EXPECT_STREQ(CapturedMessageBox(0)->text, kOutOfMemory);
  EndMessageBoxCapture();
  EXPECT_EQ(TrackedBlockCount(), 0) << TrackedBlockBytes() << " bytes kept";
  TrackAllocations(false);
}

}  // namespace
