// Writers of small game archives for the tests, the fuzzers' seeds and the
// command-line fixtures: HOG archives, Descent 1 PIG files of both layouts,
// Descent 2 PIG files, palettes and run-length coded bitmaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/pof_builder.h"

// "DHF", then each entry's 13-byte zero-padded name, int32 length and content.
struct HogBuilder {
  Bytes file;

  HogBuilder() { PutText(file, "DHF"); }

  HogBuilder& Entry(const std::string& name, const Bytes& content) {
    return EntryWithLength(name, content, static_cast<uint32_t>(content.size()));
  }
  // `name` is cut to 13 bytes; `length` may differ from what follows.
  HogBuilder& EntryWithLength(const std::string& name, const Bytes& content, uint32_t length) {
    for (size_t i = 0; i < 13; ++i) file.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    PutI32(file, static_cast<int32_t>(length));
    PutBytes(file, content);
    return *this;
  }
};

// One row of palette indices in the game's run-length code: runs of equal
// values and every value whose top three bits are set go out as runs (at
// most 31 long), everything else as itself; the row ends with the end code.
inline Bytes RleRow(const uint8_t* row, size_t width) {
  Bytes out;
  for (size_t x = 0; x < width;) {
    size_t run = 1;
    while (x + run < width && run < 31 && row[x + run] == row[x]) ++run;
    if (run > 1 || (row[x] & 0xE0) == 0xE0) {
      out.push_back(static_cast<uint8_t>(0xE0 | run));
      out.push_back(row[x]);
    } else {
      out.push_back(row[x]);
    }
    x += run;
  }
  out.push_back(0xE0);
  return out;
}

// A whole bitmap's code: int32 total size (its own four bytes included),
// one row size per row (two bytes each with `bigRows`), then the rows.
inline Bytes RleBitmap(const Bytes& indices, uint32_t width, uint32_t height, bool bigRows = false) {
  std::vector<Bytes> rows;
  for (uint32_t y = 0; y < height; ++y) rows.push_back(RleRow(indices.data() + static_cast<size_t>(y) * width, width));
  Bytes body;
  for (const Bytes& r : rows) {
    body.push_back(static_cast<uint8_t>(r.size()));
    if (bigRows) body.push_back(static_cast<uint8_t>(r.size() >> 8));
  }
  for (const Bytes& r : rows) PutBytes(body, r);
  Bytes out;
  PutI32(out, static_cast<int32_t>(body.size() + 4));
  PutBytes(out, body);
  return out;
}

// A PIG file. Each bitmap's data is given as it is stored: raw indices, or
// run-length code (RleBitmap) with the RLE flag.
struct PigBuilder {
  enum Layout { kDescent1Shareware, kDescent1Registered, kDescent2 };
  struct Bitmap {
    std::string name;
    int32_t frame;  // -1: a still bitmap
    uint32_t width, height;
    uint8_t flags;
    Bytes data;
    int64_t offset;  // -1: where the builder puts the data
  };

  Layout layout;
  std::vector<Bitmap> bitmaps;
  uint32_t sounds = 0;                       // Descent 1: sound headers of zeros, no sound data
  Bytes registeredPrefix = Bytes(20, 0x5A);  // the game data before the counts of the registered layout

  explicit PigBuilder(Layout l = kDescent1Shareware) : layout(l) {}

  // Indices stored raw, or run-length coded with `rle`.
  PigBuilder& Still(const std::string& name, uint32_t w, uint32_t h, const Bytes& indices, bool rle = false) {
    return Add(name, -1, w, h, indices, rle);
  }
  PigBuilder& Frame(const std::string& name, int32_t frame, uint32_t w, uint32_t h, const Bytes& indices,
                    bool rle = false) {
    return Add(name, frame, w, h, indices, rle);
  }
  PigBuilder& Add(const std::string& name, int32_t frame, uint32_t w, uint32_t h, const Bytes& indices, bool rle) {
    bool big = rle && w > 255;
    Bitmap b{name,
             frame,
             w,
             h,
             static_cast<uint8_t>(rle ? (big ? 8 | 32 : 8) : 0),
             rle ? RleBitmap(indices, w, h, big) : indices,
             -1};
    bitmaps.push_back(b);
    return *this;
  }
  // A header whose fields are all given, its data included as it is.
  PigBuilder& Raw(const Bitmap& b) {
    bitmaps.push_back(b);
    return *this;
  }

  Bytes Build() const {
    Bytes headers, data;
    for (const Bitmap& b : bitmaps) {
      uint32_t offset = b.offset >= 0 ? static_cast<uint32_t>(b.offset) : static_cast<uint32_t>(data.size());
      for (size_t i = 0; i < 8; ++i) headers.push_back(i < b.name.size() ? static_cast<uint8_t>(b.name[i]) : 0);
      uint8_t frame = b.frame >= 0 ? static_cast<uint8_t>(0x40 | (b.frame & 0x3F)) : 0;
      if (layout == kDescent2) {
        headers.push_back(frame);
        headers.push_back(static_cast<uint8_t>(b.width));
        headers.push_back(static_cast<uint8_t>(b.height));
        headers.push_back(static_cast<uint8_t>(((b.width >> 8) & 0x0F) | ((b.height >> 8) & 0x0F) << 4));
      } else {
        headers.push_back(static_cast<uint8_t>(frame | (b.width > 255 ? 0x80 : 0)));
        headers.push_back(static_cast<uint8_t>(b.width));
        headers.push_back(static_cast<uint8_t>(b.height));
      }
      headers.push_back(b.flags);
      headers.push_back(0);  // average colour
      PutI32(headers, static_cast<int32_t>(offset));
      PutBytes(data, b.data);
    }
    Bytes file;
    if (layout == kDescent2) {
      PutText(file, "PPIG");
      PutI32(file, 2);
      PutI32(file, static_cast<int32_t>(bitmaps.size()));
    } else {
      if (layout == kDescent1Registered) {
        PutI32(file, static_cast<int32_t>(4 + registeredPrefix.size()));
        PutBytes(file, registeredPrefix);
      }
      PutI32(file, static_cast<int32_t>(bitmaps.size()));
      PutI32(file, static_cast<int32_t>(sounds));
    }
    PutBytes(file, headers);
    if (layout != kDescent2) file.insert(file.end(), static_cast<size_t>(sounds) * 20, 0);
    PutBytes(file, data);
    return file;
  }
};

// A .256 palette: 256 colours of 6-bit red, green, blue from `colour`,
// then the game's 34 fading tables of 256 bytes (never read by poftool).
template <typename Colour>
Bytes PaletteFile(Colour colour, bool fadingTables = true) {
  Bytes b;
  for (int i = 0; i < 256; ++i) {
    uint8_t rgb[3];
    colour(i, rgb);
    for (uint8_t v : rgb) b.push_back(static_cast<uint8_t>(v & 63));
  }
  if (fadingTables) b.insert(b.end(), 34 * 256, 0);
  return b;
}

// Index i: red i / 4, green 63 - i / 4, blue (i * 7) % 64.
inline Bytes RampPaletteFile(bool fadingTables = true) {
  return PaletteFile(
      [](int i, uint8_t* rgb) {
        rgb[0] = static_cast<uint8_t>(i / 4);
        rgb[1] = static_cast<uint8_t>(63 - i / 4);
        rgb[2] = static_cast<uint8_t>((i * 7) % 64);
      },
      fadingTables);
}
