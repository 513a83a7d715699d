#include "poftool/archive/pig.h"

#include <algorithm>
#include <cstring>

#include "dll/common/byte_reader.h"
#include "dll/common/checked_size.h"
#include "poftool/archive/name_match.h"
#include "poftool/archive/rle.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

namespace {

const uint32_t kDescent1BitmapHeaderBytes = 17;
const uint32_t kDescent1SoundHeaderBytes = 20;
const uint32_t kDescent2BitmapHeaderBytes = 18;
const uint32_t kDescent2Version = 2;

// The frame byte of a bitmap header.
const uint8_t kFrameNumberMask = 0x3F;
const uint8_t kFrameAnimated = 0x40;
const uint8_t kFrameWide = 0x80;  // Descent 1: 256 more pixels of width

std::string NameOf(const uint8_t raw[8]) {
  const char* text = reinterpret_cast<const char*>(raw);
  return std::string(text, strnlen(text, 8));
}

PigBitmap ReadDescent1Header(ByteReader& in, uint32_t dataStart) {
  uint8_t raw[kDescent1BitmapHeaderBytes] = {};
  in.ReadBytes(raw, sizeof raw);
  PigBitmap b;
  b.name = NameOf(raw);
  b.frame = raw[8] & kFrameNumberMask;
  b.animated = (raw[8] & kFrameAnimated) != 0;
  b.width = static_cast<uint16_t>(raw[9] + ((raw[8] & kFrameWide) ? 256 : 0));
  b.height = raw[10];
  b.flags = raw[11];
  b.averageColor = raw[12];
  uint32_t offset = static_cast<uint32_t>(raw[13]) | static_cast<uint32_t>(raw[14]) << 8 |
                    static_cast<uint32_t>(raw[15]) << 16 | static_cast<uint32_t>(raw[16]) << 24;
  // Wraps for offsets no file holds; those are refused where the data is read.
  b.dataOffset = dataStart + offset;
  if (b.dataOffset < dataStart) b.dataOffset = UINT32_MAX;
  return b;
}

PigBitmap ReadDescent2Header(ByteReader& in, uint32_t dataStart) {
  uint8_t raw[kDescent2BitmapHeaderBytes] = {};
  in.ReadBytes(raw, sizeof raw);
  PigBitmap b;
  b.name = NameOf(raw);
  b.frame = raw[8] & kFrameNumberMask;
  b.animated = (raw[8] & kFrameAnimated) != 0;
  b.width = static_cast<uint16_t>(raw[9] | (raw[11] & 0x0F) << 8);
  b.height = static_cast<uint16_t>(raw[10] | (raw[11] & 0xF0) << 4);
  b.flags = raw[12];
  b.averageColor = raw[13];
  uint32_t offset = static_cast<uint32_t>(raw[14]) | static_cast<uint32_t>(raw[15]) << 8 |
                    static_cast<uint32_t>(raw[16]) << 16 | static_cast<uint32_t>(raw[17]) << 24;
  b.dataOffset = dataStart + offset;
  if (b.dataOffset < dataStart) b.dataOffset = UINT32_MAX;
  return b;
}

// Where a bitmap's data ends, as far as its header and size field tell.
uint64_t BitmapDataEnd(const uint8_t* data, uint32_t size, const PigBitmap& b) {
  if (!(b.flags & kPigFlagRle)) return static_cast<uint64_t>(b.dataOffset) + static_cast<uint64_t>(b.width) * b.height;
  ByteReader in(data, size);
  uint32_t total = 0;
  if (!in.Seek(b.dataOffset) || !in.ReadUInt32(total)) return b.dataOffset;
  return static_cast<uint64_t>(b.dataOffset) + total;
}

enum Descent1Fit { kNoFit, kFits, kFitsExactly };

// The Descent 1 reading with the count pair at `at`. It fits when its
// headers lie in the file and every bitmap's and sound's data starts inside
// it; it fits exactly when the data that lies furthest ends where the file
// ends, as in every file the game wrote.
Descent1Fit ReadDescent1At(const uint8_t* data, uint32_t size, uint32_t at, PigFile& pig) {
  ByteReader in(data, size);
  int32_t bitmaps = 0, sounds = 0;
  if (!in.Seek(at) || !in.ReadInt32(bitmaps) || !in.ReadInt32(sounds) || bitmaps < 0 || sounds < 0) return kNoFit;
  size_t bitmapBytes = 0, headerBytes = 0;
  if (!CheckedMulAdd(static_cast<uint32_t>(bitmaps), kDescent1BitmapHeaderBytes, 0, in.Remaining(), bitmapBytes) ||
      !CheckedMulAdd(static_cast<uint32_t>(sounds), kDescent1SoundHeaderBytes, bitmapBytes, in.Remaining(),
                     headerBytes))
    return kNoFit;
  uint32_t dataStart = in.position + static_cast<uint32_t>(headerBytes);
  uint64_t end = dataStart;
  pig.bitmaps.clear();
  pig.bitmaps.reserve(static_cast<size_t>(bitmaps));
  for (int32_t i = 0; i < bitmaps; ++i) {
    PigBitmap b = ReadDescent1Header(in, dataStart);
    if (b.dataOffset > size) return kNoFit;
    end = std::max(end, BitmapDataEnd(data, size, b));
    pig.bitmaps.push_back(b);
  }
  for (int32_t i = 0; i < sounds; ++i) {
    // name[8], length, length of the data as stored, offset
    uint8_t raw[kDescent1SoundHeaderBytes] = {};
    in.ReadBytes(raw, sizeof raw);
    ByteReader fields(raw + 12, 8);
    uint32_t stored = 0, offset = 0;
    fields.ReadUInt32(stored);
    fields.ReadUInt32(offset);
    uint64_t start = static_cast<uint64_t>(dataStart) + offset;
    if (start > size) return kNoFit;
    end = std::max(end, start + stored);
  }
  pig.soundCount = static_cast<uint32_t>(sounds);
  return end == size ? kFitsExactly : kFits;
}

bool ReadDescent2(const uint8_t* data, uint32_t size, PigFile& pig, std::string& error) {
  ByteReader in(data, size);
  uint32_t version = 0;
  int32_t bitmaps = 0;
  in.Skip(4);
  if (!in.ReadUInt32(version) || !in.ReadInt32(bitmaps)) {
    error = _("a Descent 2 PIG cut short inside its first 12 bytes");
    return false;
  }
  if (version != kDescent2Version) {
    error = Format(_("a Descent 2 PIG of version %u (only version 2 is known)"), version);
    return false;
  }
  size_t headerBytes = 0;
  if (bitmaps < 0 ||
      !CheckedMulAdd(static_cast<uint32_t>(bitmaps), kDescent2BitmapHeaderBytes, 0, in.Remaining(), headerBytes)) {
    error = Format(TranslatePlural("its %d bitmap headers do not fit in its %u bytes",
                                   "its %d bitmap headers do not fit in its %u bytes", size),
                   bitmaps, size);
    return false;
  }
  uint32_t dataStart = in.position + static_cast<uint32_t>(headerBytes);
  pig.layout = kPigDescent2;
  pig.soundCount = 0;
  pig.bitmaps.clear();
  pig.bitmaps.reserve(static_cast<size_t>(bitmaps));
  for (int32_t i = 0; i < bitmaps; ++i) pig.bitmaps.push_back(ReadDescent2Header(in, dataStart));
  return true;
}

}  // namespace

