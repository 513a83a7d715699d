// glTF 2.0 into a BuildModel (build_readers.h). tinygltf owns the JSON and
// the binary container; everything it hands over (indices into its
// arrays, accessor ranges) is checked here before it is followed.
//
// The node tree gives the submodels: a node's extras.submodel keeps its
// number, the other mesh nodes take the free numbers in tree order. A
// submodel hangs from its nearest submodel ancestor (submodel 0, the body,
// when it has none), at its origin's place from that ancestor's origin;
// the rotations and scales of the tree at rest are baked into the points,
// so every submodel's axes are the model's. Guns are the nodes with
// extras.gun or named "gun N" (Blender's "gun.001" too), pointing along
// their +Z. The animations named after the robots' states give each
// submodel's angles.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "poftool/build/build_readers.h"
#include "poftool/export/tinygltf.h"
#include "poftool/scene/game_angles.h"
// After tinygltf: its headers know nothing of the macro _().
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

namespace {

// Deeper JSON than this is refused before tinygltf sees it: its reading of
// extras recurses once per level. convert's files nest 6 deep.
const int kMaxJsonDepth = 64;
// Elements of one accessor; far beyond the game's 1000 points a model.
const uint64_t kMaxAccessorElements = 1u << 20;
// Submodel numbers a file may give in extras (the compiler refuses more
// than the games allow).
const int kMaxSubmodelNumber = 255;
const int kMaxGunNumber = 255;

// The robots' states in the order of the model file's ANIM chunk.
const char* const kStateNames[] = {"rest", "alert", "fire", "recoil", "flinch"};
const size_t kStates = 5;
// The animation convert writes to show the states one after another.
const char kAllStatesAnimation[] = "all states";

// An affine transform: rows of the linear part, then the translation.
struct Affine {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double t[3] = {0, 0, 0};
};

Affine Compose(const Affine& a, const Affine& b) {
  Affine r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    r.t[i] = a.m[i][0] * b.t[0] + a.m[i][1] * b.t[1] + a.m[i][2] * b.t[2] + a.t[i];
  }
  return r;
}

void Apply(const double m[3][3], const double v[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

Quaternion Conjugate(const Quaternion& q) { return Quaternion{-q.x, -q.y, -q.z, q.w}; }

// Unit length; false for no rotation at all (zero or not finite).
bool Normalised(Quaternion& q) {
  double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!std::isfinite(n) || n < 1e-12) return false;
  q = Quaternion{q.x / n, q.y / n, q.z / n, q.w / n};
  return true;
}

void RotationMatrix(const Quaternion& q, double m[3][3]) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  m[0][0] = 1 - 2 * (y * y + z * z), m[0][1] = 2 * (x * y - z * w), m[0][2] = 2 * (x * z + y * w);
  m[1][0] = 2 * (x * y + z * w), m[1][1] = 1 - 2 * (x * x + z * z), m[1][2] = 2 * (y * z - x * w);
  m[2][0] = 2 * (x * z - y * w), m[2][1] = 2 * (y * z + x * w), m[2][2] = 1 - 2 * (x * x + y * y);
}

int16_t GameAngleOfRadians(double radians) {
  long units = std::lround(radians * 65536.0 / (2.0 * 3.14159265358979323846));
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(units) & 0xFFFF));
}

// How far apart two rotations are (0 for the same), whichever sign each
// quaternion has.
double RotationDistance(const Quaternion& a, const Quaternion& b) {
  double dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return 1.0 - std::min(1.0, dot);
}

// The inverse of QuaternionFromGameAngles: R = Ry(-heading) Rx(pitch)
// Rz(-bank), whose matrix has -sin(pitch) at row 1, column 2. Of the two
// triples of every rotation, the one whose pitch lies within a quarter
// turn, and straight up or down the one without bank; the neighbours of the rounded angles are tried so that what
// convert wrote (float components of exact angles) reads back exactly.
GameAngles GameAnglesOfQuaternion(const Quaternion& q) {
  double m[3][3];
  RotationMatrix(q, m);
  double pitch = std::asin(std::max(-1.0, std::min(1.0, -m[1][2])));
  double heading = -std::atan2(m[0][2], m[2][2]);
  double bank = -std::atan2(m[1][0], m[1][1]);
  if (std::fabs(m[1][2]) > 1.0 - 1e-12) {
    // Straight up or down: only heading and bank together are known.
    heading = -std::atan2(-m[2][0], m[0][0]);
    bank = 0.0;
  }
  GameAngles guess{GameAngleOfRadians(pitch), GameAngleOfRadians(bank), GameAngleOfRadians(heading)};
  GameAngles best = guess;
  double bestDistance = RotationDistance(QuaternionFromGameAngles(best), q);
  for (int dp = -1; dp <= 1; ++dp)
    for (int db = -1; db <= 1; ++db)
      for (int dh = -1; dh <= 1; ++dh) {
        GameAngles a{static_cast<int16_t>(guess.pitch + dp), static_cast<int16_t>(guess.bank + db),
                     static_cast<int16_t>(guess.heading + dh)};
        double d = RotationDistance(QuaternionFromGameAngles(a), q);
        // Straight up or down, triples of one heading less bank are one
        // turn: the one without bank. (One angle unit away is a distance
        // of about 1e-9, float noise about 1e-15.)
        bool same = std::fabs(d - bestDistance) < 1e-12;
        if ((!same && d < bestDistance) || (same && std::make_pair(std::abs(a.bank), std::abs(a.heading)) <
                                                        std::make_pair(std::abs(best.bank), std::abs(best.heading))))
          best = a, bestDistance = std::min(d, bestDistance);
      }
  return best;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() <= 6 &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Blender tells apart data blocks of one name as NAME.001, NAME.002 ...
std::string WithoutBlenderNumber(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot + 4 == name.size() && AllDigits(name.substr(dot + 1))) return name.substr(0, dot);
  return name;
}

