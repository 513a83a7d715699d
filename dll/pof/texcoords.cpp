/*
 * Turns a textured triangle's fixed-point corners into texel positions and appends them, with the
 * slot's list data, as one record.
 */
#include "dll/pof/texcoords.h"

#include "dll/records/import_lists.h"
#include "dll/texture/texture_slots.h"
#include "protocol/records.h"

// Masking wraps negative values too: -0x4000 becomes 0xC000, which gives 48. 0xFE00 gives 63 + 1 =
// 64, so results run from 0 to 64 inclusive.
void FixedToTexel(const TexCorner& corner, int32_t* u, int32_t* v) {
  // The fraction only, rounded to 1/64 with halves up: repeats every 1.0.
  int32_t fu = corner.u & 0xFFFF;
  int32_t fv = corner.v & 0xFFFF;
  *u = (fu >> 10) + ((fu >> 9) & 1);
  *v = (fv >> 10) + ((fv >> 9) & 1);
}

void AddTexCoordTriangle(int32_t faceIndex, int32_t textureNumber, const TexCorner& a, const TexCorner& b,
                         const TexCorner& c) {
  TextureSlot slot;
  if (!GetSlot(textureNumber, &slot)) return;
  TexCoordRecord record = {};
  record.animated = slot.animated;
  record.listIndex = slot.listIndex;
  record.faceIndex = faceIndex;
  FixedToTexel(a, &record.uA, &record.vA);
  FixedToTexel(b, &record.uB, &record.vB);
  FixedToTexel(c, &record.uC, &record.vC);
  TexCoordList().Add(&record);
}
