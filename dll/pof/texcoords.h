// Texture coordinates of textured triangles.
#pragma once

#include <cstdint>

// A u,v pair in 16.16 fixed point; 1.0 spans 64 texels.
struct TexCorner {
  int32_t u;
  int32_t v;
};

// Appends one TexCoordRecord for the face at `faceIndex` when `textureNumber`
// has a texture slot; nothing otherwise.
void AddTexCoordTriangle(int32_t faceIndex, int32_t textureNumber, const TexCorner& a, const TexCorner& b,
                         const TexCorner& c);

void FixedToTexel(const TexCorner& corner, int32_t* u, int32_t* v);
