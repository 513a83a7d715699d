// The model file's own texture coordinates in the scene: the u,v the game
// draws, which the host receives only wrapped and rounded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "poftool/scene/scene.h"

// Gives every textured triangle the model file's own u,v: the file's
// bytecode (`data`, the model file the import read) walked as the
// plug-in's interpreter walks it, each face record tied to its polygon's
// corners (the n - 2 faces of an n-cornered polygon are its fan p0,
// p(k-1), pk in bytecode order, flat polygons' faces among them). Only
// when every textured triangle's points are its polygon's and every corner
// of the file, wrapped and rounded as the host's are, gives the host's
// texels is the scene changed (texCoords becomes kFileTexCoords);
// otherwise it keeps the host's, and the result says why, as lines for
// the user.
std::vector<std::string> UseFileTexCoords(Scene& scene, const uint8_t* data, uint32_t size);

// The warning for a scene that keeps the host's texture positions, and why.
std::string HostTexelsKept(const std::string& why);

// The host's texel of a file's u or v (16.16): its fraction rounded to
// 1/64 with halves up, 0 to 64, as the plug-in rounds it.
int32_t HostTexelOf(int32_t fixed);
