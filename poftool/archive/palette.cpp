#include "poftool/archive/palette.h"

#include "dll/common/byte_reader.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

bool ReadPalette(const uint8_t* data, uint32_t size, Palette& palette, std::string& error) {
  ByteReader in(data, size);
  uint8_t raw[kPaletteBytes];
  if (!in.ReadBytes(raw, kPaletteBytes)) {
    error = Format(TranslatePlural("not a palette: %u bytes, fewer than the 768 of 256 colours",
                                   "not a palette: %u bytes, fewer than the 768 of 256 colours", size),
                   size);
    return false;
  }
  for (uint32_t i = 0; i < kPaletteBytes; ++i) {
    if (raw[i] > 63) {
      error = Format(_("not a palette of 6-bit colours: colour %u holds %u, above 63"), i / 3, raw[i]);
      return false;
    }
    palette.rgb[i / 3][i % 3] = WidenPaletteValue(raw[i]);
    palette.dac[i / 3][i % 3] = raw[i];
  }
  return true;
}

namespace {

int32_t Channel(uint16_t rgb15, int shift) { return ((rgb15 >> shift) & 31) * 2; }

int32_t SquaredDistance(const Palette& palette, uint32_t entry, uint16_t rgb15) {
  const int32_t dr = Channel(rgb15, 10) - palette.dac[entry][0];
  const int32_t dg = Channel(rgb15, 5) - palette.dac[entry][1];
  const int32_t db = Channel(rgb15, 0) - palette.dac[entry][2];
  return dr * dr + dg * dg + db * db;
}

}  // namespace

uint8_t GameEntryOfFlatColour(const Palette& palette, uint16_t rgb15) {
  uint32_t best = 0;
  int32_t bestDistance = SquaredDistance(palette, 0, rgb15);
  for (uint32_t i = 1; i < kMatchedPaletteEntries && bestDistance > 0; ++i) {
    const int32_t d = SquaredDistance(palette, i, rgb15);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

void MakeFlatColourTable(const Palette& palette, FlatColourTable& table) {
  int32_t bestDistance[256];
  for (uint32_t e = 0; e < 256; ++e) {
    bestDistance[e] = -1;
    table.reached[e] = false;
    // Each channel halved: the 15-bit colour nearest the entry's own.
    table.rgb15[e] = static_cast<uint16_t>((palette.dac[e][0] >> 1) << 10 | (palette.dac[e][1] >> 1) << 5 |
                                           (palette.dac[e][2] >> 1));
  }
  for (uint32_t c = 0; c < kFlatColourCount; ++c) {
    const uint16_t rgb15 = static_cast<uint16_t>(c);
    const uint8_t e = GameEntryOfFlatColour(palette, rgb15);
    const int32_t d = SquaredDistance(palette, e, rgb15);
    if (bestDistance[e] < 0 || d < bestDistance[e]) {
      bestDistance[e] = d;
      table.rgb15[e] = rgb15;
      table.reached[e] = true;
    }
  }
  for (uint32_t e = 0; e < 256; ++e)
    table.drawnAs[e] = table.reached[e] ? static_cast<uint8_t>(e) : GameEntryOfFlatColour(palette, table.rgb15[e]);
}
