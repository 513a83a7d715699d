// Writers of small POF files and bitmaps, instruction by instruction, for
// the sample generator, the tests and the fuzzers' seed corpus.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The Put functions append at the end, so the size of the vector is the offset of whatever is
// written next.
typedef std::vector<uint8_t> Bytes;

inline void PutU8(Bytes& b, uint8_t v) { b.push_back(v); }
// Keeps the low 16 bits, low byte first, so signed values and unsigned ones up to 0xFFFF both fit.
// Larger values are cut: 70000 is written as 4464.
inline void PutI16(Bytes& b, int32_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
inline void PutI32(Bytes& b, int32_t v) {
  // Shifting the unsigned value gives the same bytes for negative numbers and on any machine:
  // 0x12345678 becomes 78 56 34 12.
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
}
// The little-endian int32 at `at` of `b` set to v.
inline void SetI32At(Bytes& b, size_t at, int32_t v) {
  // Overwrites in place and does not grow the vector, so at + 4 must not exceed b.size().
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
}
// Writes neither a length nor a closing zero; callers add what their format needs.
inline void PutText(Bytes& b, const std::string& s) {
  for (char c : s) b.push_back(static_cast<uint8_t>(c));
}
// `more` must be a different vector, as inserting a vector's own range into itself is undefined.
inline void PutBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// 1.0 in 16.16 fixed point; a half is 32768.
const int32_t kFixedOne = 65536;

// The model's bytecode.
struct BytecodeBuilder {
  Bytes code;

  // Read it just before writing a submodel's points to get the codeOffset that its table entry
  // needs.
  int32_t Position() const { return static_cast<int32_t>(code.size()); }

  BytecodeBuilder& End() {
    PutI16(code, 0);
    return *this;
  }
  struct Point {
    int32_t x, y, z;  // 16.16 fixed point
  };
  // Takes 4 + 12 * n bytes, so 3 points make 40.
  BytecodeBuilder& Points(const std::vector<Point>& points) {
    PutI16(code, 1);
    PutI16(code, static_cast<int32_t>(points.size()));
    for (const Point& p : points) {
      PutI32(code, p.x);
      PutI32(code, p.y);
      PutI32(code, p.z);
    }
    return *this;
  }
  BytecodeBuilder& SubmodelPoints(const std::vector<Point>& points) {
    PutI16(code, 7);
    PutI16(code, static_cast<int32_t>(points.size()));
    PutI32(code, 0);  // not read
    for (const Point& p : points) {
      PutI32(code, p.x);
      PutI32(code, p.y);
      PutI32(code, p.z);
    }
    return *this;
  }
  // `corners` holds point indices, not coordinates.
  BytecodeBuilder& FlatPolygon(int32_t color, const std::vector<int32_t>& corners) {
    PutI16(code, 2);
    PutI16(code, static_cast<int32_t>(corners.size()));
    code.insert(code.end(), 24, 0);  // normal and centre, not read
    PutI16(code, color);
    for (int32_t c : corners) PutI16(code, c);
    // The fixed part has 30 bytes, so an even number of corners needs 2 more to end on a multiple
    // of 4: 3 corners give 36 bytes, 4 give 38 + 2 = 40.
    if (corners.size() % 2 == 0) PutI16(code, 0);
    return *this;
  }
  struct Corner {
    int32_t u, v;  // 16.16 fixed point
  };
  BytecodeBuilder& TexturedPolygon(int32_t texture, const std::vector<int32_t>& points,
                                   const std::vector<Corner>& corners) {
    PutI16(code, 3);
    // Only the number of points is written, so `corners` must hold exactly one entry for each of
    // them, in the same order, for the next instruction to start where a reader expects it.
    PutI16(code, static_cast<int32_t>(points.size()));
    code.insert(code.end(), 24, 0);
    PutI16(code, texture);
    for (int32_t p : points) PutI16(code, p);
    if (points.size() % 2 == 0) PutI16(code, 0);
    for (const Corner& c : corners) {
      PutI32(code, c.u);
      PutI32(code, c.v);
      PutI32(code, 0);  // not read
    }
    return *this;
  }
  // An instruction that carries no geometry: opcode and its fixed size.
  BytecodeBuilder& Opaque(int32_t opcode, int32_t size) {
    PutI16(code, opcode);
    // `size` includes the 2 bytes of the opcode and must be at least 2; a smaller value would turn
    // into a huge count.
    code.insert(code.end(), static_cast<size_t>(size - 2), 0);
    return *this;
  }
  BytecodeBuilder& Raw(const Bytes& bytes) {
    PutBytes(code, bytes);
    return *this;
  }
};

// A POF file, chunk by chunk.
struct PofBuilder {
  Bytes file;

  explicit PofBuilder(int32_t version = 8) {
    PutText(file, "PSPO");
    PutI16(file, version);
  }
  PofBuilder& Chunk(const char* id, const Bytes& content) { return ChunkWithLength(id, content, static_cast<int32_t>(content.size())); }
  // `length` is written as given, even if it differs from the content, so a chunk can claim to run
  // past the end of the file. It leaves out the 8 bytes of id and length. `id` must have at least
  // 4 characters.
  PofBuilder& ChunkWithLength(const char* id, const Bytes& content, int32_t length) {
    PutText(file, std::string(id, 4));
    PutI32(file, length);
    PutBytes(file, content);
    return *this;
  }
  PofBuilder& Header(int32_t submodelCount, int32_t extraBytes = 0) {
    Bytes c;
    PutI32(c, submodelCount);
    c.insert(c.end(), 28 + static_cast<size_t>(extraBytes), 0);
    return Chunk("OHDR", c);
  }
  // The content is 48 bytes long, and codeOffset counts from the start of the bytecode, as
  // BytecodeBuilder::Position gives it.
  PofBuilder& Submodel(int32_t number, int32_t parent, int32_t ox, int32_t oy, int32_t oz, int32_t codeOffset) {
    Bytes c;
    PutI16(c, number);
    PutI16(c, parent);
    c.insert(c.end(), 24, 0);
    PutI32(c, ox);
    PutI32(c, oy);
    PutI32(c, oz);
    PutI32(c, 0);
    PutI32(c, codeOffset);
    return Chunk("SOBJ", c);
  }
  // Names follow each other without padding, each closed by a zero: "a" and "bc" give 2 + 2 + 3 =
  // 7 bytes.
  PofBuilder& Textures(const std::vector<std::string>& names) {
    Bytes c;
    PutI16(c, static_cast<int32_t>(names.size()));
    for (const std::string& n : names) {
      PutText(c, n);
      PutU8(c, 0);
    }
    return Chunk("TXTR", c);
  }
  PofBuilder& Bytecode(const Bytes& code) { return Chunk("IDTA", code); }
};

// The 14-byte file header and the 40-byte information header of an
// uncompressed bitmap whose rows (imageBytes in all) start at offBits.
inline void PutBmpHeaders(Bytes& b, int32_t offBits, int32_t width, int32_t height, int32_t bits,
                          int32_t imageBytes) {
  PutText(b, "BM");
  PutI32(b, offBits + imageBytes);
  PutI32(b, 0);
  PutI32(b, offBits);
  PutI32(b, 40);
  PutI32(b, width);
  PutI32(b, height);
  PutI16(b, 1);
  PutI16(b, bits);
  PutI32(b, 0);
  PutI32(b, imageBytes);
  // The resolution in pixels per metre, across and down, about 72 per inch.
  PutI32(b, 2835);
  PutI32(b, 2835);
  // Zero colours used means the full table of 2^bits entries, which is what MakeBmpIndexed writes.
  PutI32(b, 0);
  PutI32(b, 0);
}

// A 24-bit bitmap (rows bottom-up, padded), from top-down BGR pixels.
inline Bytes MakeBmp24(int32_t width, int32_t height, const Bytes& topDownBgr) {
  // Bitmap rows end on a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  int32_t stride = (width * 3 + 3) & ~3;
  Bytes b;
  PutBmpHeaders(b, 54, width, height, 24, stride * height);
  for (int32_t r = height - 1; r >= 0; --r) {
    for (int32_t x = 0; x < width * 3; ++x) {
      size_t i = static_cast<size_t>(r) * static_cast<size_t>(width) * 3 + static_cast<size_t>(x);
      // Missing pixels become black, so a short or empty buffer still gives a complete file.
      b.push_back(i < topDownBgr.size() ? topDownBgr[i] : 0);
    }
    for (int32_t p = width * 3; p < stride; ++p) b.push_back(0);
  }
  return b;
}

// A 4- or 8-bit bitmap (rows bottom-up, padded) from top-down palette
// indices; the colour table holds `palette` (blue, green, red each) padded
// with black to 2^bits entries, and the rows follow it.
inline Bytes MakeBmpIndexed(int32_t width, int32_t height, int32_t bits, const Bytes& paletteBgr,
                            const Bytes& topDownIndices) {
  int32_t entries = 1 << bits;
  // Two 4-bit pixels share a byte and an odd last one takes a whole byte: width 5 gives 3 bytes,
  // padded to 4.
  int32_t rowBytes = bits == 4 ? (width + 1) / 2 : width;
  int32_t stride = (rowBytes + 3) & ~3;
  int32_t offBits = 54 + 4 * entries;
  Bytes b;
  PutBmpHeaders(b, offBits, width, height, bits, stride * height);
  for (int32_t e = 0; e < entries; ++e) {
    for (size_t k = 0; k < 3; ++k) {
      size_t i = static_cast<size_t>(e) * 3 + k;
      b.push_back(i < paletteBgr.size() ? paletteBgr[i] : 0);
    }
    b.push_back(0);
  }
  for (int32_t r = height - 1; r >= 0; --r) {
    Bytes row;
    for (int32_t x = 0; x < width; ++x) {
      size_t i = static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(x);
      uint8_t index = i < topDownIndices.size() ? topDownIndices[i] : 0;
      // At 4 bits an even x opens a new byte with its high half and the odd x after it fills the
      // low half, so 3 and 10 become 0x3A. Index bits above the lowest four are dropped.
      if (bits == 8) row.push_back(index);
      else if (x % 2 == 0) row.push_back(static_cast<uint8_t>((index & 0x0F) << 4));
      else row.back() = static_cast<uint8_t>(row.back() | (index & 0x0F));
    }
    row.resize(static_cast<size_t>(stride), 0);
    PutBytes(b, row);
  }
  return b;
}

// Binary mode keeps Windows from turning newline bytes into two.
inline bool WriteBytesToFile(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a failed write;
  // buffered data may also fail only at this point.
  return std::fclose(f) == 0 && ok;
}
