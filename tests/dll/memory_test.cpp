// The memory bookkeeping of dll/common/memory.h where a block changes size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>

#include "dll/common/memory.h"

namespace {

struct ResizeCase {
  const char* name;
  size_t from, to;  // from 0: a null block
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

// The odd factor makes the pattern repeat only after 256 bytes: bytes 0, 1 and 2 are 3, 10 and 17.
// A copy shifted by fewer than 256 bytes therefore shows.
uint8_t PatternByte(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

class Resize : public testing::TestWithParam<ResizeCase> {};

TEST_P(Resize, KeepsTheFirstBytesAndTheBookkeeping) {
  const ResizeCase c = GetParam();
  ClearAllocationFailure();
  const size_t heldBefore = HeldBytes();
  TrackAllocations(true);
  // From 0 the resize starts with a null pointer and has to act as a plain allocation; the fill
  // loop below then runs zero times.
  uint8_t* p = c.from ? static_cast<uint8_t*>(AllocBytes(c.from)) : nullptr;
  for (size_t i = 0; i < c.from; ++i) p[i] = PatternByte(i);
  uint8_t* q = static_cast<uint8_t*>(ResizeBytes(p, c.to));
  // This holds for ToNothing too: a resize to 0 returns a real block with a tracked size of 0,
  // which still has to be freed.
  ASSERT_NE(q, nullptr);
  EXPECT_FALSE(AllocationFailed());
  for (size_t i = 0; i < std::min(c.from, c.to); ++i) ASSERT_EQ(q[i], PatternByte(i)) << i;
  if (c.to) std::memset(q, 0xA5, c.to);  // every byte of the new size is there to write
  size_t tracked = 0;
  EXPECT_TRUE(TrackedBlockSize(q, &tracked));
  EXPECT_EQ(tracked, c.to);
  // One and not two: when the bytes move to a new block, the old one must have left the table.
  EXPECT_EQ(TrackedBlockCount(), 1);
  EXPECT_GE(HeldBytes() - heldBefore, c.to);
  FreeBytes(q);
  EXPECT_EQ(TrackedBlockCount(), 0);
  EXPECT_EQ(HeldBytes(), heldBefore) << "the held count returns to where it was";
  TrackAllocations(false);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resize,
                         testing::Values(ResizeCase{"GrowSmall", 24, 200}, ResizeCase{"GrowLarge", 240000, 3600000},
                                         ResizeCase{"GrowSmallToLarge", 100, 2000000},
                                         ResizeCase{"ShrinkLargeToSmall", 3000000, 100},
                                         ResizeCase{"Same", 5000, 5000}, ResizeCase{"ToNothing", 5000, 0},
                                         ResizeCase{"FromNull", 0, 1000}),
                         [](const testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

TEST(ResizeBytes, FailureKeepsTheBlockAndMarksTheImport) {
  ClearAllocationFailure();
  TrackAllocations(true);
  uint8_t* p = static_cast<uint8_t*>(AllocBytes(64));
  for (size_t i = 0; i < 64; ++i) p[i] = PatternByte(i);
  // With 1 the very next allocation fails, here the one inside ResizeBytes. The call then returns
  // null, but p stays intact, tracked and owned by the caller, who still frees it below.
  FailAllocationAfter(1);
  EXPECT_EQ(ResizeBytes(p, 1 << 20), nullptr);
  FailAllocationAfter(0);
  EXPECT_TRUE(AllocationFailed());
  for (size_t i = 0; i < 64; ++i) ASSERT_EQ(p[i], PatternByte(i)) << i;
  size_t tracked = 0;
  EXPECT_TRUE(TrackedBlockSize(p, &tracked));
  EXPECT_EQ(tracked, 64u);
  FreeBytes(p);
  EXPECT_EQ(TrackedBlockCount(), 0);
  TrackAllocations(false);
  ClearAllocationFailure();
}

TEST(ResizeBytes, TheCeilingCountsTheNewSizeOnTopOfTheOld) {
  SetImportMemoryCeiling(1u << 20);
  ClearAllocationFailure();
  void* p = AllocBytes(600u << 10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ResizeBytes(p, 700u << 10), nullptr) << "600 KB held and 700 KB more do not fit 1 MB";
  EXPECT_TRUE(AllocationFailed());
  ClearAllocationFailure();
  // A shrink is charged in full as well: 614400 bytes held plus 307200 new ones make 921600, which
  // fits the ceiling of 1048576.
  void* q = ResizeBytes(p, 300u << 10);
  EXPECT_NE(q, nullptr);
  // After a failed resize p is still the live block, so exactly one of the two pointers is freed.
  FreeBytes(q ? q : p);
  SetImportMemoryCeiling(0);
  ClearAllocationFailure();
}

TEST(ResizeBytes, ThePeakCountsTheResizedBlockOnce) {
  ClearAllocationFailure();
  void* p = AllocBytes(1u << 20);
  void* q = ResizeBytes(p, 3u << 20);
  ASSERT_NE(q, nullptr);
  EXPECT_GE(ImportPeakBytes(), 3u << 20);
  // Old and new block together would be exactly 1 + 3 = 4 MB, hence the strict comparison.
  EXPECT_LT(ImportPeakBytes(), 4u << 20) << "not the old and the new block together";
  FreeBytes(q);
  ClearAllocationFailure();
}

}  // namespace
