#include "poftool/scene/file_texcoords.h"

#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

#include "dll/pof/bytecode_walk.h"
#include "dll/pof/pof_parse.h"

namespace {

// A face record as the interpreter makes it from the file: its three point
// numbers (A, B, C), and for a textured polygon's face the file's corner
// u,v of each.
struct FileFace {
  bool textured = false;
  int32_t points[3] = {0, 0, 0};
  int32_t u[3] = {0, 0, 0};
  int32_t v[3] = {0, 0, 0};
};

// Takes nothing of the file but its bytecode, as the plug-in's load does.
class NoVisitor : public PofVisitor {};

bool ReadNumber(ByteReader& r, int32_t& number) {
  int16_t n = 0;
  if (!r.ReadInt16(n)) return false;
  number = n;
  return true;
}

bool ReadCorner(ByteReader& r, int32_t& u, int32_t& v) { return r.ReadInt32(u) && r.ReadInt32(v) && r.Skip(4); }

// The faces of one polygon instruction, appended in the interpreter's
// order: the fan (p0, p(k-1), pk). False where the interpreter's run
// would end (a read that fails, which the walk's bounds rule out).
bool AddPolygonFaces(const PofInstruction& in, std::vector<FileFace>& faces) {
  const uint32_t count = PositiveCount(in.count);
  ByteReader body = in.body;
  int16_t colourOrTexture = 0;
  if (!body.Skip(kPofPolygonUnreadBytes) || !body.ReadInt16(colourOrTexture)) return false;
  if (count < 3) return true;
  const bool textured = in.opcode == kOpTexturedPolygon;
  ByteReader points = body, corners;
  if (textured && (!body.Sub(count * kPofPointNumberBytes, points) || !body.Skip(PadBytes(in.count)) ||
                   !body.Sub(count * kPofCornerBytes, corners)))
    return false;
  FileFace face;
  face.textured = textured;
  if (!ReadNumber(points, face.points[0]) || !ReadNumber(points, face.points[1])) return false;
  if (textured && (!ReadCorner(corners, face.u[0], face.v[0]) || !ReadCorner(corners, face.u[1], face.v[1])))
    return false;
  for (uint32_t k = 2; k < count; ++k) {
    if (!ReadNumber(points, face.points[2])) return false;
    if (textured && !ReadCorner(corners, face.u[2], face.v[2])) return false;
    faces.push_back(face);
    face.points[1] = face.points[2];
    face.u[1] = face.u[2];
    face.v[1] = face.v[2];
  }
  return true;
}

// Every face record the interpreter makes of `code`, in its order.
std::vector<FileFace> FacesOfBytecode(ByteReader code) {
  std::vector<FileFace> faces;
  PofInstruction in;
  while (NextInstruction(code, in)) {
    if (in.opcode != kOpFlatPolygon && in.opcode != kOpTexturedPolygon) continue;
    if (!AddPolygonFaces(in, faces)) break;
  }
  return faces;
}

// Whether float32 holds the 16.16 value exactly: always below 2^24 in
// magnitude, beyond it only where the low bits are zero (the game's
// files hold -32768.0, INT32_MIN, as a corner's u,v).
bool FloatHolds(int32_t fixed) { return static_cast<double>(static_cast<float>(fixed)) == static_cast<double>(fixed); }

}  // namespace

int32_t HostTexelOf(int32_t fixed) {
  const int32_t fraction = fixed & 0xFFFF;
  return (fraction >> 10) + ((fraction >> 9) & 1);
}

std::string HostTexelsKept(const std::string& why) {
  // TRANSLATORS: the value is why, one of the sentences about the model file's bytecode.
  return Format(
      _("the texture positions are the host's, each corner wrapped into one texture and rounded to 1/64 (%s)"), why);
}

std::vector<std::string> UseFileTexCoords(Scene& scene, const uint8_t* data, uint32_t size) {
  NoVisitor none;
  const PofParse parse = ParsePof(data, size, none);
  if (parse.status != kPofParsed) return {HostTexelsKept(_("the model file holds no bytecode the plug-in reads"))};
  const std::vector<FileFace> faces = FacesOfBytecode(ByteReader(data + parse.bytecode.offset, parse.bytecode.size));
  if (faces.size() != static_cast<size_t>(scene.receivedFaces))
    return {HostTexelsKept(Format(_("the model file's bytecode makes %d faces, the host received %d"), faces.size(),
                                  scene.receivedFaces))};

  // Checked whole before anything changes: a scene is the file's or the host's.
  // The scene's corners run A, C, B (counter-clockwise).
  const int kFileCorner[3] = {0, 2, 1};
  bool beyondExact = false;
  for (const SceneNode& node : scene.nodes)
    for (const ScenePrimitive& primitive : node.primitives) {
      if (scene.materials[static_cast<size_t>(primitive.material)].image < 0) continue;
      for (const SceneTriangle& t : primitive.triangles) {
        if (t.face < 0 || static_cast<size_t>(t.face) >= faces.size() || !faces[static_cast<size_t>(t.face)].textured)
          return {HostTexelsKept(
              Format(_("face %d is textured for the host but not in the model file's bytecode"), t.face))};
        const FileFace& f = faces[static_cast<size_t>(t.face)];
        for (int k = 0; k < 3; ++k) {
          const int c = kFileCorner[k];
          const SceneCorner& corner = t.corners[k];
          if (corner.point != f.points[c])
            return {HostTexelsKept(Format(_("face %d has other points in the model file's bytecode"), t.face))};
          if (HostTexelOf(f.u[c]) * 1024 != corner.fixedU || HostTexelOf(f.v[c]) * 1024 != corner.fixedV)
            return {
                HostTexelsKept(Format(_("face %d has other texture positions in the model file's bytecode"), t.face))};
          beyondExact = beyondExact || !FloatHolds(f.u[c]) || !FloatHolds(f.v[c]);
        }
      }
    }

  for (SceneNode& node : scene.nodes)
    for (ScenePrimitive& primitive : node.primitives) {
      if (scene.materials[static_cast<size_t>(primitive.material)].image < 0) continue;
      for (SceneTriangle& t : primitive.triangles) {
        const FileFace& f = faces[static_cast<size_t>(t.face)];
        for (int k = 0; k < 3; ++k)
          t.corners[k] = MakeSceneCorner(t.corners[k].point, f.u[kFileCorner[k]], f.v[kFileCorner[k]]);
      }
    }
  scene.texCoords = kFileTexCoords;
  if (beyondExact)
    return {
        _("some texture positions lie 256 texture widths or more from the origin, where a glTF file's float32 "
          "cannot hold them exactly; they are rounded to the nearest float32 there (the OBJ's are exact)")};
  return {};
}
