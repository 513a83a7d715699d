#include "poftool/archive/palette.h"

#include "dll/common/byte_reader.h"

bool ReadPalette(const uint8_t* data, uint32_t size, Palette& palette, std::string& error) {
  ByteReader in(data, size);
  uint8_t raw[kPaletteBytes];
  if (!in.ReadBytes(raw, kPaletteBytes)) {
    error = "not a palette: " + std::to_string(size) + " bytes, fewer than the 768 of 256 colours";
    return false;
  }
  for (uint32_t i = 0; i < kPaletteBytes; ++i) {
    if (raw[i] > 63) {
      error = "not a palette of 6-bit colours: colour " + std::to_string(i / 3) + " holds " + std::to_string(raw[i]) +
              ", above 63";
      return false;
    }
    palette.rgb[i / 3][i % 3] = WidenPaletteValue(raw[i]);
  }
  return true;
}
