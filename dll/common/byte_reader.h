// The one way the plug-in reads bytes that come from a file. A reader knows
// how many bytes remain; every read checks `n > remaining` first (never a
// pointer sum that could wrap) and a failed read leaves the reader at its
// end with `failed` set, so a parse can stop at the first short read.
#pragma once

#include <cstdint>
#include <cstring>

struct ByteReader {
  const uint8_t* data = nullptr;
  uint32_t size = 0;       // bytes in the view
  uint32_t position = 0;   // bytes consumed
  bool failed = false;

  ByteReader() = default;
  ByteReader(const uint8_t* bytes, uint32_t length) : data(bytes), size(length) {}

  uint32_t Remaining() const { return size - position; }
  bool AtEnd() const { return position == size; }

  bool Fail() {
    position = size;
    failed = true;
    return false;
  }

  bool ReadBytes(void* out, uint32_t n) {
    if (n > Remaining()) return Fail();
    if (n) std::memcpy(out, data + position, n);
    position += n;
    return true;
  }
  bool Skip(uint32_t n) {
    if (n > Remaining()) return Fail();
    position += n;
    return true;
  }
  // Moves to an absolute position inside the view.
  bool Seek(uint32_t offset) {
    if (offset > size) return Fail();
    position = offset;
    return true;
  }
  // A view of the next n bytes; this reader moves past them.
  bool Sub(uint32_t n, ByteReader& out) {
    if (n > Remaining()) return Fail();
    out = ByteReader(data + position, n);
    position += n;
    return true;
  }
  bool ReadUInt8(uint8_t& v) { return ReadBytes(&v, 1); }
  bool ReadUInt16(uint16_t& v) {
    uint8_t b[2];
    if (!ReadBytes(b, 2)) return false;
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool ReadInt16(int16_t& v) {
    uint16_t u;
    if (!ReadUInt16(u)) return false;
    v = static_cast<int16_t>(u);
    return true;
  }
  bool ReadUInt32(uint32_t& v) {
    uint8_t b[4];
    if (!ReadBytes(b, 4)) return false;
    v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
        (static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
  bool ReadInt32(int32_t& v) {
    uint32_t u;
    if (!ReadUInt32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
};