// "gun", "gun 2", "gun_2", "gun2", "gun.002" (case aside): the gun's
// number, "gun" alone being gun 0, as Blender numbers the copies of an
// object named "gun".
bool GunNumberOfName(const std::string& name, int& number) {
  if (name.size() < 3 || !EqualsNoCase(name.substr(0, 3), "gun")) return false;
  std::string rest = name.substr(3);
  if (rest.empty()) {
    number = 0;
    return true;
  }
  if (rest[0] == ' ' || rest[0] == '_' || rest[0] == '.' || rest[0] == '-') rest = rest.substr(1);
  if (!AllDigits(rest)) return false;
  number = std::atoi(rest.c_str());
  return true;
}

// The number of extras[key], when the node's extras give one.
bool ExtrasNumber(const tinygltf::Value& extras, const char* key, int& number) {
  if (!extras.IsObject() || !extras.Has(key)) return false;
  const tinygltf::Value& v = extras.Get(key);
  if (!v.IsNumber()) return false;
  double d = v.GetNumberAsDouble();
  if (!std::isfinite(d) || d != std::floor(d) || d < -1e6 || d > 1e6) return false;
  number = static_cast<int>(d);
  return true;
}

// The deepest nesting of arrays and objects in JSON text, strings aside;
// stops counting past `limit`.
int JsonDepth(const uint8_t* text, size_t size, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < size; ++i) {
    uint8_t c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

uint32_t LittleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The JSON of a .glb: its first chunk, bounded by the file. Empty when
// there is none, which tinygltf then refuses.
void GlbJson(const uint8_t* data, size_t size, const uint8_t*& json, size_t& jsonSize) {
  json = nullptr;
  jsonSize = 0;
  if (size < 20) return;
  uint32_t length = LittleEndian32(data + 12);
  json = data + 20;
  jsonSize = std::min(static_cast<size_t>(length), size - 20);
}

// A URI's %XX as the bytes they stand for.
std::string PercentDecoded(const std::string& uri) {
  std::string out;
  for (size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
      out += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

// ---- tinygltf's file access, through the caller's reader ----

bool CompanionExists(const std::string&, void*) { return true; }
std::string SamePath(const std::string& path, void*) { return path; }
bool ReadCompanion(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  const CompanionReader& read = *static_cast<const CompanionReader*>(user);
  std::string error;
  if (!read || !read(path, *out, error)) {
    if (err) *err = error.empty() ? "not there" : error;
    return false;
  }
  return true;
}
bool WriteNothing(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err = "no writing";
  return false;
}
// The images' pixels are of no use: the game takes its textures from its
// own archives, by name.
bool KeepImageUndecoded(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                        void*) {
  return true;
}

// ---- Accessors ----

size_t ComponentSize(int type) {
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return 2;
    case TINYGLTF_COMPONENT_TYPE_INT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return 4;
    default:
      return 0;
  }
}

int ComponentsOfType(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
      return 4;
    default:
      return 0;
  }
}

double ComponentValue(const unsigned char* p, int type, bool normalized) {
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      int8_t v = static_cast<int8_t>(p[0]);
      return normalized ? std::max(-1.0, v / 127.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return normalized ? p[0] / 255.0 : p[0];
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      int16_t v = static_cast<int16_t>(p[0] | p[1] << 8);
      return normalized ? std::max(-1.0, v / 32767.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
      return normalized ? v / 65535.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_INT:
      return static_cast<int32_t>(LittleEndian32(p));
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
      return LittleEndian32(p);
    default: {
      uint32_t bits = LittleEndian32(p);
      float f;
      std::memcpy(&f, &bits, 4);
      return f;
    }
  }
}

// The accessor's elements, `components` numbers each, as doubles; false,
// with `error`, for an accessor that is not there, not of that shape, or
// reaches past its buffer.
bool ReadAccessor(const tinygltf::Model& g, int index, int components, std::vector<double>& out, std::string& error) {
  out.clear();
  if (index < 0 || static_cast<size_t>(index) >= g.accessors.size()) {
    error = Format(_("accessor %d is not in the file"), index);
    return false;
  }
  const tinygltf::Accessor& a = g.accessors[static_cast<size_t>(index)];
  const size_t componentSize = ComponentSize(a.componentType);
  if (ComponentsOfType(a.type) != components || componentSize == 0) {
    error = Format(TranslatePlural("accessor %d is not of %d numbers an element",
                                   "accessor %d is not of %d numbers an element", static_cast<uint64_t>(components)),
                   index, components);
    return false;
  }
  if (a.sparse.isSparse) {
    error = Format(_("accessor %d is sparse, which poftool does not read"), index);
    return false;
  }
  if (static_cast<uint64_t>(a.count) > kMaxAccessorElements) {
    error = Format(TranslatePlural("accessor %d has %d element, more than poftool reads",
                                   "accessor %d has %d elements, more than poftool reads", a.count),
                   index, a.count);
    return false;
  }
  const uint64_t count = a.count;
  out.assign(static_cast<size_t>(count * static_cast<uint64_t>(components)), 0.0);
  if (a.bufferView < 0) return true;  // all zeros
  if (static_cast<size_t>(a.bufferView) >= g.bufferViews.size()) {
    error = Format(_("accessor %d names no buffer view of the file"), index);
    return false;
  }
  const tinygltf::BufferView& view = g.bufferViews[static_cast<size_t>(a.bufferView)];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= g.buffers.size()) {
    error = Format(_("accessor %d's buffer view names no buffer of the file"), index);
    return false;
  }
  const std::vector<unsigned char>& buffer = g.buffers[static_cast<size_t>(view.buffer)].data;
  const uint64_t elementSize = componentSize * static_cast<uint64_t>(components);
  const uint64_t stride = view.byteStride ? static_cast<uint64_t>(view.byteStride) : elementSize;
  const uint64_t viewStart = view.byteOffset, viewLength = view.byteLength;
  if (viewStart > buffer.size() || viewLength > buffer.size() - viewStart) {
    error = Format(_("accessor %d's buffer view reaches past its buffer"), index);
    return false;
  }
  if (count == 0) return true;
  const uint64_t start = a.byteOffset;
  const uint64_t needed = start + stride * (count - 1) + elementSize;  // each term far below 2^62
  if (stride < elementSize || needed > viewLength) {
    error = Format(_("accessor %d reaches past its buffer view"), index);
    return false;
  }
  const unsigned char* base = buffer.data() + viewStart + start;
  for (uint64_t i = 0; i < count; ++i)
    for (int c = 0; c < components; ++c)
      out[static_cast<size_t>(i) * static_cast<size_t>(components) + static_cast<size_t>(c)] =
          ComponentValue(base + i * stride + static_cast<uint64_t>(c) * componentSize, a.componentType, a.normalized);
  return true;
}

// ---- The reader ----

struct NodeInfo {
  int parentNode = -1;   // in the tree, -1 at the top
  Affine world;          // at rest
  Quaternion turn;       // the rotation of its own transform at rest
  Quaternion worldTurn;  // of its ancestors' and its own, scales aside
  int submodel = -1;     // its submodel's number, or -1
  int gun = -1;          // its gun's number, or -1
};

// A material as the model file keeps it: a texture number or a colour.
struct MaterialUse {
  int32_t texture = -1;
  uint16_t colour = 0x7FFF;
  int texCoord = 0;  // which TEXCOORD_n carries its u,v
};

class GltfReader {
 public:
  GltfReader(const tinygltf::Model& g, float scale, ReadResult& r) : g_(g), scale_(scale), r_(r) {}
  bool Read();

 private:
  bool Fail(const std::string& what) {
    r_.error = what;
    return false;
  }
  void Note(const std::string& what) { r_.notes.push_back(what); }
  std::string NodeName(int n) const {
    const std::string& name = g_.nodes[static_cast<size_t>(n)].name;
    // TRANSLATORS: a node of the glTF file, the subject of the messages
    // about it ("%s is in the tree twice").
    return name.empty() ? Format(_("node %d"), n) : Format(_("node \"%s\""), name);
  }
  bool LocalTransform(int n, Affine& local, Quaternion& turn);
  bool WalkTree();
  bool NumberSubmodels();
  bool ReadGuns();
  bool Material(int index, MaterialUse& use);
  bool ReadMesh(int node, BuildSubmodel& submodel);
  bool ReadAnimations();
  // The nearest submodel among the node's ancestors, or -1.
  int SubmodelAbove(int n) const {
    for (int p = nodes_[static_cast<size_t>(n)].parentNode; p >= 0; p = nodes_[static_cast<size_t>(p)].parentNode)
      if (nodes_[static_cast<size_t>(p)].submodel >= 0) return p;
    return -1;
  }
  bool Fixed(const double v[3], PofVector& out, const std::string& what) {
    int32_t* axes[3] = {&out.x, &out.y, &out.z};
    for (int i = 0; i < 3; ++i)
      if (!FixedOfOutput(v[i], i, scale_, *axes[i]))
        return Fail(Format(_("%s lies beyond the model file's range"), what));
    return true;
  }

  const tinygltf::Model& g_;
  const float scale_;
  ReadResult& r_;
  std::vector<NodeInfo> nodes_;
  std::vector<int> order_;          // the tree's nodes, parents before their children
  std::vector<int> submodelNodes_;  // by submodel number
  std::map<int, MaterialUse> materials_;
  std::map<std::string, int32_t> textureNumbers_;
};

bool GltfReader::LocalTransform(int n, Affine& local, Quaternion& turn) {
  const tinygltf::Node& node = g_.nodes[static_cast<size_t>(n)];
  local = Affine();
  turn = Quaternion();
  if (node.matrix.size() == 16) {
    // Column-major.
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) local.m[i][j] = node.matrix[static_cast<size_t>(j * 4 + i)];
      local.t[i] = node.matrix[static_cast<size_t>(12 + i)];
    }
    // Its rotation, for the animations: of the columns made unit length.
    double c[3][3];
    for (int j = 0; j < 3; ++j) {
      double len =
          std::sqrt(local.m[0][j] * local.m[0][j] + local.m[1][j] * local.m[1][j] + local.m[2][j] * local.m[2][j]);
      for (int i = 0; i < 3; ++i) c[i][j] = len > 0 ? local.m[i][j] / len : (i == j ? 1.0 : 0.0);
    }
    double w = std::sqrt(std::max(0.0, 1.0 + c[0][0] + c[1][1] + c[2][2])) / 2.0;
    if (w > 1e-6) {
      turn = Quaternion{(c[2][1] - c[1][2]) / (4 * w), (c[0][2] - c[2][0]) / (4 * w), (c[1][0] - c[0][1]) / (4 * w), w};
      if (!Normalised(turn)) turn = Quaternion();
    }
  } else {
    if (node.rotation.size() == 4) {
      turn = Quaternion{node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]};
      if (!Normalised(turn)) return Fail(Format(_("%s has a rotation that is none"), NodeName(n)));
    }
    double s[3] = {1, 1, 1};
    if (node.scale.size() == 3) s[0] = node.scale[0], s[1] = node.scale[1], s[2] = node.scale[2];
    double r[3][3];
    RotationMatrix(turn, r);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) local.m[i][j] = r[i][j] * s[j];
    if (node.translation.size() == 3)
      local.t[0] = node.translation[0], local.t[1] = node.translation[1], local.t[2] = node.translation[2];
  }
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(local.t[i])) return Fail(Format(_("%s has a transform that is not a number"), NodeName(n)));
    for (int j = 0; j < 3; ++j)
      if (!std::isfinite(local.m[i][j])) return Fail(Format(_("%s has a transform that is not a number"), NodeName(n)));
  }
  return true;
}

