// The first difference of two model files' contents (poftool/archive/pof_file.h),
// for the tests and the fuzzers: empty when every field is the same.
#pragma once

#include <string>

#include "poftool/archive/pof_file.h"

// Walks two models side by side in a fixed order and returns at the first mismatch, so later
// differences go unreported. The scalar values and bounds come first, then submodels, guns,
// animation, textures and bytecode. For the first three lists the sizes are compared ahead of the
// elements, which lets one index serve both sides. The small lambdas at the top turn values into
// text, and all messages share one "expected, found" wording.
inline std::string DescribePofFileDifference(const PofFile& expected, const PofFile& actual) {
  auto vector = [](const PofVector& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
  };
  auto same = [](const PofVector& a, const PofVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  // With "radius", "5" and "6" this gives "radius: 5 expected, 6 found".
  auto differs = [](const std::string& what, const std::string& e, const std::string& a) {
    return what + ": " + e + " expected, " + a + " found";
  };
  // Widening to int64_t lets one helper print counts, offsets and flags alike; a flag comes out as
  // 0 or 1.
  auto number = [](int64_t n) { return std::to_string(n); };

  if (expected.version != actual.version) return differs("version", number(expected.version), number(actual.version));
  if (expected.radius != actual.radius) return differs("radius", number(expected.radius), number(actual.radius));
  if (!same(expected.min, actual.min)) return differs("min", vector(expected.min), vector(actual.min));
  if (!same(expected.max, actual.max)) return differs("max", vector(expected.max), vector(actual.max));
  // This return protects the loop below: with unequal sizes, actual.submodels[i] could read past
  // the end.
  if (expected.submodels.size() != actual.submodels.size())
    return differs("submodels", number(expected.submodels.size()), number(actual.submodels.size()));
  for (size_t i = 0; i < expected.submodels.size(); ++i) {
    const PofSubmodel& e = expected.submodels[i];
    const PofSubmodel& a = actual.submodels[i];
    const std::string which = "submodel " + number(i);
    if (e.parent != a.parent) return differs(which + " parent", number(e.parent), number(a.parent));
    if (!same(e.normal, a.normal)) return differs(which + " normal", vector(e.normal), vector(a.normal));
    if (!same(e.point, a.point)) return differs(which + " point", vector(e.point), vector(a.point));
    if (!same(e.offset, a.offset)) return differs(which + " offset", vector(e.offset), vector(a.offset));
    if (e.radius != a.radius) return differs(which + " radius", number(e.radius), number(a.radius));
    if (e.codeOffset != a.codeOffset) return differs(which + " code offset", number(e.codeOffset), number(a.codeOffset));
  }
  // The flag is compared apart from the entries: two files whose gun lists are both empty still
  // differ when only one has the flag set.
  if (expected.hasGuns != actual.hasGuns) return differs("GUNS chunk", number(expected.hasGuns), number(actual.hasGuns));
  if (expected.guns.size() != actual.guns.size())
    return differs("guns", number(expected.guns.size()), number(actual.guns.size()));
  for (size_t i = 0; i < expected.guns.size(); ++i) {
    const PofGun& e = expected.guns[i];
    const PofGun& a = actual.guns[i];
    const std::string which = "gun entry " + number(i);
    if (e.id != a.id) return differs(which + " id", number(e.id), number(a.id));
    if (e.submodel != a.submodel) return differs(which + " submodel", number(e.submodel), number(a.submodel));
    if (!same(e.point, a.point)) return differs(which + " point", vector(e.point), vector(a.point));
    if (!same(e.direction, a.direction)) return differs(which + " direction", vector(e.direction), vector(a.direction));
  }
  if (expected.hasAnimation != actual.hasAnimation)
    return differs("ANIM chunk", number(expected.hasAnimation), number(actual.hasAnimation));
  if (expected.animation.size() != actual.animation.size())
    return differs("animation states", number(expected.animation.size()), number(actual.animation.size()));
  for (size_t s = 0; s < expected.animation.size(); ++s) {
    // The inner lists are sized state by state, since equal numbers of states say nothing about
    // the triples within each.
    if (expected.animation[s].size() != actual.animation[s].size())
      return differs("state " + number(s) + " angle triples", number(expected.animation[s].size()),
                     number(actual.animation[s].size()));
    for (size_t m = 0; m < expected.animation[s].size(); ++m) {
      const PofAngles& e = expected.animation[s][m];
      const PofAngles& a = actual.animation[s][m];
      // One wrong angle reports the whole triple, in the order pitch, bank, heading.
      if (e.pitch != a.pitch || e.bank != a.bank || e.heading != a.heading)
        return differs("state " + number(s) + " submodel " + number(m) + " angles",
                       number(e.pitch) + " " + number(e.bank) + " " + number(e.heading),
                       number(a.pitch) + " " + number(a.bank) + " " + number(a.heading));
    }
  }
  if (expected.textures != actual.textures) {
    // Finds the first index where the names differ or one list ends. For {"a"} against {"a", "b"}
    // it stops at 1, and the message is: texture 1: none expected, "b" found.
    size_t i = 0;
    while (i < expected.textures.size() && i < actual.textures.size() && expected.textures[i] == actual.textures[i]) ++i;
    // The quotes tell a texture that is really named none from a missing one.
    return differs("texture " + number(i), i < expected.textures.size() ? "\"" + expected.textures[i] + "\"" : "none",
                   i < actual.textures.size() ? "\"" + actual.textures[i] + "\"" : "none");
  }
  // Only the lengths are shown, so contents that differ at equal length read "40 bytes expected,
  // 40 other bytes found".
  if (expected.bytecode != actual.bytecode)
    return differs("bytecode", number(expected.bytecode.size()) + " bytes",
                   number(actual.bytecode.size()) + " other bytes");
  return "";
}
