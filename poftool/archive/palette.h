// The game's palettes (.256 files): 256 colours of 6-bit red, green, blue
// (768 bytes; the fading tables that follow in the game's files are not
// read), widened to 8 bits as value x 255 / 63, truncated.
#pragma once

#include <cstdint>
#include <string>

const uint32_t kPaletteBytes = 768;

struct Palette {
  uint8_t rgb[256][3];  // red, green, blue: 0 to 255
};

// False, with `error`, for fewer than 768 bytes or a value above 63: such
// a file is not one of the game's palettes.
bool ReadPalette(const uint8_t* data, uint32_t size, Palette& palette, std::string& error);

inline uint8_t WidenPaletteValue(uint8_t sixBits) { return static_cast<uint8_t>(sixBits * 255 / 63); }
