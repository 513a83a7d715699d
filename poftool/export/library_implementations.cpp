// The one translation unit that compiles the header-only libraries'
// implementations: tinygltf, stb_image (reading PNG back, for tinygltf's
// loader and the tests) and stb_image_write (PNG writing).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define TINYGLTF_IMPLEMENTATION
#include "poftool/export/tinygltf.h"
