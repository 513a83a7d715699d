/*
 * Creates placeholder pixels filled with 0xFF and releases frame arrays.
 */
#include "dll/records/texture_records.h"

#include <cstring>

#include "dll/common/memory.h"

uint8_t* NewPlaceholderImage() {
  uint8_t* pixels = static_cast<uint8_t*>(AllocBytes(kPlaceholderBytes));
  if (pixels) std::memset(pixels, 0xFF, kPlaceholderBytes);
  return pixels;
}

void FreeTextureFrames(TextureRecord* frames, int32_t frameCount) {
  // Pixels go first, because their pointers live in the array itself.
  for (int32_t k = 0; frames && k < frameCount; ++k) FreeBytes(frames[k].pixels);
  FreeBytes(frames);
}