// Every node of the scene, parents first, each at its place at rest.
bool GltfReader::WalkTree() {
  const size_t count = g_.nodes.size();
  nodes_.assign(count, NodeInfo());
  std::vector<int> roots;
  if (!g_.scenes.empty()) {
    size_t s = g_.defaultScene >= 0 && static_cast<size_t>(g_.defaultScene) < g_.scenes.size()
                   ? static_cast<size_t>(g_.defaultScene)
                   : 0;
    roots = g_.scenes[s].nodes;
  } else {
    // No scene: every node that is no other's child.
    std::vector<bool> child(count, false);
    for (const tinygltf::Node& node : g_.nodes)
      for (int c : node.children)
        if (c >= 0 && static_cast<size_t>(c) < count) child[static_cast<size_t>(c)] = true;
    for (size_t i = 0; i < count; ++i)
      if (!child[i]) roots.push_back(static_cast<int>(i));
  }
  std::vector<bool> seen(count, false);
  // Depth first, children in their order: a stack of nodes still to visit.
  for (int root : roots)
    if (root < 0 || static_cast<size_t>(root) >= count)
      return Fail(Format(_("the scene names node %d, which is not in the file"), root));
  std::vector<int> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    int n = stack.back();
    stack.pop_back();
    if (seen[static_cast<size_t>(n)]) return Fail(Format(_("%s is in the tree twice"), NodeName(n)));
    seen[static_cast<size_t>(n)] = true;
    order_.push_back(n);
    NodeInfo& info = nodes_[static_cast<size_t>(n)];
    Affine local;
    if (!LocalTransform(n, local, info.turn)) return false;
    if (info.parentNode >= 0) {
      const NodeInfo& parent = nodes_[static_cast<size_t>(info.parentNode)];
      info.world = Compose(parent.world, local);
      info.worldTurn = Product(parent.worldTurn, info.turn);
    } else {
      info.world = local;
      info.worldTurn = info.turn;
    }
    const std::vector<int>& children = g_.nodes[static_cast<size_t>(n)].children;
    for (size_t k = children.size(); k-- > 0;) {
      int c = children[k];
      if (c < 0 || static_cast<size_t>(c) >= count)
        return Fail(Format(_("%s has a child %d that is not in the file"), NodeName(n), c));
      if (seen[static_cast<size_t>(c)]) return Fail(Format(_("%s is in the tree twice"), NodeName(c)));
      nodes_[static_cast<size_t>(c)].parentNode = n;
      stack.push_back(c);
    }
  }
  return true;
}

