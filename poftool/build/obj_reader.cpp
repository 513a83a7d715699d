// Wavefront OBJ into a BuildModel (build_readers.h), read line by line
// from the bytes as given, every index checked before it is followed.
//
// Each object (o) or group (g) is a submodel hanging from submodel 0, the
// first that has faces, at no offset: OBJ keeps no pivots, so every part
// turns about the body's origin. A usemtl names a material of the library
// (mtllib): its map_Kd file's stem is the texture, its Kd the colour of a
// flat face.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <tuple>

#include "poftool/build/build_readers.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

namespace {

// Far beyond the game's 1000 points a model; bounds what a file makes us
// keep.
const size_t kMaxElements = 1u << 20;

struct ObjMaterial {
  bool textured = false;
  std::string texture;  // as the model file names it
  double kd[3] = {1, 1, 1};
  std::string problem;  // why a face cannot show it
};

// The statement's words, split at spaces and tabs.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The text's lines without their line ends and comments.
std::vector<std::string> Lines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != '\n') continue;
    std::string line(reinterpret_cast<const char*>(data) + start, i - start);
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    lines.push_back(line);
    start = i + 1;
  }
  return lines;
}

bool Number(const std::string& word, double& out) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(word.c_str(), &end);
  return end == word.c_str() + word.size() && errno != ERANGE && std::isfinite(out);
}

// A face's index of `count` elements so far: from 1, or from the end when
// negative. False when it names none.
bool Index(const std::string& word, size_t count, size_t& out) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(word.c_str(), &end, 10);
  if (end != word.c_str() + word.size() || errno == ERANGE) return false;
  if (v > 0 && static_cast<unsigned long long>(v) <= count) {
    out = static_cast<size_t>(v - 1);
    return true;
  }
  if (v < 0 && static_cast<unsigned long long>(-v) <= count) {
    out = count - static_cast<size_t>(-v);
    return true;
  }
  return false;
}

std::string Rest(const std::string& line, const std::string& word) {
  size_t at = line.find(word);
  std::string rest = line.substr(at + word.size());
  size_t first = rest.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : rest.substr(first);
}

