// PNG files in memory, written with stb_image_write.
#pragma once

#include <cstdint>
#include <vector>

// Rows top-down, `channels` bytes a pixel (3: RGB, 4: RGBA). Empty when the
// image cannot be encoded.
std::vector<uint8_t> EncodePng(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels);