bool GltfReader::NumberSubmodels() {
  // Guns first: a gun node is never a submodel.
  for (int n : order_) {
    const tinygltf::Node& node = g_.nodes[static_cast<size_t>(n)];
    int number = -1;
    if (ExtrasNumber(node.extras, "gun", number) || GunNumberOfName(node.name, number) ||
        GunNumberOfName(WithoutBlenderNumber(node.name), number)) {
      if (number < 0 || number > kMaxGunNumber)
        return Fail(Format(_("%s is gun %d; guns are numbered from 0"), NodeName(n), number));
      nodes_[static_cast<size_t>(n)].gun = number;
      if (node.mesh >= 0) Note(Format(_("%s is a gun: its mesh is left out"), NodeName(n)));
    }
  }
  std::map<int, int> fixed;  // number -> node
  std::vector<int> free;     // mesh nodes without a number, in tree order
  for (int n : order_) {
    const tinygltf::Node& node = g_.nodes[static_cast<size_t>(n)];
    if (nodes_[static_cast<size_t>(n)].gun >= 0) continue;
    int number = -1;
    if (ExtrasNumber(node.extras, "submodel", number)) {
      if (number < 0 || number > kMaxSubmodelNumber)
        return Fail(Format(_("%s is submodel %d; submodels are numbered from 0"), NodeName(n), number));
      if (!fixed.insert(std::make_pair(number, n)).second)
        return Fail(Format(_("%s and %s are both submodel %d"), NodeName(fixed[number]), NodeName(n), number));
    } else if (node.mesh >= 0) {
      free.push_back(n);
    }
  }
  // The free numbers in order, then the numbers closed up.
  std::map<int, int> byNumber = fixed;
  int next = 0;
  for (int n : free) {
    while (byNumber.count(next)) ++next;
    byNumber[next] = n;
  }
  if (byNumber.empty()) return Fail(_("no mesh in the scene: nothing to build"));
  if (byNumber.rbegin()->first + 1 != static_cast<int>(byNumber.size()))
    Note(_("the submodels' numbers have gaps; they are numbered again from 0 in their order"));
  for (const std::map<int, int>::value_type& e : byNumber) {
    nodes_[static_cast<size_t>(e.second)].submodel = static_cast<int>(submodelNodes_.size());
    submodelNodes_.push_back(e.second);
  }
  return true;
}

