/*
 * Judges the outcome of a plug-in import run by the test host, and reports each verdict as a
 * string that is empty when all is well and otherwise names the first fault found.
 * RunCheckedImport ties the parts together: it resets the shared memory and file counters, runs
 * the import, copies the counters, then checks the delivered lists, the blocks still held, the
 * peak and the total work, in that order. The list checks come first because the block check
 * follows the frame counts and pointers in the same records. DescribeDeliveryDifference stands
 * apart and compares two outcomes with each other.
 */
#include "testing/invariants.h"

#include <cstddef>
#include <cstring>
#include <sstream>

#include "dll/common/file_bytes.h"
#include "dll/common/memory.h"
#include "dll/records/record_list.h"
#include "protocol/host_protocol.h"

namespace {

// The search stops at size bytes, so a field that lacks its zero is reported without reading past
// its end.
bool Terminated(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

bool IsFittedSide(int32_t side) {
  return side == 8 || side == 16 || side == 32 || side == 64 || side == 128 || side == 256;
}

// The tests run in order and only the first problem is kept. The order matters for the size
// comparison: both sides are known to be between 8 and 256 by then, so the product cannot
// overflow. A 64 by 64 texture must come with 64 * 64 * 3 = 12288 bytes in `pixels`, the copy kept
// in the delivery.
std::string CheckTexture(const TextureRecord& t, const std::vector<uint8_t>& pixels, const char* what, int32_t i) {
  SizePair size = SizeFromSizeCode(t.sizeCode);
  const char* problem = nullptr;
  if (t.reserved != 0) problem = "reserved is not 0";
  else if (!t.pixels) problem = "no pixel buffer";
  else if (!IsFittedSide(size.width) || !IsFittedSide(size.height) || (t.sizeCode & ~0xFFFF) != 0)
    problem = "size code of no fitted size";
  else if (pixels.size() != static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3)
    problem = "pixel buffer not copied whole";
  else if (!Terminated(t.name, sizeof t.name))
    problem = "name not terminated";
  if (!problem) return std::string();
  std::ostringstream e;
  // std::hex is set after the index is written, so the index prints in decimal and only the size
  // code in hexadecimal.
  e << what << " " << i << ": " << problem << " (size code 0x" << std::hex << t.sizeCode << ")";
  return e.str();
}

}  // namespace

std::string CheckImportInvariants(const ImportOutcome& outcome) {
  const std::vector<Delivery>& d = outcome.deliveries;
  for (size_t i = 0; i < d.size(); ++i) {
    // The range test must stand before the table lookup, as an import could deliver more lists
    // than kDeliveries has entries. A shorter run that starts correctly passes here, which a
    // refused import needs; the full count is demanded further down.
    if (i >= static_cast<size_t>(kDeliveryCount) || d[i].message != kDeliveries[i].message) return "message " + std::to_string(d[i].message) + " out of order";
    // Storage is required even for a list whose count is 0.
    if (d[i].address == 0) return std::string(NameOfMessage(d[i].message)) + " delivered without storage";
    if (d[i].count < 0) return std::string(NameOfMessage(d[i].message)) + " with a negative count";
  }
  if (outcome.result != 1) {
    if (outcome.result != 0) return "result " + std::to_string(outcome.result);
    if (outcome.messageBoxes.size() != 1) return "a failed import showed " + std::to_string(outcome.messageBoxes.size()) + " message boxes";
    // Lists go out only after a successful load, so a failed import that
    // delivered any was refused by the host, and says so.
    bool refused = std::strcmp(outcome.messageBoxes[0].text, kDeliveryRefusedText) == 0;
    // This line and the next make the two facts go together: in a failed import, lists were
    // delivered exactly when the message box carries the refusal text.
    if (!d.empty() && !refused) return "a failed load delivered " + std::to_string(d.size()) + " lists";
    if (d.empty() && refused) return "a refusal reported with nothing delivered";
    return "";
  }
  // The loop above accepts any correct beginning of the sequence. Only with the full count is
  // every DeliveryPosition below a valid index into d.
  if (d.size() != static_cast<size_t>(kDeliveryCount))
    return "a successful import delivered " + std::to_string(d.size()) + " lists";
  if (!outcome.messageBoxes.empty()) return "a successful import showed a message box";
  // Every list in its place, as checked above.
  const Delivery& faces = d[DeliveryPosition(kFacesMessage)];
  const Delivery& groups = d[DeliveryPosition(kGroupsMessage)];
  const Delivery& vertices = d[DeliveryPosition(kVerticesMessage)];
  const Delivery& texCoords = d[DeliveryPosition(kTexCoordsMessage)];
  const Delivery& textures = d[DeliveryPosition(kTexturesMessage)];
  const Delivery& animated = d[DeliveryPosition(kAnimTexturesMessage)];
  if (d[DeliveryPosition(kType2048Message)].count != 0) return "the type 2048 list is not empty";

  for (int32_t i = 0; i < groups.count; ++i) {
    GroupRecord g = RecordAt<GroupRecord>(groups, i);
    std::string expected = "group " + std::to_string(i + 1);
    // Names count from 1 while records count from 0, so record 0 must be called "group 1". The
    // comparison is bounded by the field, which may lack a terminator.
    if (std::strncmp(g.name, expected.c_str(), sizeof g.name) != 0) return "group " + std::to_string(i) + " misnamed";
    // "group 1" has 7 characters, so byte 7 and all bytes after it must be 0. This also catches
    // leftovers behind the terminator, which a string comparison does not see.
    for (size_t k = expected.size(); k < sizeof g.name; ++k)
      if (g.name[k] != 0) return "group " + std::to_string(i) + " not zero-filled";
  }
  for (int32_t i = 0; i < vertices.count; ++i) {
    VertexRecord v = RecordAt<VertexRecord>(vertices, i);
    // Group numbers are counted from 1 like the names, and 0 is accepted as well. With 3 groups
    // the values 0 to 3 pass and 4 fails, which is why the upper test is > and not >=.
    if (v.groupNumber < 0 || v.groupNumber > groups.count)
      return "vertex " + std::to_string(i) + " names group " + std::to_string(v.groupNumber);
    if (v.reserved1 != 0 || v.reserved2 != 0) return "vertex " + std::to_string(i) + " reserved fields set";
  }
  for (int32_t i = 0; i < faces.count; ++i) {
    FaceRecord f = RecordAt<FaceRecord>(faces, i);
    if (f.flags != kFaceFlags) return "face " + std::to_string(i) + " flags";
    if ((f.color & 0xFF000000) != 0) return "face " + std::to_string(i) + " colour top byte";
  }
  // Starting at -1 lets face 0 pass and rejects negative indices. Since each index must exceed the
  // last, a face has at most one tex-coord and the list follows face order: 0, 2, 5 passes, 0, 2,
  // 2 fails.
  int32_t previousFace = -1;
  for (int32_t i = 0; i < texCoords.count; ++i) {
    TexCoordRecord t = RecordAt<TexCoordRecord>(texCoords, i);
    std::string which = "tex-coord " + std::to_string(i);
    if (t.faceIndex <= previousFace || t.faceIndex >= faces.count) return which + " names face " + std::to_string(t.faceIndex);
    previousFace = t.faceIndex;
    if (t.animated != 0 && t.animated != 1) return which + " animated flag " + std::to_string(t.animated);
    // listIndex counts within one of two separate lists, and the flag says which, so the flag has
    // to be checked first.
    int32_t listCount = t.animated ? animated.count : textures.count;
    if (t.listIndex < 0 || t.listIndex >= listCount) return which + " names texture " + std::to_string(t.listIndex);
    // faceIndex was checked against faces.count above, so this read stays inside the face list.
    FaceRecord f = RecordAt<FaceRecord>(faces, t.faceIndex);
    if (f.color != kTexturedFaceColor) return which + " on a face that is not textured";
    // Texel coordinates run from 0 to 64 with both ends allowed, whatever the size of the texture
    // named.
    int32_t texels[] = {t.uA, t.vA, t.uB, t.vB, t.uC, t.vC};
    for (int32_t texel : texels)
      if (texel < 0 || texel > 64) return which + " texel " + std::to_string(texel);
  }
  for (int32_t i = 0; i < textures.count; ++i) {
    // A still texture keeps its pixels as a single frame, hence the [0]; an animated one has an
    // entry for each frame.
    std::string problem = CheckTexture(RecordAt<TextureRecord>(textures, i), textures.pixels[static_cast<size_t>(i)][0], "texture", i);
    if (!problem.empty()) return problem;
  }
  for (int32_t i = 0; i < animated.count; ++i) {
    AnimTextureRecord a = RecordAt<AnimTextureRecord>(animated, i);
    std::string which = "animated texture " + std::to_string(i);
    if (a.headerValue != kAnimTextureHeaderValue) return which + " header value";
    if (a.frameCount < 2) return which + " has " + std::to_string(a.frameCount) + " frames";
    // The frame array is read through this pointer below, so null has to be ruled out first.
    if (!a.frames) return which + " has no frame array";
    if (!Terminated(a.name, sizeof a.name)) return which + " name not terminated";
    const std::vector<std::vector<uint8_t>>& frames = animated.pixels[static_cast<size_t>(i)];
    // Without this match, frames[k] below could run past the copied buffers.
    if (frames.size() != static_cast<size_t>(a.frameCount)) return which + " frames not copied";
    for (int32_t k = 0; k < a.frameCount; ++k) {
      // All frames must share the size of frame 0; CheckTexture then checks that size itself.
      if (a.frames[k].sizeCode != a.frames[0].sizeCode) return which + " frame size codes differ";
      std::string problem = CheckTexture(a.frames[k], frames[static_cast<size_t>(k)], "frame", k);
      if (!problem.empty()) return which + " " + problem;
    }
  }
  return "";
}

namespace {

// The record bytes with the pointer fields (which differ between any two
// imports) set to zero.
std::vector<uint8_t> WithoutAddresses(const std::vector<uint8_t>& bytes, size_t recordSize, size_t pointerOffset) {
  // Works on a copy, so the recorded delivery stays as the host received it. recordSize must be
  // above 0 for the loop to advance, and a tail shorter than one record is left untouched.
  std::vector<uint8_t> out = bytes;
  for (size_t at = 0; at + recordSize <= out.size(); at += recordSize)
    std::memset(out.data() + at + pointerOffset, 0, sizeof(void*));
  return out;
}

// A frame array's records as the bytes the host received.
std::vector<uint8_t> BytesOf(const std::vector<TextureRecord>& records) {
  // The whole record is taken as raw bytes, pointer field included, so the result goes through
  // WithoutAddresses before it is compared. An empty array gives an empty vector.
  const uint8_t* first = reinterpret_cast<const uint8_t*>(records.data());
  return std::vector<uint8_t>(first, first + records.size() * sizeof(TextureRecord));
}

// "" when equal, else where the first byte differs.
std::string CompareBytes(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual, size_t recordSize,
                         const std::string& what) {
  // Equal sizes are settled first, since the loop indexes both vectors with the same i.
  if (expected.size() != actual.size())
    return what + ": " + std::to_string(actual.size()) + " bytes instead of " + std::to_string(expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == actual[i]) continue;
    // The flat offset is turned into a record and a byte within it: with records of 40 bytes,
    // offset 93 is record 2, byte 13. The int casts make the bytes print as numbers instead of
    // characters.
    std::ostringstream e;
    e << what << ": record " << i / recordSize << ", byte " << i % recordSize << " is " << int(actual[i])
      << " instead of " << int(expected[i]);
    return e.str();
  }
  return "";
}

}  // namespace

