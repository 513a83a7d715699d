// Texture lookup: each name of a model's texture table becomes one texture
// record (placeholder, still or animated), and its slot says which.
#pragma once

#include <cstddef>
#include <cstdint>

const int32_t kTextureSlotCapacity = 100;

struct TextureSlotTable {
  int32_t listIndex[kTextureSlotCapacity];
  int32_t animated[kTextureSlotCapacity];
  int32_t slotCount;
};

struct TextureSlot {
  int32_t animated;
  int32_t listIndex;
};

// A name is searched for only in the current directory: one that holds a
// folder separator or a drive colon would send the search elsewhere, and
// one longer than kMaxSearchableTextureName characters does not fit the
// pattern "NAME*.bmp". The lookup gives both its placeholder, as names with
// no matching file. The one rule for the plug-in and the tools around it.
const size_t kMaxSearchableTextureName = 94;
bool IsSearchableTextureName(const char* name);

// 1 when one or more image files matched `name`, 0 when none did. Appends
// exactly one record to the texture or the animated-texture list (none when
// memory runs out).
int32_t LoadTexture(const char* name);
void ResetSlots();
// Looks `name` up and fills the next slot; returns LoadTexture's result.
int32_t AddTexture(const char* name);
// False when `textureNumber` has no slot.
bool GetSlot(int32_t textureNumber, TextureSlot* slot);
const TextureSlotTable& Slots();
