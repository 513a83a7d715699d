#include "texture/texture_slots.h"

#include <cstring>

#include "records/import_lists.h"
#include "records/texture_records.h"

namespace {
TextureSlotTable g_slots = {};
}  // namespace

int32_t LoadTexture(const char* name) {
  TextureRecord record = {};
  record.pixels = NewPlaceholderImage();
  if (!record.pixels) return 0;
  record.sizeCode = kPlaceholderSizeCode;
  std::strncpy(record.name, name, sizeof record.name - 1);
  TextureList().Add(&record);
  return 0;
}

void ResetSlots() { g_slots.slotCount = 0; }

int32_t AddTexture(const char* name) {
  // The table holds 100 slots; later names of a texture table get no slot
  // and are not looked up, so the first 100 stay as they are.
  if (g_slots.slotCount >= kTextureSlotCapacity) return 0;
  int32_t before = TextureList().GetCount();
  int32_t animatedBefore = AnimTextureList().GetCount();
  int32_t result = LoadTexture(name);
  // Nothing appended: memory ran out, and the load ends.
  if (TextureList().GetCount() == before && AnimTextureList().GetCount() == animatedBefore) return result;
  int32_t slot = g_slots.slotCount;
  if (TextureList().GetCount() != before) {
    g_slots.animated[slot] = 0;
    g_slots.listIndex[slot] = before;
  } else {
    g_slots.animated[slot] = 1;
    g_slots.listIndex[slot] = AnimTextureList().GetCount() - 1;
  }
  g_slots.slotCount = slot + 1;
  return result;
}

bool GetSlot(int32_t textureNumber, TextureSlot* slot) {
  if (textureNumber < 0 || textureNumber >= g_slots.slotCount) return false;
  slot->animated = g_slots.animated[textureNumber];
  slot->listIndex = g_slots.listIndex[textureNumber];
  return true;
}

const TextureSlotTable& Slots() { return g_slots; }