// Works from the coarse to the fine, and each count is compared before anything is indexed by it.
// The messages phrase `actual` against `expected`, so swapping the arguments turns their meaning
// round.
std::string DescribeDeliveryDifference(const ImportOutcome& expected, const ImportOutcome& actual) {
  if (expected.result != actual.result)
    return "result " + std::to_string(actual.result) + " instead of " + std::to_string(expected.result);
  if (expected.messageBoxes.size() != actual.messageBoxes.size())
    return std::to_string(actual.messageBoxes.size()) + " message boxes instead of " +
           std::to_string(expected.messageBoxes.size());
  for (size_t i = 0; i < expected.messageBoxes.size(); ++i)
    if (std::strcmp(expected.messageBoxes[i].text, actual.messageBoxes[i].text) != 0)
      return "message box " + std::to_string(i) + " says \"" + actual.messageBoxes[i].text + "\" instead of \"" +
             expected.messageBoxes[i].text + "\"";
  if (expected.deliveries.size() != actual.deliveries.size())
    return std::to_string(actual.deliveries.size()) + " deliveries instead of " +
           std::to_string(expected.deliveries.size());
  for (size_t n = 0; n < expected.deliveries.size(); ++n) {
    const Delivery& e = expected.deliveries[n];
    const Delivery& a = actual.deliveries[n];
    if (e.message != a.message)
      return "delivery " + std::to_string(n) + " is message " + std::to_string(a.message) + " instead of " +
             std::to_string(e.message);
    const std::string name = NameOfMessage(e.message);
    if (e.count != a.count) return name + ": " + std::to_string(a.count) + " records instead of " + std::to_string(e.count);
    size_t recordSize = static_cast<size_t>(RecordSizeOfMessage(e.message));
    std::string problem;
    // Only the two texture lists have a pointer field to blank, each at its own offset. The other
    // lists are compared with every byte counting.
    if (e.message == kTexturesMessage)
      problem = CompareBytes(WithoutAddresses(e.bytes, recordSize, offsetof(TextureRecord, pixels)),
                             WithoutAddresses(a.bytes, recordSize, offsetof(TextureRecord, pixels)), recordSize, name);
    else if (e.message == kAnimTexturesMessage)
      problem = CompareBytes(WithoutAddresses(e.bytes, recordSize, offsetof(AnimTextureRecord, frames)),
                             WithoutAddresses(a.bytes, recordSize, offsetof(AnimTextureRecord, frames)), recordSize, name);
    else
      problem = CompareBytes(e.bytes, a.bytes, recordSize, name);
    if (!problem.empty()) return problem;
    if (e.frames.size() != a.frames.size()) return name + ": frame arrays not alike";
    for (size_t i = 0; i < e.frames.size(); ++i) {
      // Frame records hold a pixel pointer of their own, so they need the same blanking as the
      // still textures.
      problem = CompareBytes(WithoutAddresses(BytesOf(e.frames[i]), sizeof(TextureRecord), offsetof(TextureRecord, pixels)),
                             WithoutAddresses(BytesOf(a.frames[i]), sizeof(TextureRecord), offsetof(TextureRecord, pixels)),
                             sizeof(TextureRecord), name + " " + std::to_string(i) + " frames");
      if (!problem.empty()) return problem;
    }
    if (e.pixels.size() != a.pixels.size()) return name + ": pixel buffers not alike";
    for (size_t i = 0; i < e.pixels.size(); ++i) {
      if (e.pixels[i].size() != a.pixels[i].size()) return name + " " + std::to_string(i) + ": frame counts differ";
      for (size_t k = 0; k < e.pixels[i].size(); ++k)
        if (e.pixels[i][k] != a.pixels[i][k])
          return name + " " + std::to_string(i) + ": pixels of frame " + std::to_string(k) + " differ";
    }
  }
  return "";
}

