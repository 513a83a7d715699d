// Every sample model and every bitmap fixture, cut at every length and with
// every byte changed, through the whole import: each must end in a clean
// failure or a model that keeps every invariant, holds nothing but what it
// delivered, and stays within its memory and work limits. Each cut is a
// file of exactly that length, read into a buffer of exactly that size, so
// the address checker of the sanitizer build sees its end.
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cctype>
#include <string>
#include <vector>

#include "testing/invariants.h"
#include "testing/samples.h"
#include "testing/test_support.h"

namespace {

struct Mutation {
  enum Kind { kCut, kPlusOne, kMinusOne, kZero, kAllOnes } kind;
  size_t position;
};

const Mutation::Kind kByteChanges[] = {Mutation::kPlusOne, Mutation::kMinusOne, Mutation::kZero,
                                       Mutation::kAllOnes};

std::string Describe(const Mutation& m) {
  static const char* const kNames[] = {"cut at", "+1 at", "-1 at", "0 at", "0xFF at"};
  return std::string(kNames[m.kind]) + " " + std::to_string(m.position);
}

Bytes Apply(const Bytes& original, const Mutation& m) {
  if (m.kind == Mutation::kCut) return Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(m.position));
  Bytes b = original;
  uint8_t& v = b[m.position];
  switch (m.kind) {
    case Mutation::kPlusOne: v = static_cast<uint8_t>(v + 1); break;
    case Mutation::kMinusOne: v = static_cast<uint8_t>(v - 1); break;
    case Mutation::kZero: v = 0; break;
    default: v = 0xFF; break;
  }
  return b;
}

// The cut at each position (the empty file for 0) and every change of the
// byte there.
std::vector<Mutation> MutationsAt(const std::vector<size_t>& positions) {
  std::vector<Mutation> all;
  for (size_t p : positions) all.push_back({Mutation::kCut, p});
  for (size_t p : positions)
    for (Mutation::Kind k : kByteChanges) all.push_back({k, p});
  return all;
}

std::vector<size_t> AllPositions(size_t size) {
  std::vector<size_t> p;
  for (size_t i = 0; i < size; ++i) p.push_back(i);
  return p;
}

// Every position of a small bitmap. In a larger one, where each import
// costs more, every byte of its headers and colour table (up to where its
// pixel rows begin) and of its last 64 bytes, and every seventh byte of the
// rows in between, where every byte plays the same part. Under wine, where
// every file access costs ten times as much, the colour table too is swept
// at every ninth byte only.
std::vector<size_t> BitmapPositions(const Bytes& bitmap) {
#if defined(_WIN32)
  const size_t kSmall = 256, kTail = 8, kStride = 9;
  const size_t kWhole = 54;
#else
  const size_t kSmall = 1024, kTail = 64, kStride = 7;
  const size_t kWhole = bitmap.size() >= 14 ? static_cast<size_t>(bitmap[10] | bitmap[11] << 8 | bitmap[12] << 16) : 0;
#endif
  std::vector<size_t> p;
  for (size_t i = 0; i < bitmap.size(); ++i)
    if (bitmap.size() <= kSmall || i < kWhole || i + kTail >= bitmap.size() || i % kStride == 0) p.push_back(i);
  return p;
}

// The record lists of every import take 8.76 MB at once. For the thousands
// of imports of a sweep the heap keeps such blocks instead of mapping and
// zeroing fresh pages for each one, which would take most of the time.
void KeepLargeBlocksInTheHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
}

std::string SampleName(const testing::TestParamInfo<SampleFile>& info) {
  std::string name;
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// A folder that is the current directory, with the model written as
// "model.pof" in it; reports the first few faults and then stops.
class SweepRun {
 public:
  explicit SweepRun(const std::string& what) : what_(what), cd_(dir_.Path()) { KeepLargeBlocksInTheHeap(); }
  const TempDir& Dir() const { return dir_; }

  // False once enough faults are reported.
  bool Import(const Mutation& m) {
    std::string problem = RunCheckedImport(LinkedPlugin(), "model.pof").problem;
    if (!problem.empty()) {
      ADD_FAILURE() << what_ << ", " << Describe(m) << ": " << problem;
      if (++faults_ >= 5) return false;
    }
    return true;
  }

 private:
  std::string what_;
  TempDir dir_;
  CurrentDirScope cd_;
  int faults_ = 0;
};

class ModelSweep : public testing::TestWithParam<SampleFile> {};

TEST_P(ModelSweep, EveryCutAndChangedByteEndsCleanly) {
  const Bytes& model = GetParam().bytes;
  SweepRun run(GetParam().name);
  // The models' texture is there, so that their texture lookups find it.
  ASSERT_TRUE(run.Dir().Write("cubeface.bmp", samples::CubeFaceBitmap()));
  for (const Mutation& m : MutationsAt(AllPositions(model.size()))) {
    ASSERT_TRUE(run.Dir().Write("model.pof", Apply(model, m)));
    if (!run.Import(m)) break;
  }
}

INSTANTIATE_TEST_SUITE_P(SampleModels, ModelSweep, testing::ValuesIn(SampleModels()), SampleName);

// Each bitmap as the one file of the cube's texture, and as the second
// frame of an animated texture whose first frame is intact: the first is
// fitted by its own size, the second to the first frame's size.
class BitmapSweep : public testing::TestWithParam<SampleFile> {};

TEST_P(BitmapSweep, EveryCutAndChangedByteEndsCleanly) {
  const Bytes& bitmap = GetParam().bytes;
  const std::vector<Mutation> mutations = MutationsAt(BitmapPositions(bitmap));
  {
    SweepRun run(GetParam().name + " as the only file");
    ASSERT_TRUE(run.Dir().Write("model.pof", samples::TexturedCube()));
    for (const Mutation& m : mutations) {
      ASSERT_TRUE(run.Dir().Write("cubeface.bmp", Apply(bitmap, m)));
      if (!run.Import(m)) break;
    }
  }
  {
    SweepRun run(GetParam().name + " as a second frame");
    ASSERT_TRUE(run.Dir().Write("model.pof", samples::TexturedCube()));
    ASSERT_TRUE(run.Dir().Write("cubeface.bmp", samples::CubeFaceBitmap()));
    for (const Mutation& m : mutations) {
      ASSERT_TRUE(run.Dir().Write("cubeface1.bmp", Apply(bitmap, m)));
      if (!run.Import(m)) break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SampleBitmaps, BitmapSweep, testing::ValuesIn(SampleBitmaps()), SampleName);

}  // namespace
