// The plug-in's side of the texture records (their layouts and the
// placeholder's size are the protocol's): the placeholder's pixels and the
// freeing of undelivered buffers.
#pragma once

#include <cstdint>

#include "protocol/records.h"

// A new placeholder pixel buffer (AllocBytes; null when out of memory).
uint8_t* NewPlaceholderImage();

// Frees a frame array and every frame's pixel buffer (frames may be null).
void FreeTextureFrames(TextureRecord* frames, int32_t frameCount);
