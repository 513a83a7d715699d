// A 32-bit host has 2 GB of addresses (4 GB natively), and the buffers the
// plug-in keeps, a large model and the host's own data can use them up.
// The host here fills its address space with ballast of its own until only
// a few megabytes are left: an import then fails cleanly with "FAILED. Out
// of memory." and its box, the host goes on, and once the ballast is gone
// the next import delivers what one before it did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/plugin/exports.h"
#include "dll/records/records.h"
#include "testing/invariants.h"
#include "testing/session_probes.h"
#include "testing/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define POFIMPORT_ADDRESS_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POFIMPORT_ADDRESS_CHECKER 1
#endif
#endif

namespace {

const size_t kMegabyte = 1024 * 1024;
// Left free for the host's own needs and the failure box.
const size_t kHeadroom = 8 * kMegabyte;

// A model whose file alone is larger than the headroom: a small shape and
// a chunk of data that no reader knows (read with the file, then skipped).
Bytes LargeModel() {
  BytecodeBuilder code;
  code.Points({{0, 0, 0}, {kFixedOne, 0, 0}, {0, kFixedOne, 0}}).FlatPolygon(0x7C00, {0, 1, 2}).End();
  return PofBuilder(8).Header(0).Chunk("DATA", Bytes(2 * kHeadroom, 0x33)).Bytecode(code.code).file;
}

// A model whose textures, kept for the host, need more than the headroom:
// 60 names of one 256 x 256 bitmap, each a buffer of 192 KB of its own.
Bytes ManyTexturesModel() {
  std::vector<std::string> names(60, "big");
  BytecodeBuilder code;
  code.Points({{0, 0, 0}, {kFixedOne, 0, 0}, {0, kFixedOne, 0}});
  code.TexturedPolygon(59, {0, 1, 2}, {{0, 0}, {kFixedOne / 2, 0}, {0, kFixedOne / 2}});
  code.End();
  return PofBuilder(8).Header(0).Textures(names).Bytecode(code.code).file;
}

Bytes BigBitmap() {
  Bytes pixels;
  for (int i = 0; i < 256 * 256; ++i) {
    pixels.push_back(static_cast<uint8_t>(i));
    pixels.push_back(static_cast<uint8_t>(i >> 8));
    pixels.push_back(0x5A);
  }
  return MakeBmp24(256, 256, pixels);
}

struct ExhaustionCase {
  const char* name;
  Bytes (*model)();
};

class ExhaustedAddressSpace : public BuiltModuleTest, public testing::WithParamInterface<ExhaustionCase> {
 protected:
  void SetUp() override {
#if defined(POFIMPORT_ADDRESS_CHECKER)
    GTEST_SKIP() << "the address checker keeps address space of its own, which ballast would take from it";
#endif
    BuiltModuleTest::SetUp();
  }
};

// Frees the ballast however the test ends.
struct BallastScope {
  explicit BallastScope(size_t headroom) : ballast(FillAddressSpace(headroom)) {}
  ~BallastScope() { FreeBallast(ballast); }
  Ballast* ballast;
};

TEST_P(ExhaustedAddressSpace, FailsCleanlyAndWorksAgainOnceFreed) {
  TempDir dir;
  CurrentDirScope cd(dir.Path());
  ASSERT_TRUE(dir.Write("model.pof", GetParam().model()));
  ASSERT_TRUE(dir.Write("big.bmp", BigBitmap()));
  ImportOutcome before = RunHostImport(api_, "model.pof");
  ASSERT_EQ(before.result, 1);
  // A host has its windows up long before its memory runs out; so has this
  // one. Under wine the first box of a thread opens the display, which
  // needs memory of its own: opened under the ballast it would fail, and
  // the process would create no thread afterwards.
  ASSERT_EQ(RunHostImport(api_, "no-such-model-for-the-first-box.pof").messageBoxes.size(), 1u);

  // While the ballast is there the test only records: a check that
  // fails needs memory of the test framework's own (a thread, even).
  std::vector<ImportOutcome> starved;
  size_t ballastBytes = 0, largestFree = 0;
  {
    BallastScope ballast(kHeadroom);
    ballastBytes = BallastBytes(ballast.ballast);
    largestFree = LargestFreeAddressBlock();
    starved.reserve(2);
    for (int attempt = 0; attempt < 2; ++attempt) starved.push_back(RunHostImport(api_, "model.pof"));
  }
  ASSERT_GT(ballastBytes, 0u);
  // Little was left: the headroom, and slivers too small to count.
  EXPECT_LE(largestFree, kHeadroom + kMegabyte) << ballastBytes << " bytes of ballast";
  for (size_t attempt = 0; attempt < starved.size(); ++attempt) {
    const ImportOutcome& o = starved[attempt];
    EXPECT_EQ(o.result, 0) << attempt;
    EXPECT_TRUE(o.deliveries.empty()) << attempt;
    ASSERT_EQ(o.messageBoxes.size(), 1u) << attempt;
    EXPECT_STREQ(o.messageBoxes[0].text, "FAILED. Out of memory.");
    EXPECT_FALSE(o.messageBoxes[0].hasOwner);
    EXPECT_TRUE(o.messageBoxes[0].okButtonOnly);
  }

  ImportOutcome after = RunHostImport(api_, "model.pof");
  EXPECT_EQ(DescribeDeliveryDifference(before, after), "");
}

INSTANTIATE_TEST_SUITE_P(Models, ExhaustedAddressSpace,
                         testing::Values(ExhaustionCase{"LargeModel", &LargeModel},
                                         ExhaustionCase{"ManyTextures", &ManyTexturesModel}),
                         [](const testing::TestParamInfo<ExhaustionCase>& info) { return std::string(info.param.name); });

}  // namespace
