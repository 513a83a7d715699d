#include "poftool/texture_alpha.h"

#include <algorithm>
#include <cstring>

#include "dll/common/byte_reader.h"
#include "host/host_platform.h"
#include "poftool/input_files.h"
#include "poftool/model_textures.h"
#include "poftool/paths.h"

namespace {

const uint32_t kHeaderBytes = 54;  // the file header and the 40-byte information header
const uint64_t kInt32Limit = 0x7FFFFFFF;

// Little-endian fields of the header copy.
uint32_t Field32(const uint8_t* h, size_t at) {
  ByteReader r(h + at, 4);
  uint32_t v = 0;
  r.ReadUInt32(v);
  return v;
}
uint16_t Field16(const uint8_t* h, size_t at) {
  ByteReader r(h + at, 2);
  uint16_t v = 0;
  r.ReadUInt16(v);
  return v;
}

// The part [a0, a1) and [b0, b1) share.
int64_t Overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

}  // namespace

bool ReadTransparentTexels(const uint8_t* data, uint32_t size, TexelMask& mask) {
  mask = TexelMask();
  if (!data || size < kHeaderBytes) return false;
  uint8_t header[kHeaderBytes];
  std::memcpy(header, data, kHeaderBytes);
  const uint32_t offBits = Field32(header, 10);
  const int32_t width = static_cast<int32_t>(Field32(header, 18));
  const int32_t height = static_cast<int32_t>(Field32(header, 22));
  const uint16_t bitCount = Field16(header, 28);
  if (bitCount != 8 || width <= 0 || height <= 0) return false;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3 > kInt32Limit) return false;

  mask.width = width;
  mask.height = height;
  mask.transparent.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  const uint64_t stride = (static_cast<uint64_t>(width) + 3) & ~static_cast<uint64_t>(3);
  for (int32_t r = 0; r < height; ++r) {
    // The first stored row is the image's bottom one.
    const uint64_t start = offBits + stride * static_cast<uint64_t>(r);
    if (start >= size) break;  // the rest reads as index 0
    const uint64_t available = std::min<uint64_t>(static_cast<uint64_t>(width), size - start);
    uint8_t* out = &mask.transparent[static_cast<size_t>(height - 1 - r) * static_cast<size_t>(width)];
    for (uint64_t c = 0; c < available; ++c) out[c] = data[start + c] == kTransparentIndex ? 1 : 0;
  }
  return true;
}

int32_t FittedSide(int32_t side) {
  int32_t fitted = 8;
  while (fitted < side && fitted < 256) fitted *= 2;
  return fitted;
}

std::vector<uint8_t> FitTexelMask(const TexelMask& mask, int32_t width, int32_t height) {
  std::vector<uint8_t> alpha;
  if (width <= 0 || height <= 0) return alpha;
  alpha.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
  const int64_t sw = mask.width, sh = mask.height, tw = width, th = height;
  if (sw <= 0 || sh <= 0 || mask.transparent.size() != static_cast<size_t>(sw * sh)) return alpha;
  // In units of 1 / (tw * sw) of the bitmap's width: bitmap texel x spans
  // [x * tw, (x + 1) * tw), grid texel tx spans [tx * sw, (tx + 1) * sw);
  // likewise down. A grid texel's area is sw * sh.
  for (int64_t ty = 0; ty < th; ++ty) {
    const int64_t y0 = ty * sh / th, y1 = std::min(sh, ((ty + 1) * sh + th - 1) / th);
    for (int64_t tx = 0; tx < tw; ++tx) {
      const int64_t x0 = tx * sw / tw, x1 = std::min(sw, ((tx + 1) * sw + tw - 1) / tw);
      int64_t covered = 0;
      for (int64_t y = y0; y < y1; ++y) {
        const int64_t oy = Overlap(y * th, (y + 1) * th, ty * sh, (ty + 1) * sh);
        const uint8_t* row = &mask.transparent[static_cast<size_t>(y * sw)];
        for (int64_t x = x0; x < x1; ++x)
          if (row[x]) covered += oy * Overlap(x * tw, (x + 1) * tw, tx * sw, (tx + 1) * sw);
      }
      if (2 * covered > sw * sh) alpha[static_cast<size_t>(ty * tw + tx)] = 0;
    }
  }
  return alpha;
}

void MaskTransparentTexels(Scene& scene, const std::string& folder) {
  const std::string where = folder.empty() ? "." : folder;
  std::vector<std::string> files;
  if (!ListFolder(where.c_str(), files)) return;
  std::sort(files.begin(), files.end());
  for (SceneImage& image : scene.images) {
    if (image.searchedName.empty()) continue;
    // The plug-in's names are in the ANSI code page (its search's pattern
    // and the frames' files it reported), the folder's in UTF-8.
    std::string file = AnsiToUtf8(image.frameFile.c_str());
    if (file.empty()) {
      // A still texture is the one file that its name's search found.
      std::vector<std::string> found = FilesFoundForTexture(AnsiToUtf8(image.searchedName.c_str()), files);
      if (found.size() != 1) continue;
      file = found[0];
    }
    InputFile input;
    std::string error;
    TexelMask mask;
    if (!ReadInputFile(JoinPath(where, file), input, error) || !ReadTransparentTexels(input.Data(), input.Size(), mask))
      continue;
    if (FittedSide(mask.width) != image.width || FittedSide(mask.height) != image.height) continue;
    std::vector<uint8_t> alpha = FitTexelMask(mask, image.width, image.height);
    if (std::find(alpha.begin(), alpha.end(), 0) != alpha.end()) image.alpha = std::move(alpha);
  }
}
