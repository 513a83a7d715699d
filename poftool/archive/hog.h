// HOG archives: the game's container of level, model, palette and other
// files. "DHF", then entries of a 13-byte zero-padded name, an int32 length
// and that many bytes of content, up to the end of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HogEntry {
  std::string name;     // as the archive spells it; not yet checked as a file name
  uint32_t offset = 0;  // of the content, from the start of the archive
  uint32_t size = 0;
};

// Reads the entry table of the archive in `data`; the entries point into
// those bytes. Safe for any input. False, with `error` saying where the
// archive breaks, for a file that is no HOG or whose last entry runs past
// its end; `entries` then holds the whole entries before the break.
bool ReadHog(const uint8_t* data, uint32_t size, std::vector<HogEntry>& entries, std::string& error);

// The first entry of that name, compared without regard to case (the game
// opens entries that way); null when there is none.
const HogEntry* FindHogEntry(const std::vector<HogEntry>& entries, const std::string& name);
