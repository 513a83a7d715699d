#include "dll/texture/texture_slots.h"

#include <cstring>

#include "dll/common/checked_size.h"
#include "dll/common/memory.h"
#include "dll/platform/platform.h"
#include "dll/records/import_lists.h"
#include "dll/records/texture_records.h"
#include "dll/texture/bmp_reader.h"
#include "dll/texture/fitting.h"

namespace {

TextureSlotTable g_slots = {};

// "%s*.bmp" filled with a name of kMaxSearchableTextureName characters
// fills 100 bytes.
const int kPatternCapacity = 100;
static_assert(kMaxSearchableTextureName + 6 == kPatternCapacity, "the longest pattern fills the buffer");

// Copies as much of `name` as fits, always zero-terminated; the rest of the
// field keeps its zeros.
void CopyName(char* field, size_t capacity, const char* name) {
  size_t n = 0;
  while (n + 1 < capacity && name[n]) ++n;
  std::memcpy(field, name, n);
  field[n] = 0;
}

// The image of `fileName` at exactly `target` size, so that a later frame of
// an animated texture holds what frame 0's size code announces. Resampled
// from the file itself; white at that size when the file is unreadable.
uint8_t* LoadImageAtSize(const char* fileName, SizePair target) {
  SizePair source = {0, 0};
  uint8_t* image = ReadBmp(&source, fileName);
  if (!image) {
    size_t bytes = static_cast<size_t>(target.width) * static_cast<size_t>(target.height) * 3;
    uint8_t* white = static_cast<uint8_t*>(AllocBytes(bytes));
    if (white) std::memset(white, 0xFF, bytes);
    return white;
  }
  if (source.width == target.width && source.height == target.height) return image;
  return ResampleArea(target.width, target.height, image, source.width, source.height);
}

// A buffer whose record could not be appended (the list could not grow)
// is freed here: no record will ever lead to it.
int32_t AppendStillTexture(const char* name, uint8_t* pixels, int32_t sizeCode) {
  if (!pixels) return 0;
  TextureRecord record = {};
  record.pixels = pixels;
  record.sizeCode = sizeCode;
  CopyName(record.name, sizeof record.name, name);
  if (!TextureList().Add(&record)) {
    FreeBytes(pixels);
    return 0;
  }
  return 1;
}

bool AppendAnimatedTexture(const char* name, const char* pattern, int32_t frameCount, const char* lastName) {
  size_t bytes = 0;
  if (!CheckedMulAdd(static_cast<uint64_t>(frameCount), sizeof(TextureRecord), 0, 0x7FFFFFFF, bytes)) {
    NoteAllocationFailure();
    return false;
  }
  TextureRecord* frames = static_cast<TextureRecord*>(AllocZeroedBytes(bytes));
  if (!frames) return false;

  // The second pass loads the frames. Should it report fewer entries than
  // the first (the directory changed), a frame without an entry of its own
  // takes the file name of the frame before it.
  char current[kDirEntryNameCapacity];
  DirSearch* search = DirSearchStart(pattern, current);
  if (!search) CopyName(current, sizeof current, lastName);

  SizePair frameSize = {0, 0};
  frames[0].pixels = LoadFittedImage(current, &frameSize);
  frames[0].sizeCode = MakeSizeCode(frameSize.width, frameSize.height);
  CopyName(frames[0].name, sizeof frames[0].name, current);
  bool ok = frames[0].pixels != nullptr;
  for (int32_t k = 1; ok && k < frameCount; ++k) {
    if (search) DirSearchNext(search, current);
    frames[k].pixels = LoadImageAtSize(current, frameSize);
    frames[k].sizeCode = frames[0].sizeCode;
    CopyName(frames[k].name, sizeof frames[k].name, current);
    ok = frames[k].pixels != nullptr;
  }
  DirSearchClose(search);
  // Memory ran out for a frame: the frames loaded so far go with the array
  // (the array is zero-filled, so frames never loaded hold null).
  if (!ok) {
    FreeTextureFrames(frames, frameCount);
    return false;
  }

  AnimTextureRecord record = {};
  record.headerValue = kAnimTextureHeaderValue;
  CopyName(record.name, sizeof record.name, name);
  record.frameCount = frameCount;
  record.frames = frames;
  if (!AnimTextureList().Add(&record)) {
    FreeTextureFrames(frames, frameCount);
    return false;
  }
  return true;
}

}  // namespace

int32_t LoadTexture(const char* name) {
  char pattern[kPatternCapacity] = {};
  char entry[kDirEntryNameCapacity];
  DirSearch* search = nullptr;
  if (IsSearchableTextureName(name) && FormatText(pattern, sizeof pattern, "%s*.bmp", name) >= 0)
    search = DirSearchStart(pattern, entry);
  if (!search) {
    AppendStillTexture(name, NewPlaceholderImage(), kPlaceholderSizeCode);
    return 0;
  }

  // Count the entries; every kind of entry counts, directories included.
  int32_t count = 1;
  char last[kDirEntryNameCapacity];
  CopyName(last, sizeof last, entry);
  while (DirSearchNext(search, last)) ++count;
  DirSearchClose(search);

  if (count == 1) {
    SizePair size = {0, 0};
    uint8_t* pixels = LoadFittedImage(entry, &size);
    AppendStillTexture(name, pixels, MakeSizeCode(size.width, size.height));
    return 1;
  }
  AppendAnimatedTexture(name, pattern, count, last);
  return 1;
}

#include "dll/texture/texture_name_rule.inc"

void ResetSlots() { g_slots.slotCount = 0; }

int32_t AddTexture(const char* name) {
  // The table holds 100 slots; later names of a texture table get no slot
  // and are not looked up, so the first 100 stay as they are.
  if (g_slots.slotCount >= kTextureSlotCapacity) return 0;
  int32_t before = TextureList().GetCount();
  int32_t animatedBefore = AnimTextureList().GetCount();
  int32_t result = LoadTexture(name);
  // Nothing appended: memory ran out, and the load ends.
  if (TextureList().GetCount() == before && AnimTextureList().GetCount() == animatedBefore) return result;
  int32_t slot = g_slots.slotCount;
  if (TextureList().GetCount() != before) {
    g_slots.animated[slot] = 0;
    g_slots.listIndex[slot] = before;
  } else {
    g_slots.animated[slot] = 1;
    g_slots.listIndex[slot] = AnimTextureList().GetCount() - 1;
  }
  g_slots.slotCount = slot + 1;
  return result;
}

bool GetSlot(int32_t textureNumber, TextureSlot* slot) {
  if (textureNumber < 0 || textureNumber >= g_slots.slotCount) return false;
  slot->animated = g_slots.animated[textureNumber];
  slot->listIndex = g_slots.listIndex[textureNumber];
  return true;
}

const TextureSlotTable& Slots() { return g_slots; }