bool GltfReader::Material(int index, MaterialUse& use) {
  std::map<int, MaterialUse>::const_iterator found = materials_.find(index);
  if (found != materials_.end()) {
    use = found->second;
    return true;
  }
  use = MaterialUse();
  if (index >= 0) {
    if (static_cast<size_t>(index) >= g_.materials.size())
      return Fail(Format(_("material %d is not in the file"), index));
    const tinygltf::Material& m = g_.materials[static_cast<size_t>(index)];
    const tinygltf::TextureInfo& t = m.pbrMetallicRoughness.baseColorTexture;
    if (t.index >= 0) {
      if (static_cast<size_t>(t.index) >= g_.textures.size())
        return Fail(Format(_("material \"%s\" names no texture of the file"), m.name));
      int source = g_.textures[static_cast<size_t>(t.index)].source;
      if (source < 0 || static_cast<size_t>(source) >= g_.images.size())
        return Fail(Format(_("material \"%s\"'s texture names no image of the file"), m.name));
      const tinygltf::Image& image = g_.images[static_cast<size_t>(source)];
      std::string imageName = image.name;
      if (imageName.empty() && !image.uri.empty() && image.uri.compare(0, 5, "data:") != 0)
        imageName = PercentDecoded(image.uri);
      std::string name, why;
      if (!TextureNameOf(imageName, name, why)) return Fail(Format(_("material \"%s\": %s"), m.name, why));
      std::map<std::string, int32_t>::const_iterator known = textureNumbers_.find(name);
      if (known == textureNumbers_.end()) {
        known = textureNumbers_.insert(std::make_pair(name, static_cast<int32_t>(r_.model.textures.size()))).first;
        r_.model.textures.push_back(name);
      }
      use.texture = known->second;
      use.texCoord = t.texCoord;
    } else {
      const std::vector<double>& f = m.pbrMetallicRoughness.baseColorFactor;
      if (f.size() >= 3) {
        // glTF's factors are linear; the game's colours are sRGB.
        double srgb[3];
        for (int i = 0; i < 3; ++i) {
          double c =
              std::min(1.0, std::max(0.0, std::isfinite(f[static_cast<size_t>(i)]) ? f[static_cast<size_t>(i)] : 0.0));
          srgb[i] = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
        }
        use.colour = FlatColourOfSrgb(srgb[0], srgb[1], srgb[2]);
      }
    }
  }
  materials_[index] = use;
  return true;
}

