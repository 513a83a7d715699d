#include "poftool/export/obj_writer.h"

#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "poftool/export/gltf_writer.h"
#include "pofimport_version.h"

namespace {

// Numbers in the C locale's form (poftool never changes the locale), as
// many digits as a float needs to read back the same.
void AppendLine(std::string& out, const char* word, double a, double b) {
  char line[96];
  std::snprintf(line, sizeof line, "%s %.9g %.9g\n", word, a, b);
  out += line;
}
void AppendLine(std::string& out, const char* word, double a, double b, double c) {
  char line[128];
  std::snprintf(line, sizeof line, "%s %.9g %.9g %.9g\n", word, a, b, c);
  out += line;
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
    bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ||
                 u == '-' || u == '.';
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
  // OBJ's texture origin is the image's bottom-left corner: v counts up.
  std::map<std::pair<float, float>, size_t> texCoordIndex;
  for (const SceneNode& node : scene.nodes)
    for (const ScenePrimitive& primitive : node.primitives) {
      if (scene.materials[static_cast<size_t>(primitive.material)].image < 0) continue;
      for (const SceneTriangle& t : primitive.triangles)
        for (const SceneCorner& c : t.corners) {
          std::pair<float, float> key(c.u, c.v);
          if (texCoordIndex.count(key)) continue;
          size_t index = texCoordIndex.size() + 1;
          texCoordIndex[key] = index;
          AppendLine(obj, "vt", c.u, 1.0 - c.v);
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
          if (textured) obj += "/" + std::to_string(texCoordIndex[std::make_pair(c.u, c.v)]);
        }
        obj += "\n";
      }
    }
  }

  for (size_t i = 0; i < scene.images.size(); ++i) {
    std::vector<uint8_t> png = ImagePng(scene.images[i]);
    if (png.empty()) {
      error = "texture image " + std::to_string(i) + " cannot be encoded as PNG";
      return false;
    }
    files.push_back(NamedBytes{TextureFileName(companion, i), std::move(png)});
  }
  if (!scene.materials.empty()) files.push_back(NamedBytes{companion + ".mtl", std::vector<uint8_t>(mtl.begin(), mtl.end())});
  files.push_back(NamedBytes{stem + ".obj", std::vector<uint8_t>(obj.begin(), obj.end())});
  return true;
}