namespace {

// Sizes of everything the host received that the library keeps: pixel
// buffer -> bytes its size code announces; frame array -> its bytes.
struct KeptBlock {
  // Used only to look the block up and to compare it with others; nothing is read through it.
  const void* address;
  // A lower bound: the block may be larger, but not smaller.
  size_t needed;
  std::string what;
};

// Appends to `kept` without removing repeated addresses; CheckKeptBlocks finds those.
void CollectKept(const ImportOutcome& outcome, std::vector<KeptBlock>& kept) {
  for (const Delivery& d : outcome.deliveries) {
    if (d.message == kTexturesMessage) {
      for (int32_t i = 0; i < d.count; ++i) {
        TextureRecord t = RecordAt<TextureRecord>(d, i);
        SizePair s = SizeFromSizeCode(t.sizeCode);
        // Three bytes for each pixel, so a 128 by 64 texture needs 24576 bytes.
        kept.push_back({t.pixels, static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 3,
                        "pixels of texture " + std::to_string(i)});
      }
    } else if (d.message == kAnimTexturesMessage) {
      for (int32_t i = 0; i < d.count; ++i) {
        AnimTextureRecord a = RecordAt<AnimTextureRecord>(d, i);
        std::string which = "animated texture " + std::to_string(i);
        if (a.frameCount <= 0 || !a.frames) continue;
        // The array is a block of its own beside the pixel buffers, so an animated texture of 4
        // frames adds 5 entries.
        kept.push_back({a.frames, static_cast<size_t>(a.frameCount) * sizeof(TextureRecord), which + " frame array"});
        for (int32_t k = 0; k < a.frameCount; ++k) {
          SizePair s = SizeFromSizeCode(a.frames[k].sizeCode);
          kept.push_back({a.frames[k].pixels, static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 3,
                          which + " frame " + std::to_string(k) + " pixels"});
        }
      }
    }
  }
}

// Every list an import delivers, at its first capacity.
uint64_t FirstListBytes() {
  uint64_t bytes = 0;
  for (const RecordDelivery& d : kDeliveries)
    bytes += static_cast<uint64_t>(RecordSizeOfType(d.recordType)) * kRecordListGrowth;
  return bytes;
}

// 196608 bytes, the pixels of an image at the largest side IsFittedSide accepts.
const uint64_t kFittedImageBytes = 256 * 256 * 3;
const uint64_t kWorkBlockBytes = 3 * 65536 * 4;
const uint64_t kTextureSlots = 100;
const uint64_t kPlaceholderImageBytes = 64 * 64 * 3;
// Room for the small buffers of the readers and the heap's own rounding.
const uint64_t kSlackBytes = 256 * 1024;

}  // namespace