const char* PigLayoutName(PigLayout layout) {
  switch (layout) {
    case kPigDescent1Shareware:
      return _("Descent 1 (shareware layout)");
    case kPigDescent1Registered:
      return _("Descent 1 (registered layout)");
    case kPigDescent2:
      return "Descent 2";
  }
  return "";
}

bool ReadPig(const uint8_t* data, uint32_t size, PigFile& pig, std::string& error) {
  pig = PigFile();
  if (size >= 4 && std::memcmp(data, "PPIG", 4) == 0) return ReadDescent2(data, size, pig, error);
  // The shareware layout has its counts at the start; the registered one
  // starts with their offset, and the game data before the counts could
  // pass for headers. A file the game wrote ends with its data in one
  // reading only; a damaged one is taken in any reading that fits, the
  // shareware one first.
  PigFile shareware, registered;
  Descent1Fit sharewareFit = ReadDescent1At(data, size, 0, shareware);
  Descent1Fit registeredFit = kNoFit;
  ByteReader in(data, size);
  uint32_t countsAt = 0;
  if (in.ReadUInt32(countsAt) && countsAt >= 4) registeredFit = ReadDescent1At(data, size, countsAt, registered);
  bool takeRegistered =
      registeredFit == kFitsExactly ? sharewareFit != kFitsExactly : registeredFit == kFits && sharewareFit == kNoFit;
  if (takeRegistered) {
    pig = std::move(registered);
    pig.layout = kPigDescent1Registered;
    return true;
  }
  if (sharewareFit != kNoFit) {
    pig = std::move(shareware);
    pig.layout = kPigDescent1Shareware;
    return true;
  }
  pig = PigFile();
  error = Format(TranslatePlural("not a PIG file: its %u bytes fit neither the Descent 1 layouts nor the Descent 2 one "
                                 "(\"PPIG\")",
                                 "not a PIG file: its %u bytes fit neither the Descent 1 layouts nor the Descent 2 one "
                                 "(\"PPIG\")",
                                 size),
                 size);
  return false;
}

