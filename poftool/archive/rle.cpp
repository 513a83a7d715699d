#include "poftool/archive/rle.h"

#include <cstring>

#include "dll/common/byte_reader.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

void DecodeRleRow(const uint8_t* code, uint32_t codeBytes, uint8_t* row, uint32_t width) {
  ByteReader in(code, codeBytes);
  uint32_t x = 0;
  uint8_t c = 0;
  while (x < width && in.ReadUInt8(c)) {
    if ((c & kRleRunMark) != kRleRunMark) {
      row[x++] = c;
      continue;
    }
    uint32_t count = c & static_cast<uint8_t>(~kRleRunMark);
    uint8_t value = 0;
    if (count == 0 || !in.ReadUInt8(value)) break;
    if (count > width - x) count = width - x;
    std::memset(row + x, value, count);
    x += count;
  }
  if (x < width) std::memset(row + x, 0, width - x);
}

bool DecodeRleBitmap(const uint8_t* body, uint32_t bodyBytes, uint32_t width, uint32_t height, bool bigRowSizes,
                     uint8_t* pixels, std::string& error) {
  ByteReader in(body, bodyBytes);
  ByteReader sizes;
  uint64_t tableBytes = static_cast<uint64_t>(height) * (bigRowSizes ? 2 : 1);
  if (tableBytes > in.Remaining() || !in.Sub(static_cast<uint32_t>(tableBytes), sizes)) {
    error = Format(_("its %u row sizes run past its %u bytes"), height, bodyBytes);
    return false;
  }
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t rowBytes = 0;
    if (bigRowSizes) {
      uint16_t n = 0;
      sizes.ReadUInt16(n);
      rowBytes = n;
    } else {
      uint8_t n = 0;
      sizes.ReadUInt8(n);
      rowBytes = n;
    }
    ByteReader row;
    if (!in.Sub(rowBytes, row)) {
      error = Format(_("row %u of %u bytes runs past its data"), y, rowBytes);
      return false;
    }
    DecodeRleRow(row.data, row.size, pixels + static_cast<size_t>(y) * width, width);
  }
  return true;
}
