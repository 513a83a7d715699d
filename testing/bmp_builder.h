// Writer of small Windows bitmaps for the reader and fitting tests: any
// depth, header field and palette, with rows given as pictures (packed and
// padded here) or as raw stored rows (for tests of the stored layout).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/pof_builder.h"

struct BmpPaletteEntry {
  uint8_t blue, green, red, reserved;
};

struct BmpBuilder {
  std::string signature = "BM";
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitCount = 24;
  int32_t compression = 0;
  int32_t clrUsed = 0;
  int32_t infoSize = 40;        // bytes beyond 40 are written as zeros behind the header
  std::vector<BmpPaletteEntry> palette;
  int64_t offBits = -1;         // -1: right behind the palette
  std::vector<Bytes> storedRows;  // file order (bottom row first), padding included
  uint8_t padByte = 0;

  BmpBuilder() = default;
  BmpBuilder(int32_t w, int32_t h, int32_t bits) : width(w), height(h), bitCount(bits) {}

  // Bytes of one row's pixels before padding.
  static size_t RowPixelBytes(int32_t bits, int32_t w) {
    size_t n = static_cast<size_t>(w);
    return bits == 24 ? 3 * n : bits == 8 ? n : bits == 4 ? (n + 1) / 2 : (n * static_cast<size_t>(bits) + 7) / 8;
  }

  // `topDown` holds one entry per row, top row first: for 24 bits the row's
  // blue, green, red bytes; for 8 and 4 bits one palette index per pixel.
  BmpBuilder& Picture(const std::vector<Bytes>& topDown) {
    storedRows.clear();
    for (auto it = topDown.rbegin(); it != topDown.rend(); ++it) {
      Bytes row;
      if (bitCount == 4) {
        for (size_t i = 0; i < it->size(); i += 2) {
          uint8_t hi = static_cast<uint8_t>((*it)[i] & 0x0F);
          uint8_t lo = i + 1 < it->size() ? static_cast<uint8_t>((*it)[i + 1] & 0x0F) : 0;
          row.push_back(static_cast<uint8_t>(hi << 4 | lo));
        }
      } else {
        row = *it;
      }
      while (row.size() % 4) row.push_back(padByte);
      storedRows.push_back(row);
    }
    return *this;
  }

  // A top-down 24-bit picture from one flat blue, green, red buffer.
  BmpBuilder& Flat24(const Bytes& bgr) {
    std::vector<Bytes> rows;
    size_t stride = static_cast<size_t>(width) * 3;
    for (int32_t r = 0; r < height; ++r) {
      size_t at = static_cast<size_t>(r) * stride;
      rows.push_back(Bytes(bgr.begin() + static_cast<std::ptrdiff_t>(at),
                           bgr.begin() + static_cast<std::ptrdiff_t>(at + stride)));
    }
    return Picture(rows);
  }

  // 2^bits entries, entry i = (i, i, i, 0) unless given.
  BmpBuilder& GreyPalette() {
    palette.clear();
    for (int i = 0; i < (1 << bitCount); ++i) {
      uint8_t v = static_cast<uint8_t>(i);
      palette.push_back(BmpPaletteEntry{v, v, v, 0});
    }
    return *this;
  }

  Bytes Build() const {
    size_t rowBytes = 0;
    for (const Bytes& r : storedRows) rowBytes += r.size();
    int32_t extraHeader = infoSize > 40 ? infoSize - 40 : 0;
    int32_t pixelsAt = 14 + 40 + extraHeader + static_cast<int32_t>(palette.size()) * 4;
    int32_t off = offBits >= 0 ? static_cast<int32_t>(offBits) : pixelsAt;
    Bytes b;
    PutText(b, signature.substr(0, 2));
    while (b.size() < 2) b.push_back(0);
    PutI32(b, pixelsAt + static_cast<int32_t>(rowBytes));
    PutI32(b, 0);
    PutI32(b, off);
    PutI32(b, infoSize);
    PutI32(b, width);
    PutI32(b, height);
    PutI16(b, 1);
    PutI16(b, bitCount);
    PutI32(b, compression);
    PutI32(b, static_cast<int32_t>(rowBytes));
    PutI32(b, 2835);
    PutI32(b, 2835);
    PutI32(b, clrUsed);
    PutI32(b, 0);
    b.insert(b.end(), static_cast<size_t>(extraHeader), 0);
    for (const BmpPaletteEntry& e : palette) {
      b.push_back(e.blue);
      b.push_back(e.green);
      b.push_back(e.red);
      b.push_back(e.reserved);
    }
    // With an offset of its own the rows go exactly there.
    if (offBits >= 0 && static_cast<size_t>(offBits) > b.size()) b.resize(static_cast<size_t>(offBits), 0);
    for (const Bytes& r : storedRows) PutBytes(b, r);
    return b;
  }
};

// A file of 0 bytes.
inline bool WriteEmptyFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  return f && std::fclose(f) == 0;
}
