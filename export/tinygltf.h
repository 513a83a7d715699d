// tinygltf as this project uses it: its JSON is nlohmann's, and the stb
// headers come from their own folder (stb/), included here rather than by
// tinygltf's plain-name includes. The implementations of all three are
// compiled once, in export/library_implementations.cpp.
#pragma once

#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <tiny_gltf.h>
