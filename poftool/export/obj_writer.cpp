#include "poftool/export/obj_writer.h"

#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "poftool/export/gltf_writer.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"
#include "pofimport_version.h"

namespace {

// Numbers in the C locale's form (poftool never changes the locale), as
// many digits as a float needs to read back the same.
void AppendLine(std::string& out, const char* word, double a, double b, double c) {
  char line[128];
  std::snprintf(line, sizeof line, "%s %.9g %.9g %.9g\n", word, a, b, c);
  out += line;
}

// The exact decimal of fixed / 65536 (every 16.16 value has one of at most
// 16 digits behind the point), without trailing zeros: a reader gets the
// file's value back whatever its precision. For the host's texels
// (multiples of 1/64) it is the text "%.9g" gives.
std::string FixedDecimal(int64_t fixed) {
  const uint64_t magnitude = static_cast<uint64_t>(fixed < 0 ? -fixed : fixed);
  std::string out = fixed < 0 ? "-" : "";
  out += std::to_string(magnitude >> 16);
  // 10^16 / 2^16 = 5^16: the fraction's 16 digits, below 10^16.
  uint64_t digits = (magnitude & 0xFFFF) * 152587890625ull;
  if (digits == 0) return out;
  char text[17];
  std::snprintf(text, sizeof text, "%016llu", static_cast<unsigned long long>(digits));
  std::string fraction(text);
  fraction.erase(fraction.find_last_not_of('0') + 1);
  return out + "." + fraction;
}

// Words made unique in the order asked for: the second "a" becomes "a_2".
std::string UniqueWord(const std::string& name, std::set<std::string>& taken) {
  std::string base = ObjWord(name);
  std::string word = base;
  for (int n = 2; !taken.insert(word).second; ++n) word = base + "_" + std::to_string(n);
  return word;
}

}  // namespace

std::string ObjWord(const std::string& name) {
  std::string out;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    bool plain =
        (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-' || u == '.';
    out += plain ? c : '_';
  }
  return out.empty() ? "_" : out;
}

bool MakeObjFiles(const Scene& scene, const std::string& stem, std::vector<NamedBytes>& files, std::string& error) {
  // mtllib and map_Kd take names without spaces; the companions' names are
  // the stem as one word.
  const std::string companion = ObjWord(stem);
  std::set<std::string> takenMaterials;
  std::vector<std::string> materialWords;
  for (const SceneMaterial& m : scene.materials) materialWords.push_back(UniqueWord(m.name, takenMaterials));

  std::string mtl = "# poftool " POFIMPORT_VERSION "\n";
  for (size_t i = 0; i < scene.materials.size(); ++i) {
    const SceneMaterial& m = scene.materials[i];
    mtl += "\nnewmtl " + materialWords[i] + "\n";
    mtl += "Ka 0 0 0\n";
    if (m.image >= 0)
      mtl += "Kd 1 1 1\n";
    else
      AppendLine(mtl, "Kd", m.red / 255.0, m.green / 255.0, m.blue / 255.0);
    mtl += "Ks 0 0 0\nd 1\nillum 1\n";
    if (m.image >= 0) mtl += "map_Kd " + TextureFileName(companion, static_cast<size_t>(m.image)) + "\n";
  }

  std::string obj = "# poftool " POFIMPORT_VERSION "\n";
  if (!scene.materials.empty()) obj += "mtllib " + companion + ".mtl\n";
  for (const Vec3& p : scene.points) AppendLine(obj, "v", p.x, p.y, p.z);
  // OBJ's texture origin is the image's bottom-left corner: v counts up,
  // vt = (fixedU / 65536, 1 - fixedV / 65536), exactly.
  std::map<std::pair<int32_t, int32_t>, size_t> texCoordIndex;
  for (const SceneNode& node : scene.nodes)
    for (const ScenePrimitive& primitive : node.primitives) {
      if (scene.materials[static_cast<size_t>(primitive.material)].image < 0) continue;
      for (const SceneTriangle& t : primitive.triangles)
        for (const SceneCorner& c : t.corners) {
          std::pair<int32_t, int32_t> key(c.fixedU, c.fixedV);
          if (texCoordIndex.count(key)) continue;
          size_t index = texCoordIndex.size() + 1;
          texCoordIndex[key] = index;
          obj += "vt " + FixedDecimal(c.fixedU) + " " + FixedDecimal(65536 - static_cast<int64_t>(c.fixedV)) + "\n";
        }
    }
  std::set<std::string> takenGroups;
  for (const SceneNode& node : scene.nodes) {
    if (node.primitives.empty()) continue;
    obj += "g " + UniqueWord(node.name, takenGroups) + "\n";
    for (const ScenePrimitive& primitive : node.primitives) {
      obj += "usemtl " + materialWords[static_cast<size_t>(primitive.material)] + "\n";
      const bool textured = scene.materials[static_cast<size_t>(primitive.material)].image >= 0;
      for (const SceneTriangle& t : primitive.triangles) {
        obj += "f";
        for (const SceneCorner& c : t.corners) {
          obj += " " + std::to_string(c.point + 1);
          if (textured) obj += "/" + std::to_string(texCoordIndex[std::make_pair(c.fixedU, c.fixedV)]);
        }
        obj += "\n";
      }
    }
  }

  for (size_t i = 0; i < scene.images.size(); ++i) {
    std::vector<uint8_t> png = ImagePng(scene.images[i]);
    if (png.empty()) {
      error = Format(_("texture image %d cannot be encoded as PNG"), i);
      return false;
    }
    files.push_back(NamedBytes{TextureFileName(companion, i), std::move(png)});
  }
  if (!scene.materials.empty())
    files.push_back(NamedBytes{companion + ".mtl", std::vector<uint8_t>(mtl.begin(), mtl.end())});
  files.push_back(NamedBytes{stem + ".obj", std::vector<uint8_t>(obj.begin(), obj.end())});
  return true;
}
