#include "poftool/archive/bmp_writer.h"

#include <cstring>

#include "dll/common/checked_size.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

namespace {

void Put16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The whole file, zero-filled, with both headers written and the rows
// copied in; the colour table (whose bytes lie between the headers and
// `pixelsOffset`) is the caller's. False, with `error`, for a side of 0 or
// a file that would not fit in 2^31 bytes.
bool MakeBmp(const uint8_t* topDownRows, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
             uint32_t pixelsOffset, uint32_t coloursUsed, std::vector<uint8_t>& file, std::string& error) {
  if (width == 0 || height == 0) {
    error = Format(_("a bitmap of %u x %u pixels has nothing to write"), width, height);
    return false;
  }
  size_t rowBytes = 0, stride = 0, imageBytes = 0, fileBytes = 0;
  if (!CheckedMulAdd(width, bytesPerPixel, 0, 0x7FFFFFFF, rowBytes) ||
      !CheckedMulAdd(1, rowBytes, 3, 0x7FFFFFFF, stride) ||
      !CheckedMulAdd(height, stride & ~static_cast<size_t>(3), 0, 0x7FFFFFFF, imageBytes) ||
      !CheckedMulAdd(1, imageBytes, pixelsOffset, 0x7FFFFFFF, fileBytes)) {
    error = Format(_("a bitmap of %u x %u pixels is too large to write"), width, height);
    return false;
  }
  stride &= ~static_cast<size_t>(3);
  file.assign(fileBytes, 0);
  uint8_t* h = file.data();
  // BITMAPFILEHEADER
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, static_cast<uint32_t>(fileBytes));
  Put32(h + 10, pixelsOffset);
  // BITMAPINFOHEADER
  uint8_t* info = h + kBmpFileHeaderBytes;
  Put32(info + 0, kBmpInfoHeaderBytes);
  Put32(info + 4, width);
  Put32(info + 8, height);  // positive: bottom-up
  Put16(info + 12, 1);      // planes
  Put16(info + 14, 8 * bytesPerPixel);
  Put32(info + 16, 0);  // no compression
  Put32(info + 20, static_cast<uint32_t>(imageBytes));
  Put32(info + 24, 2835);  // 72 dots per inch
  Put32(info + 28, 2835);
  Put32(info + 32, coloursUsed);
  Put32(info + 36, 0);  // all of them important
  uint8_t* rows = h + pixelsOffset;
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(rows + static_cast<size_t>(height - 1 - y) * stride, topDownRows + static_cast<size_t>(y) * rowBytes,
                rowBytes);
  return true;
}

}  // namespace

bool MakeIndexedBmp(const uint8_t* indices, uint32_t width, uint32_t height, const Palette& palette,
                    std::vector<uint8_t>& file, std::string& error) {
  if (!MakeBmp(indices, width, height, 1, kBmpPixelsOffset, 256, file, error)) return false;
  uint8_t* table = file.data() + kBmpFileHeaderBytes + kBmpInfoHeaderBytes;
  for (int i = 0; i < 256; ++i) {
    table[4 * i + 0] = palette.rgb[i][2];
    table[4 * i + 1] = palette.rgb[i][1];
    table[4 * i + 2] = palette.rgb[i][0];
  }
  return true;
}

bool MakeBgrBmp(const uint8_t* pixels, uint32_t width, uint32_t height, std::vector<uint8_t>& file,
                std::string& error) {
  // No colour table: the pixels follow the headers.
  return MakeBmp(pixels, width, height, 3, kBmpFileHeaderBytes + kBmpInfoHeaderBytes, 0, file, error);
}
