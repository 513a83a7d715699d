// The conversions that the glTF and OBJ readers share (build_readers.h).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>

#include "poftool/build/build_readers.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

namespace {

// Model units (those of the host's records) in a game unit: convert turns
// a 16.16 value v into v / 65536 * 50 model units, then into output units.
const double kModelUnitsPerGameUnit = 50.0;

bool FixedOfDouble(double value, int32_t& out) {
  double rounded = std::floor(value + 0.5);
  if (!std::isfinite(rounded) || rounded < -2147483648.0 || rounded > 2147483647.0) return false;
  out = static_cast<int32_t>(rounded);
  return true;
}

double SrgbChannel(double c) { return std::min(1.0, std::max(0.0, std::isfinite(c) ? c : 0.0)); }

// Nearest of the 32 levels the game shows (5 bits times 8, 0 to 248).
uint16_t FiveBits(double srgb) {
  double level = std::floor(SrgbChannel(srgb) * 255.0 / 8.0 + 0.5);
  return static_cast<uint16_t>(std::min(31.0, level));
}

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
  return true;
}

}  // namespace

bool FixedOfOutput(double value, int axis, float scale, int32_t& out) {
  // The same float scale convert multiplied with, divided out in double.
  double modelUnits = value / static_cast<double>(scale);
  double fixed = modelUnits / kModelUnitsPerGameUnit * 65536.0;
  if (axis == 0) fixed = -fixed;
  if (!FixedOfDouble(fixed, out)) return false;
  return true;
}

bool FixedOfTexCoord(double value, int32_t& out) { return FixedOfDouble(value * 65536.0, out); }

uint16_t FlatColourOfSrgb(double red, double green, double blue) {
  return static_cast<uint16_t>(FiveBits(red) << 10 | FiveBits(green) << 5 | FiveBits(blue));
}

bool TextureNameOf(const std::string& imageName, std::string& name, std::string& why) {
  std::string n = imageName;
  size_t slash = n.find_last_of("/\\");
  if (slash != std::string::npos) n = n.substr(slash + 1);
  // Blender names an image after its file, extension and all.
  static const char* const kImageExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".gif", ".webp"};
  for (const char* e : kImageExtensions)
    if (EndsWithNoCase(n, e)) {
      n.resize(n.size() - std::string(e).size());
      break;
    }
  // convert names the frames of an animated texture NAME#00, NAME#01 ...;
  // the model file names the texture.
  size_t hash = n.rfind('#');
  if (hash != std::string::npos && hash + 1 < n.size() &&
      std::all_of(n.begin() + static_cast<std::ptrdiff_t>(hash) + 1, n.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
    n.resize(hash);
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (n.empty()) {
    why = _("an image without a name");
    return false;
  }
  // The PIG's bitmap names are 8 bytes.
  if (n.size() > 8) {
    why = Format(TranslatePlural("texture \"%s\" has %u character, the games' names at most 8",
                                 "texture \"%s\" has %u characters, the games' names at most 8", n.size()),
                 n, n.size());
    return false;
  }
  name = n;
  return true;
}