bool GltfReader::ReadMesh(int n, BuildSubmodel& submodel) {
  const tinygltf::Node& node = g_.nodes[static_cast<size_t>(n)];
  if (node.mesh < 0) return true;
  if (static_cast<size_t>(node.mesh) >= g_.meshes.size())
    return Fail(Format(_("%s names mesh %d, which is not in the file"), NodeName(n), node.mesh));
  const tinygltf::Mesh& mesh = g_.meshes[static_cast<size_t>(node.mesh)];
  const NodeInfo& info = nodes_[static_cast<size_t>(n)];
  std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> pointNumbers;
  for (size_t i = 0; i < submodel.points.size(); ++i) {
    const PofVector& p = submodel.points[i];
    pointNumbers[std::make_tuple(p.x, p.y, p.z)] = static_cast<int32_t>(i);
  }
  std::string error;
  for (size_t k = 0; k < mesh.primitives.size(); ++k) {
    const tinygltf::Primitive& primitive = mesh.primitives[k];
    // TRANSLATORS: the subject of the messages about one primitive of a mesh.
    const std::string what = Format(_("mesh \"%s\", primitive %u"), mesh.name, k);
    if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
        primitive.mode != TINYGLTF_MODE_TRIANGLE_FAN && primitive.mode != -1) {
      Note(Format(_("%s draws points or lines, which the game does not; it is left out"), what));
      continue;
    }
    std::map<std::string, int>::const_iterator position = primitive.attributes.find("POSITION");
    if (position == primitive.attributes.end()) return Fail(Format(_("%s has no POSITION"), what));
    std::vector<double> positions;
    if (!ReadAccessor(g_, position->second, 3, positions, error)) return Fail(Format("%s: %s", what, error));
    const size_t vertexCount = positions.size() / 3;
    MaterialUse material;
    if (!Material(primitive.material, material)) return false;
    std::vector<double> texCoords;
    if (material.texture >= 0) {
      std::map<std::string, int>::const_iterator uv =
          primitive.attributes.find("TEXCOORD_" + std::to_string(material.texCoord));
      if (uv == primitive.attributes.end()) {
        Note(Format(_("%s shows a texture but has no texture coordinates; every corner takes u,v 0,0"), what));
      } else {
        if (!ReadAccessor(g_, uv->second, 2, texCoords, error)) return Fail(Format("%s: %s", what, error));
        if (texCoords.size() / 2 != vertexCount)
          return Fail(Format(_("%s has another number of texture coordinates than of positions"), what));
      }
    }
    std::vector<uint32_t> indices;
    if (primitive.indices >= 0) {
      std::vector<double> values;
      if (!ReadAccessor(g_, primitive.indices, 1, values, error)) return Fail(Format("%s: %s", what, error));
      for (double v : values) {
        if (!(v >= 0.0 && v < static_cast<double>(vertexCount)))
          return Fail(Format(_("%s names a vertex it does not have"), what));
        indices.push_back(static_cast<uint32_t>(v));
      }
    } else {
      for (size_t i = 0; i < vertexCount; ++i) indices.push_back(static_cast<uint32_t>(i));
    }
    // Each vertex as a point of the submodel, from its origin in the
    // model's axes.
    std::vector<int32_t> pointOfVertex(vertexCount);
    std::vector<int32_t> us(vertexCount, 0), vs(vertexCount, 0);
    for (size_t i = 0; i < vertexCount; ++i) {
      double local[3];
      Apply(info.world.m, &positions[3 * i], local);
      PofVector p;
      if (!Fixed(local, p, what)) return false;
      std::tuple<int32_t, int32_t, int32_t> key(p.x, p.y, p.z);
      std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t>::const_iterator found = pointNumbers.find(key);
      if (found == pointNumbers.end()) {
        found = pointNumbers.insert(std::make_pair(key, static_cast<int32_t>(submodel.points.size()))).first;
        submodel.points.push_back(p);
      }
      pointOfVertex[i] = found->second;
      if (!texCoords.empty() &&
          (!FixedOfTexCoord(texCoords[2 * i], us[i]) || !FixedOfTexCoord(texCoords[2 * i + 1], vs[i])))
        return Fail(Format(_("%s has a texture coordinate beyond the model file's range"), what));
    }
    // The triangles, each turned from counter-clockwise (glTF's front) to
    // the game's order: a, c, b.
    std::vector<std::array<uint32_t, 3>> triangles;
    if (primitive.mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
      for (size_t i = 2; i < indices.size(); ++i)
        triangles.push_back(i % 2 == 0 ? std::array<uint32_t, 3>{indices[i - 2], indices[i - 1], indices[i]}
                                       : std::array<uint32_t, 3>{indices[i - 1], indices[i - 2], indices[i]});
    } else if (primitive.mode == TINYGLTF_MODE_TRIANGLE_FAN) {
      for (size_t i = 2; i < indices.size(); ++i) triangles.push_back({indices[0], indices[i - 1], indices[i]});
    } else {
      if (indices.size() % 3 != 0)
        Note(Format(_("%s has indices that are no whole number of triangles; the rest is left out"), what));
      for (size_t i = 2; i < indices.size(); i += 3) triangles.push_back({indices[i - 2], indices[i - 1], indices[i]});
    }
    for (const std::array<uint32_t, 3>& t : triangles) {
      BuildTriangle out;
      const uint32_t order[3] = {t[0], t[2], t[1]};
      for (int c = 0; c < 3; ++c) {
        out.corners[c].point = pointOfVertex[order[c]];
        out.corners[c].u = material.texture >= 0 ? us[order[c]] : 0;
        out.corners[c].v = material.texture >= 0 ? vs[order[c]] : 0;
      }
      out.texture = material.texture;
      out.colour = material.texture >= 0 ? 0 : material.colour;
      submodel.triangles.push_back(out);
    }
  }
  return true;
}

