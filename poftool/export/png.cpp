#include "poftool/export/png.h"

#include "poftool/export/tinygltf.h"

namespace {

void AppendBytes(void* context, void* data, int size) {
  std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(context);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> EncodePng(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels) {
  std::vector<uint8_t> out;
  if (!pixels || width <= 0 || height <= 0 || channels < 1 || channels > 4) return out;
  if (!stbi_write_png_to_func(&AppendBytes, &out, width, height, channels, pixels, width * channels)) out.clear();
  return out;
}
