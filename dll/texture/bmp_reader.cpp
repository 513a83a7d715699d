#include "dll/texture/bmp_reader.h"

#include <cstring>

#include "dll/common/byte_reader.h"
#include "dll/common/file_bytes.h"
#include "dll/common/checked_size.h"
#include "dll/common/memory.h"

// Safe for any input: every read is checked, and a byte that the file does
// not supply (a short header, palette or pixel row, an offset past the end)
// reads as zero, so a cut-off file gives a partly black image rather than
// garbage. Header fields other than the size and the bit depth are not
// checked: a missing signature, another information header size, a small
// colour count or a compression code all read as uncompressed rows.

namespace {

const uint32_t kFileHeaderBytes = 14;
const uint32_t kInfoHeaderBytes = 40;
// The colour table always starts here, whatever biSize says.
const uint32_t kPaletteOffset = kFileHeaderBytes + kInfoHeaderBytes;

// Pixel rows of a file may need at most this many times the file's own
// length. A complete file holds its rows, so it is always within the bound;
// a cut-off file may lack up to three quarters of its row bytes and still
// reads (the rest as zero). Since a stored row byte yields at most 6 output
// bytes (two 4-bit pixels), no file makes us allocate more than 24 bytes per
// byte it has: a 30000 x 30000 header in a 100-byte file is refused before
// anything is allocated. Rows of width 0, or no rows, need nothing.
const uint64_t kMaxRowBytesPerFileByte = 4;

// Copies the next n bytes; the part the file does not supply reads as zero.
void ReadOrZero(ByteReader& reader, uint8_t* out, uint32_t n) {
  uint32_t take = n > reader.Remaining() ? reader.Remaining() : n;
  reader.ReadBytes(out, take);
  if (take < n) std::memset(out + take, 0, n - take);
}

uint8_t ReadByteOrZero(ByteReader& reader) {
  uint8_t v = 0;
  if (!reader.ReadUInt8(v)) v = 0;
  return v;
}

// Moves to an absolute offset; past the end, every later read gives zeros.
void SeekOrEnd(ByteReader& reader, uint32_t offset) {
  if (!reader.Seek(offset)) reader.Seek(reader.size);
}

struct BmpHeader {
  uint32_t offBits;
  int32_t width;
  int32_t height;
  uint16_t bitCount;
};

BmpHeader ParseHeader(ByteReader& file) {
  uint8_t bytes[kFileHeaderBytes + kInfoHeaderBytes];
  ReadOrZero(file, bytes, sizeof bytes);
  ByteReader header(bytes, sizeof bytes);
  BmpHeader h = {};
  uint16_t type = 0, planes = 0;
  uint32_t fileSize = 0, reserved = 0, infoSize = 0;
  header.ReadUInt16(type);  // not checked: files without the signature read all the same
  header.ReadUInt32(fileSize);
  header.ReadUInt32(reserved);
  header.ReadUInt32(h.offBits);
  header.ReadUInt32(infoSize);  // taken to be 40 whatever it says
  header.ReadInt32(h.width);
  header.ReadInt32(h.height);
  header.ReadUInt16(planes);
  header.ReadUInt16(h.bitCount);
  // Compression, image size, resolution and colour counts are not used.
  return h;
}

// Stored bytes of one row's pixels, before the padding to 4 bytes.
uint64_t RowPixelBytes(uint16_t bitCount, int32_t width) {
  uint64_t w = static_cast<uint64_t>(width);
  if (bitCount == 24) return 3 * w;
  if (bitCount == 8) return w;
  return (w + 1) / 2;
}

uint32_t RowPadding(uint64_t pixelBytes) { return static_cast<uint32_t>((4 - pixelBytes % 4) % 4); }

}  // namespace

uint8_t* DecodeBmp(SizePair* size, const uint8_t* bytes, uint32_t length) {
  if (!size || (!bytes && length)) return nullptr;
  ByteReader file(bytes, length);
  BmpHeader h = ParseHeader(file);

  // The depth is examined before anything is allocated.
  if (h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24) return nullptr;
  // Top-down bitmaps (negative height) and negative widths are not read.
  if (h.width < 0 || h.height < 0) return nullptr;
  size_t outBytes = 0;
  const uint64_t kInt32Limit = 0x7FFFFFFF;
  if (!CheckedMulAdd(static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height), 3, 0, kInt32Limit, outBytes))
    return nullptr;
  uint64_t pixelBytes = RowPixelBytes(h.bitCount, h.width);
  uint32_t padding = RowPadding(pixelBytes);
  uint64_t rowBytes = pixelBytes + padding;
  uint64_t height = static_cast<uint64_t>(h.height);
  // rowBytes < 2^33 and height < 2^31: the product cannot wrap.
  if (rowBytes * height > kMaxRowBytesPerFileByte * length) return nullptr;

  uint8_t* out = static_cast<uint8_t*>(AllocBytes(outBytes));
  if (!out) return nullptr;

  uint8_t palette[256 * 3];
  if (h.bitCount != 24) {
    uint32_t entries = 1u << h.bitCount;
    SeekOrEnd(file, kPaletteOffset);
    for (uint32_t i = 0; i < entries; ++i) {
      ReadOrZero(file, palette + 3 * i, 3);
      file.Skip(1);  // reserved byte
    }
  }

  SeekOrEnd(file, h.offBits);
  const size_t outRowBytes = static_cast<size_t>(h.width) * 3;
  // A width of 0 has nothing to read in any row, however many rows there are.
  if (outRowBytes != 0) {
    for (int32_t r = 0; r < h.height; ++r) {
      // The first stored row is the bottom of the image.
      uint8_t* row = out + static_cast<size_t>(h.height - 1 - r) * outRowBytes;
      if (h.bitCount == 24) {
        ReadOrZero(file, row, static_cast<uint32_t>(outRowBytes));
      } else if (h.bitCount == 8) {
        for (int32_t c = 0; c < h.width; ++c) std::memcpy(row + 3 * c, palette + 3 * ReadByteOrZero(file), 3);
      } else {
        uint8_t pair = 0;
        for (int32_t c = 0; c < h.width; ++c) {
          // The high nibble is the left pixel; a row always starts on a fresh byte.
          uint8_t index;
          if (c % 2 == 0) {
            pair = ReadByteOrZero(file);
            index = static_cast<uint8_t>(pair >> 4);
          } else {
            index = static_cast<uint8_t>(pair & 0x0F);
          }
          std::memcpy(row + 3 * c, palette + 3 * index, 3);
        }
      }
      file.Skip(padding);
    }
  }

  size->width = h.width;
  size->height = h.height;
  return out;
}

uint8_t* ReadBmp(SizePair* size, const char* path) {
  if (!size) return nullptr;
  FileBytes bytes;
  if (ReadFileBytes(path, bytes) != kFileRead) return nullptr;
  uint8_t* pixels = DecodeBmp(size, bytes.data, bytes.size);
  FreeFileBytes(bytes);
  return pixels;
}