bool DecodePigBitmap(const uint8_t* data, uint32_t size, const PigBitmap& bitmap, std::vector<uint8_t>& pixels,
                     std::string& error) {
  pixels.clear();
  if (bitmap.width == 0 || bitmap.height == 0) {
    error = Format(_("bitmap of %u x %u pixels: nothing to decode"), bitmap.width, bitmap.height);
    return false;
  }
  ByteReader file(data, size);
  if (!file.Seek(bitmap.dataOffset)) {
    error = Format(_("its data would start at byte %u, past the end of the file"), bitmap.dataOffset);
    return false;
  }
  size_t pixelBytes = 0;
  // Sides are at most 4095, so this always fits; the check stays for the
  // reader's sake.
  if (!CheckedMulAdd(bitmap.width, bitmap.height, 0, 4095u * 4095u, pixelBytes)) {
    error = Format(_("a bitmap of %u x %u pixels is larger than any the game has"), bitmap.width, bitmap.height);
    return false;
  }
  if (!(bitmap.flags & kPigFlagRle)) {
    if (pixelBytes > file.Remaining()) {
      error = Format(_("a bitmap of %u x %u pixels needs %u bytes, but only %u of the file remain at its offset"),
                     bitmap.width, bitmap.height, pixelBytes, file.Remaining());
      return false;
    }
    pixels.assign(file.data + file.position, file.data + file.position + pixelBytes);
    return true;
  }
  uint32_t total = 0;
  if (!file.ReadUInt32(total)) {
    error = Format(_("its run-length code would start at byte %u, too near the end of the file for its size field"),
                   bitmap.dataOffset);
    return false;
  }
  ByteReader body;
  // The total counts its own four bytes.
  if (total < 4 || !file.Sub(total - 4, body)) {
    error = Format(_("its run-length code claims %u bytes, but only %u of the file remain at its offset"), total,
                   size - bitmap.dataOffset);
    return false;
  }
  // The row sizes must fit before the pixels are allocated.
  uint64_t tableBytes = static_cast<uint64_t>(bitmap.height) * ((bitmap.flags & kPigFlagRleBigRows) ? 2 : 1);
  if (tableBytes > body.Remaining()) {
    error = Format(_("a run-length coded bitmap of %u x %u pixels needs %u bytes of row sizes, but its code holds %u"),
                   bitmap.width, bitmap.height, tableBytes, body.Remaining());
    return false;
  }
  // So must the rows.
  ByteReader sizes(body.data, static_cast<uint32_t>(tableBytes));
  uint64_t rowBytes = 0;
  for (uint32_t y = 0; y < bitmap.height; ++y) {
    uint16_t n = 0;
    uint8_t small = 0;
    if (bitmap.flags & kPigFlagRleBigRows)
      sizes.ReadUInt16(n);
    else if (sizes.ReadUInt8(small))
      n = small;
    rowBytes += n;
  }
  if (rowBytes > body.Remaining() - tableBytes) {
    error = Format(_("its rows claim %u bytes, but its code holds %u behind the row sizes"), rowBytes,
                   body.Remaining() - tableBytes);
    return false;
  }
  pixels.assign(pixelBytes, 0);
  if (!DecodeRleBitmap(body.data, body.size, bitmap.width, bitmap.height, (bitmap.flags & kPigFlagRleBigRows) != 0,
                       pixels.data(), error)) {
    pixels.clear();
    return false;
  }
  return true;
}

PigTexture FindPigTexture(const PigFile& pig, const std::string& name) {
  PigTexture still, animation;
  const PigBitmap* byFrame[kFrameNumberMask + 1] = {};
  for (const PigBitmap& b : pig.bitmaps) {
    if (!SameNameIgnoringCase(b.name, name)) continue;
    if (!b.animated) {
      if (still.frames.empty()) still.frames.push_back(&b);
    } else if (!byFrame[b.frame]) {
      byFrame[b.frame] = &b;
    }
  }
  if (!still.frames.empty()) return still;
  for (const PigBitmap* b : byFrame)
    if (b) animation.frames.push_back(b);
  animation.animated = !animation.frames.empty();
  return animation;
}
