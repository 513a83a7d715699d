// tinygltf as this project uses it: its JSON is nlohmann's, and the stb
// headers come from their own folder (stb/), included here rather than by
// tinygltf's plain-name includes. The implementations of all three are
// compiled once, in poftool/export/library_implementations.cpp.
#pragma once

// No file access of tinygltf's own: poftool writes every file itself, and
// the Windows code of tinygltf's file functions calls _wfopen_s, which the
// C runtime of Windows XP does not have. Nor images outside the file.
#define TINYGLTF_NO_FS
#define TINYGLTF_NO_EXTERNAL_IMAGE
// The stb headers are included below, from their folder.
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
// (tinygltf 2.7 still names std::ofstream in its writers without it.)
#include <fstream>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <tiny_gltf.h>