std::string CheckKeptBlocks(const ImportOutcome& outcome) {
  // With an incomplete record the lookups and totals below would prove nothing, so this is
  // reported before any of them.
  if (!TrackingComplete()) return "the memory record ran out of memory";
  std::vector<KeptBlock> kept;
  CollectKept(outcome, kept);
  size_t keptBytes = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    size_t size = 0;
    if (!TrackedBlockSize(kept[i].address, &size)) return kept[i].what + " is no block of this import";
    if (size < kept[i].needed)
      return kept[i].what + " holds " + std::to_string(size) + " bytes, fewer than the " +
             std::to_string(kept[i].needed) + " announced";
    // Each record must own its block. A shared one would also be added twice to keptBytes and
    // spoil the comparison of totals.
    for (size_t j = 0; j < i; ++j)
      if (kept[j].address == kept[i].address) return kept[i].what + " shares its block with " + kept[j].what;
    // Adds the real size and not the announced one, because the total is compared with
    // TrackedBlockBytes.
    keptBytes += size;
  }
  // By now every entry is a distinct tracked block, so any surplus belongs to blocks that no
  // record points to. With 7 blocks tracked and 5 expected, the message speaks of 2 blocks.
  if (static_cast<size_t>(TrackedBlockCount()) != kept.size() || TrackedBlockBytes() != keptBytes)
    return std::to_string(TrackedBlockCount() - static_cast<int>(kept.size())) + " blocks of " +
           std::to_string(TrackedBlockBytes() - keptBytes) + " bytes leaked";
  return "";
}