bool GltfReader::ReadGuns() {
  std::map<int, int> byNumber;  // gun -> node
  for (int n : order_) {
    int number = nodes_[static_cast<size_t>(n)].gun;
    if (number < 0) continue;
    if (!byNumber.insert(std::make_pair(number, n)).second)
      return Fail(Format(_("%s and %s are both gun %d"), NodeName(byNumber[number]), NodeName(n), number));
  }
  int expected = 0;
  for (const std::map<int, int>::value_type& e : byNumber) {
    if (e.first != expected)
      return Fail(Format(_("there is a gun %d but no gun %d: guns are numbered from 0, each once"), e.first, expected));
    ++expected;
    const int n = e.second;
    const NodeInfo& info = nodes_[static_cast<size_t>(n)];
    int holder = SubmodelAbove(n);
    if (holder < 0) {
      holder = submodelNodes_[0];
      Note(Format(_("%s hangs from no submodel; it is a gun of submodel 0"), NodeName(n)));
    }
    const NodeInfo& on = nodes_[static_cast<size_t>(holder)];
    BuildGun gun;
    gun.submodel = on.submodel;
    double at[3] = {info.world.t[0] - on.world.t[0], info.world.t[1] - on.world.t[1], info.world.t[2] - on.world.t[2]};
    if (!Fixed(at, gun.point, NodeName(n))) return false;
    const double front[3] = {0, 0, 1};
    double d[3];
    Apply(info.world.m, front, d);
    double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(length > 1e-12) || !std::isfinite(length))
      return Fail(Format(_("%s is scaled to nothing: it points nowhere"), NodeName(n)));
    // A unit vector of the file, x mirrored into the game's axes.
    gun.direction.x = static_cast<int32_t>(std::lround(-d[0] / length * 65536.0));
    gun.direction.y = static_cast<int32_t>(std::lround(d[1] / length * 65536.0));
    gun.direction.z = static_cast<int32_t>(std::lround(d[2] / length * 65536.0));
    r_.model.guns.push_back(gun);
  }
  return true;
}

bool GltfReader::ReadAnimations() {
  const size_t submodels = r_.model.submodels.size();
  std::vector<bool> stateFound(kStates, false);
  std::vector<std::vector<PofAngles>> angles(kStates, std::vector<PofAngles>(submodels));
  std::string error;
  for (const tinygltf::Animation& animation : g_.animations) {
    const std::string base = WithoutBlenderNumber(animation.name);
    size_t state = kStates;
    for (size_t s = 0; s < kStates; ++s)
      if (EqualsNoCase(base, kStateNames[s])) state = s;
    if (state == kStates) {
      if (animation.name != kAllStatesAnimation)
        Note(Format(
            _("animation \"%s\" is none of the robots' states (rest, alert, fire, recoil, flinch); it is left out"),
            animation.name));
      continue;
    }
    stateFound[state] = true;
    // TRANSLATORS: the subject of the messages about one animation.
    const std::string what = Format(_("animation \"%s\""), animation.name);
    for (const tinygltf::AnimationChannel& channel : animation.channels) {
      int n = channel.target_node;
      if (n < 0 || static_cast<size_t>(n) >= nodes_.size())
        return Fail(Format(_("%s moves a node that is not in the file"), what));
      if (channel.sampler < 0 || static_cast<size_t>(channel.sampler) >= animation.samplers.size())
        return Fail(Format(_("%s names a sampler it does not have"), what));
      const tinygltf::AnimationSampler& sampler = animation.samplers[static_cast<size_t>(channel.sampler)];
      const int components = channel.target_path == "rotation" ? 4 : channel.target_path == "weights" ? 0 : 3;
      if (components == 0) continue;
      std::vector<double> times, values;
      if (!ReadAccessor(g_, sampler.input, 1, times, error) ||
          !ReadAccessor(g_, sampler.output, components, values, error))
        return Fail(Format("%s: %s", what, error));
      // A cubic spline keeps tangents around each value.
      const size_t stride = sampler.interpolation == "CUBICSPLINE" ? 3 : 1;
      const size_t first = stride == 3 ? 1 : 0;
      if (times.empty() || values.size() < static_cast<size_t>(components) * stride * times.size())
        return Fail(Format(_("%s has fewer values than times"), what));
      const NodeInfo& info = nodes_[static_cast<size_t>(n)];
      if (channel.target_path != "rotation") {
        // A state is a turn of each part; moving or scaling one is not.
        const tinygltf::Node& node = g_.nodes[static_cast<size_t>(n)];
        const bool scaling = channel.target_path == "scale";
        const std::vector<double>& given = scaling ? node.scale : node.translation;
        double rest[3] = {scaling ? 1.0 : 0.0, scaling ? 1.0 : 0.0, scaling ? 1.0 : 0.0};
        if (given.size() == 3) rest[0] = given[0], rest[1] = given[1], rest[2] = given[2];
        for (size_t k = 0; k < times.size(); ++k)
          for (size_t c = 0; c < 3; ++c)
            if (std::fabs(values[(k * stride + first) * 3 + c] - rest[c]) > 1e-4) {
              // TRANSLATORS: the second value is glTF's name of what changes:
              // "translation" or "scale".
              Note(Format(_("%s changes the %s of %s; only turns are states of the game, so that is left out"), what,
                          channel.target_path, NodeName(n)));
              k = times.size();
              break;
            }
        continue;
      }
      if (info.submodel < 0) {
        Note(Format(_("%s turns %s, which is no submodel; that is left out"), what, NodeName(n)));
        continue;
      }
      if (info.submodel == 0) {
        Note(Format(_("%s turns submodel 0, the body, which the game never turns; that is left out"), what));
        continue;
      }
      Quaternion turn{values[first * 4], values[first * 4 + 1], values[first * 4 + 2], values[first * 4 + 3]};
      if (!Normalised(turn)) return Fail(Format(_("%s turns %s by a rotation that is none"), what, NodeName(n)));
      for (size_t k = 1; k < times.size(); ++k) {
        Quaternion other{values[(k * stride + first) * 4], values[(k * stride + first) * 4 + 1],
                         values[(k * stride + first) * 4 + 2], values[(k * stride + first) * 4 + 3]};
        if (Normalised(other) && RotationDistance(turn, other) > 1e-9) {
          Note(Format(_("%s turns %s differently over time; its first key is the state"), what, NodeName(n)));
          break;
        }
      }
      // The turn from the part's place at rest, in its parent's axes at
      // rest (the model's, once the tree's turns are baked into the points).
      Quaternion above = info.parentNode >= 0 ? nodes_[static_cast<size_t>(info.parentNode)].worldTurn : Quaternion();
      Quaternion relative = Product(above, Product(Product(turn, Conjugate(info.turn)), Conjugate(above)));
      GameAngles a = GameAnglesOfQuaternion(relative);
      PofAngles& out = angles[state][static_cast<size_t>(info.submodel)];
      out.pitch = a.pitch;
      out.bank = a.bank;
      out.heading = a.heading;
    }
  }
  bool any = false;
  for (bool f : stateFound) any = any || f;
  if (!any) return true;
  for (size_t s = 0; s < kStates; ++s)
    if (!stateFound[s])
      Note(Format(_("no animation \"%s\": in that state every part stands as modelled"), kStateNames[s]));
  r_.model.hasAnimation = true;
  r_.model.animation = angles;
  return true;
}