// convert's OBJ names its images STEM-texture-K.png and its materials
// after the textures.
bool IsConvertImageName(const std::string& stem) {
  size_t at = stem.rfind("-texture-");
  if (at == std::string::npos || at + 9 >= stem.size()) return false;
  return std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(at) + 9, stem.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

bool ReadMaterials(const std::string& library, const uint8_t* data, size_t size,
                   std::map<std::string, ObjMaterial>& materials, std::string& error) {
  std::string current;
  size_t number = 0;
  for (const std::string& line : Lines(data, size)) {
    ++number;
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    // TRANSLATORS: a line of a material library (LIBRARY.mtl, line 12),
    // where a message about it begins.
    const std::string where = Format(_("%s, line %u"), library, number);
    if (words[0] == "newmtl") {
      current = Rest(line, "newmtl");
      materials[current] = ObjMaterial();
    } else if (words[0] == "Kd" && !current.empty()) {
      if (words.size() < 4) {
        error = Format(_("%s: Kd needs three numbers"), where);
        return false;
      }
      for (int i = 0; i < 3; ++i)
        if (!Number(words[static_cast<size_t>(i) + 1], materials[current].kd[i])) {
          error = Format(_("%s: Kd needs three numbers"), where);
          return false;
        }
    } else if (words[0] == "map_Kd" && !current.empty()) {
      if (words.size() < 2) {
        error = Format(_("%s: map_Kd names no file"), where);
        return false;
      }
      // Options come first; the file is the last word.
      std::string file = words.back();
      size_t slash = file.find_last_of("/\\");
      if (slash != std::string::npos) file = file.substr(slash + 1);
      size_t dot = file.rfind('.');
      std::string stem = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
      ObjMaterial& m = materials[current];
      m.textured = true;
      // convert names the second material of one name NAME_2.
      std::string material = current;
      size_t underscore = material.rfind('_');
      if (IsConvertImageName(stem) && underscore != std::string::npos && underscore > 0 &&
          underscore + 1 < material.size() &&
          std::all_of(material.begin() + static_cast<std::ptrdiff_t>(underscore) + 1, material.end(),
                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) &&
          materials.count(material.substr(0, underscore)))
        material = material.substr(0, underscore);
      m.texture = IsConvertImageName(stem) ? material : file;
      // Refused where a face shows it: a library may hold more than the model.
      std::string name, why;
      if (!TextureNameOf(m.texture, name, why)) m.problem = Format(_("%s: material %s: %s"), where, current, why);
      m.texture = name;
    }
  }
  return true;
}

struct Reader {
  float scale;
  const CompanionReader& companions;
  ReadResult& r;
  std::vector<PofVector> positions;
  std::vector<std::pair<int32_t, int32_t>> texCoords;
  std::map<std::string, ObjMaterial> materials;
  std::map<std::string, int32_t> textureNumbers;
  // The submodels by name, and each one's points by their place.
  std::map<std::string, size_t> submodelOfName;
  std::vector<std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t>> pointNumbers;
  size_t current = 0;
  std::string material;  // "" for none
  bool haveMaterial = false;

  bool Fail(const std::string& what) {
    r.error = what;
    return false;
  }

  void Switch(const std::string& name) {
    std::map<std::string, size_t>::const_iterator found = submodelOfName.find(name);
    if (found != submodelOfName.end()) {
      current = found->second;
      return;
    }
    current = r.model.submodels.size();
    submodelOfName[name] = current;
    BuildSubmodel s;
    s.name = name;
    r.model.submodels.push_back(s);
    pointNumbers.emplace_back();
  }

  int32_t PointOf(size_t position) {
    const PofVector& p = positions[position];
    std::tuple<int32_t, int32_t, int32_t> key(p.x, p.y, p.z);
    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t>& numbers = pointNumbers[current];
    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t>::const_iterator found = numbers.find(key);
    if (found != numbers.end()) return found->second;
    BuildSubmodel& s = r.model.submodels[current];
    int32_t n = static_cast<int32_t>(s.points.size());
    numbers[key] = n;
    s.points.push_back(p);
    return n;
  }

  bool Face(const std::vector<std::string>& words, const std::string& where) {
    if (words.size() < 4) return Fail(Format(_("%s: a face needs three corners"), where));
    struct Corner {
      size_t position;
      bool textured;
      size_t texCoord;
    };
    std::vector<Corner> corners;
    for (size_t k = 1; k < words.size(); ++k) {
      const std::string& w = words[k];
      size_t slash = w.find('/');
      Corner c{0, false, 0};
      if (!Index(w.substr(0, slash), positions.size(), c.position))
        return Fail(Format(_("%s: a corner names no vertex (%s)"), where, w));
      if (slash != std::string::npos) {
        size_t second = w.find('/', slash + 1);
        std::string t = w.substr(slash + 1, second == std::string::npos ? std::string::npos : second - slash - 1);
        if (!t.empty()) {
          if (!Index(t, texCoords.size(), c.texCoord))
            return Fail(Format(_("%s: a corner names no texture coordinate (%s)"), where, w));
          c.textured = true;
        }
      }
      corners.push_back(c);
    }
    if (r.model.submodels.empty()) Switch("");
    ObjMaterial m;
    if (haveMaterial) {
      std::map<std::string, ObjMaterial>::const_iterator found = materials.find(material);
      if (found == materials.end())
        return Fail(Format(_("%s: material %s is in no material library"), where, material));
      m = found->second;
      if (!m.problem.empty()) return Fail(m.problem);
    }
    int32_t texture = -1;
    if (m.textured) {
      std::map<std::string, int32_t>::const_iterator known = textureNumbers.find(m.texture);
      if (known == textureNumbers.end()) {
        known = textureNumbers.insert(std::make_pair(m.texture, static_cast<int32_t>(r.model.textures.size()))).first;
        r.model.textures.push_back(m.texture);
      }
      texture = known->second;
    }
    const uint16_t colour = FlatColourOfSrgb(m.kd[0], m.kd[1], m.kd[2]);
    BuildSubmodel& s = r.model.submodels[current];
    if (s.triangles.size() + corners.size() > kMaxElements)
      return Fail(Format(_("%s: more faces than poftool reads"), where));
    // A fan of the polygon, each triangle turned from counter-clockwise
    // to the game's order: a, c, b.
    for (size_t k = 2; k < corners.size(); ++k) {
      const Corner* order[3] = {&corners[0], &corners[k], &corners[k - 1]};
      BuildTriangle t;
      for (int c = 0; c < 3; ++c) {
        t.corners[c].point = PointOf(order[c]->position);
        if (texture >= 0 && order[c]->textured) {
          t.corners[c].u = texCoords[order[c]->texCoord].first;
          t.corners[c].v = texCoords[order[c]->texCoord].second;
        }
      }
      t.texture = texture;
      t.colour = texture >= 0 ? 0 : colour;
      s.triangles.push_back(t);
    }
    return true;
  }

  bool Read(const uint8_t* data, size_t size) {
    size_t number = 0;
    bool notedLines = false;
    for (const std::string& line : Lines(data, size)) {
      ++number;
      std::vector<std::string> words = Words(line);
      if (words.empty()) continue;
      // TRANSLATORS: a line of the OBJ file, where a message about it begins.
      const std::string where = Format(_("line %u"), number);
      const std::string& w = words[0];
      if (w == "v") {
        double p[3];
        if (words.size() < 4 || !Number(words[1], p[0]) || !Number(words[2], p[1]) || !Number(words[3], p[2]))
          return Fail(Format(_("%s: a vertex needs three numbers"), where));
        if (positions.size() >= kMaxElements) return Fail(Format(_("%s: more vertices than poftool reads"), where));
        PofVector v;
        if (!FixedOfOutput(p[0], 0, scale, v.x) || !FixedOfOutput(p[1], 1, scale, v.y) ||
            !FixedOfOutput(p[2], 2, scale, v.z))
          return Fail(Format(_("%s: a vertex beyond the model file's range"), where));
        positions.push_back(v);
      } else if (w == "vt") {
        double u = 0, v = 0;
        if (words.size() < 2 || !Number(words[1], u) || (words.size() > 2 && !Number(words[2], v)))
          return Fail(Format(_("%s: a texture coordinate needs numbers"), where));
        if (texCoords.size() >= kMaxElements)
          return Fail(Format(_("%s: more texture coordinates than poftool reads"), where));
        // OBJ counts v up from the image's bottom row, the model file down
        // from its top.
        std::pair<int32_t, int32_t> t;
        if (!FixedOfTexCoord(u, t.first) || !FixedOfTexCoord(1.0 - v, t.second))
          return Fail(Format(_("%s: a texture coordinate beyond the model file's range"), where));
        texCoords.push_back(t);
      } else if (w == "f") {
        if (!Face(words, where)) return false;
      } else if (w == "o" || w == "g") {
        Switch(Rest(line, w));
      } else if (w == "usemtl") {
        material = Rest(line, "usemtl");
        haveMaterial = !material.empty();
      } else if (w == "mtllib") {
        std::string name = Rest(line, "mtllib");
        std::vector<uint8_t> bytes;
        std::string error;
        if (!companions || !companions(name, bytes, error))
          return Fail(error.empty() ? Format(_("%s: the material library %s cannot be read"), where, name)
                                    : Format(_("%s: the material library %s cannot be read (%s)"), where, name, error));
        if (!ReadMaterials(name, bytes.data(), bytes.size(), materials, error)) return Fail(error);
      } else if (w == "l" || w == "p") {
        if (!notedLines)
          r.notes.push_back(Format(_("%s: lines and points are not drawn by the game; left out"), where));
        notedLines = true;
      }
    }
    // Groups without faces are no parts.
    std::vector<BuildSubmodel> parts;
    for (BuildSubmodel& s : r.model.submodels)
      if (!s.triangles.empty()) parts.push_back(std::move(s));
    if (parts.empty()) return Fail(_("no faces: nothing to build"));
    for (size_t i = 0; i < parts.size(); ++i) parts[i].parent = i == 0 ? -1 : 0;
    r.model.submodels = std::move(parts);
    return true;
  }
};

}  // namespace

bool ReadObjModel(const uint8_t* data, size_t size, float scale, const CompanionReader& companions,
                  ReadResult& result) {
  result = ReadResult();
  Reader reader{scale, companions, result, {}, {}, {}, {}, {}, {}, 0, "", false};
  return reader.Read(data, size);
}