// With no file and no byte read, the limit is 2473984 bytes plus twice FirstListBytes. Each file
// asked for adds 196608 bytes and one TextureRecord, and each byte read adds 40.
uint64_t ImportPeakLimit(int filesAskedFor, uint64_t bytesRead) {
  // A negative count is taken as 0, since converting it to unsigned would make the limit enormous
  // and the check meaningless.
  uint64_t files = filesAskedFor > 0 ? static_cast<uint64_t>(filesAskedFor) : 0;
  // Lists grow by at most half again, and while they grow old and new
  // storage coexist: their first size twice over, and the records beyond
  // it within the multiple of the bytes read.
  return 2 * FirstListBytes() + kWorkBlockBytes + kFittedImageBytes + kTextureSlots * kPlaceholderImageBytes +
         kSlackBytes + files * (kFittedImageBytes + sizeof(TextureRecord)) + 40 * bytesRead;
}

// Each file adds 983040 bytes here, on top of its share in the doubled peak limit.
uint64_t ImportWorkLimit(int filesAskedFor, uint64_t bytesRead) {
  uint64_t files = filesAskedFor > 0 ? static_cast<uint64_t>(filesAskedFor) : 0;
  // Twice what may be held at once, and for every file read one more work
  // block and result of a resampling.
  return 2 * ImportPeakLimit(filesAskedFor, bytesRead) + files * (kWorkBlockBytes + kFittedImageBytes);
}