bool GltfReader::Read() {
  if (!g_.extensionsRequired.empty())
    return Fail(
        Format(_("the file needs the glTF extension %s, which poftool does not read"), g_.extensionsRequired[0]));
  if (!WalkTree() || !NumberSubmodels()) return false;
  r_.model.submodels.resize(submodelNodes_.size());
  for (size_t s = 0; s < submodelNodes_.size(); ++s) {
    const int n = submodelNodes_[s];
    BuildSubmodel& submodel = r_.model.submodels[s];
    submodel.name = g_.nodes[static_cast<size_t>(n)].name;
    const NodeInfo& info = nodes_[static_cast<size_t>(n)];
    int above = SubmodelAbove(n);
    if (s == 0) {
      if (above >= 0)
        return Fail(Format(_("%s is submodel 0, the body, but hangs from %s; the body stands at the top of the tree"),
                           NodeName(n), NodeName(above)));
      submodel.parent = -1;
      if (!Fixed(info.world.t, submodel.offset, NodeName(n))) return false;
    } else {
      if (above < 0) {
        above = submodelNodes_[0];
        Note(Format(_("%s hangs from no other part; it is taken as a part of submodel 0, the body"), NodeName(n)));
      }
      const NodeInfo& parent = nodes_[static_cast<size_t>(above)];
      submodel.parent = parent.submodel;
      double offset[3] = {info.world.t[0] - parent.world.t[0], info.world.t[1] - parent.world.t[1],
                          info.world.t[2] - parent.world.t[2]};
      if (!Fixed(offset, submodel.offset, NodeName(n))) return false;
    }
    if (!ReadMesh(n, submodel)) return false;
  }
  return ReadGuns() && ReadAnimations();
}

}  // namespace

bool ReadGltfModel(const uint8_t* data, size_t size, bool binary, float scale, const CompanionReader& companions,
                   ReadResult& result) {
  result = ReadResult();
  if (size > 0xFFFFFFFFu) {
    result.error = _("the file is too large");
    return false;
  }
  const uint8_t* json = data;
  size_t jsonSize = size;
  if (binary) GlbJson(data, size, json, jsonSize);
  if (JsonDepth(json, jsonSize, kMaxJsonDepth) > kMaxJsonDepth) {
    result.error =
        Format(TranslatePlural("the file's JSON nests deeper than %d level",
                               "the file's JSON nests deeper than %d levels", static_cast<uint64_t>(kMaxJsonDepth)),
               kMaxJsonDepth);
    return false;
  }
  tinygltf::Model g;
  tinygltf::TinyGLTF loader;
  tinygltf::FsCallbacks fs = {&CompanionExists, &SamePath, &ReadCompanion, &WriteNothing,
                              const_cast<CompanionReader*>(&companions)};
  loader.SetFsCallbacks(fs);
  loader.SetImageLoader(&KeepImageUndecoded, nullptr);
  std::string err, warn;
  bool loaded = false;
  try {
    loaded = binary ? loader.LoadBinaryFromMemory(&g, &err, &warn, data, static_cast<unsigned int>(size), "")
                    : loader.LoadASCIIFromString(&g, &err, &warn, reinterpret_cast<const char*>(data),
                                                 static_cast<unsigned int>(size), "");
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    err = e.what();
    loaded = false;
  }
  if (!loaded) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    size_t newline = err.find('\n');
    if (newline != std::string::npos) err = err.substr(0, newline);
    // tinygltf's own words, in English.
    result.error = err.empty() ? std::string(_("not a glTF file that can be read"))
                               : Format(_("not a glTF file that can be read (%s)"), err);
    return false;
  }
  GltfReader reader(g, scale, result);
  return reader.Read();
}
