// The game's palettes (.256 files): 256 colours of 6-bit red, green, blue
// (768 bytes; the fading tables that follow in the game's files are not
// read), widened to 8 bits as value x 255 / 63, truncated.
#pragma once

#include <cstdint>
#include <string>

const uint32_t kPaletteBytes = 768;

struct Palette {
  uint8_t rgb[256][3];  // red, green, blue: 0 to 255
  uint8_t dac[256][3];  // the same as the file holds them: 0 to 63
};

// False, with `error`, for fewer than 768 bytes or a value above 63: such
// a file is not one of the game's palettes.
bool ReadPalette(const uint8_t* data, uint32_t size, Palette& palette, std::string& error);

inline uint8_t WidenPaletteValue(uint8_t sixBits) { return static_cast<uint8_t>(sixBits * 255 / 63); }

// Flat colours. A model file's flat polygon holds a 15-bit colour (red in
// bits 10-14, green 5-9, blue 0-4), which the game matches to its palette
// as it loads the file: each channel doubled to 6 bits, then the entry of
// the least squared distance among entries 0 to 253 (254 and 255 are the
// transparent ones), the first of equals.
const uint32_t kFlatColourCount = 32768;
const uint32_t kMatchedPaletteEntries = 254;
uint8_t GameEntryOfFlatColour(const Palette& palette, uint16_t rgb15);

// For every palette entry, the 15-bit colour to write so that the game
// draws that entry: of the colours it matches back to the entry, the one
// nearest the entry's own (the least squared distance of the doubled
// channels; the lowest of equals). An entry no colour reaches (254, 255,
// or one beside a closer twin) gets the colour nearest its own, halved,
// and `drawnAs` the entry the game draws that with.
struct FlatColourTable {
  uint16_t rgb15[256];
  bool reached[256];
  uint8_t drawnAs[256];
};
void MakeFlatColourTable(const Palette& palette, FlatColourTable& table);