CheckedImport RunCheckedImport(const PluginApi& api, const char* path, const HostOptions& options) {
  CheckedImport run;
  // Tracking and both resets must precede the import, or the figures would include earlier work
  // and CheckKeptBlocks would miss blocks.
  TrackAllocations(true);
  ResetAllocationCount();
  ResetFileReadCounts();
  run.outcome = RunHostImport(api, path, options);
  // The counters are copied straight after the import, before the checks below build strings and
  // vectors of their own.
  run.peakBytes = ImportPeakBytes();
  run.workBytes = AllocatedBytesTotal();
  run.allocations = AllocationCount();
  run.filesAskedFor = FileReadCount();
  run.bytesRead = FileBytesRead();
  std::string problem = CheckImportInvariants(run.outcome);
  // Runs only when the records passed, because CollectKept walks each frame array for as many
  // entries as its record claims.
  if (problem.empty()) problem = CheckKeptBlocks(run.outcome);
  const std::string files = std::to_string(run.filesAskedFor) + " files of " + std::to_string(run.bytesRead) + " bytes";
  if (problem.empty()) {
    uint64_t limit = ImportPeakLimit(run.filesAskedFor, run.bytesRead);
    if (run.peakBytes > limit)
      problem = "held " + std::to_string(run.peakBytes) + " bytes at its peak, more than the " +
                std::to_string(limit) + " that " + files + " allow";
  }
  if (problem.empty()) {
    uint64_t limit = ImportWorkLimit(run.filesAskedFor, run.bytesRead);
    if (run.workBytes > limit)
      problem = "asked for " + std::to_string(run.workBytes) + " bytes in all, more than the " +
                std::to_string(limit) + " that " + files + " allow";
  }
  run.problem = problem;
  // Must come after CheckKeptBlocks, which looks these blocks up. From here on the pointers inside
  // the records of run.outcome lead to freed memory; callers should use the copied frames and
  // pixels of the deliveries.
  FreeTrackedBlocks();
  TrackAllocations(false);
  ClearAllocationFailure();
  return run;
}
