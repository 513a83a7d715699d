#include "dll/pof/bytecode.h"

#include "dll/common/byte_reader.h"
#include "dll/common/memory.h"
#include "dll/common/progress_sink.h"
#include "dll/platform/platform.h"
#include "dll/pof/bytecode_walk.h"
#include "dll/pof/pof_reader.h"
#include "dll/pof/texcoords.h"
#include "dll/records/import_lists.h"
#include "protocol/records.h"

// Safe for any stream: the bytecode comes from the file, so the run follows
// the plug-in's bounded walk of it (dll/pof/bytecode_walk.h), which hands out an
// instruction only when it lies wholly inside the buffer, and reads each
// through the view of its own bytes. What damaged streams yield:
// - an instruction that runs past the end of the buffer (a count too large
//   for the bytes left, or a stream cut inside an instruction) is not
//   carried out and not counted, and the run ends there. A count that does
//   not fit the buffer cannot be trusted, so none of its points or faces are
//   emitted; every record of the instructions before it stays.
// - a stream without a final End (or with an odd byte behind the last
//   instruction) ends where the next opcode no longer fits.
// - a negative count reads no points, point numbers, pad bytes or corners;
//   it adds nothing to the point count, so the summary counts the points
//   that became vertices.
// - textured polygons have no corner limit: point numbers and corners are
//   read straight from the instruction as the fan is cut, so a polygon of
//   more than 100 corners still becomes all its faces and tex-coords.
// - when a record cannot be appended (memory ran out) the run stops; the
//   import is then marked failed and the reader fails the load.
// The pass is linear: each loop step consumes at least the 2 bytes of an
// opcode, and the submodel search and parent walk are bounded by the
// table's 10 entries.

double FixedToModelUnits(int32_t fixed) { return static_cast<double>(fixed) * (1.0 / 65536.0) * 50.0; }

namespace {

struct RunState {
  const PofModel* model;
  int32_t pointCount;
  int32_t flatPolygonCount;
  int32_t texturedPolygonCount;
  int32_t groupCount;
};

// A list that refuses a record means the model cannot be delivered whole:
// the import is marked failed (if the list did not already do so).
bool Append(RecordList& list, const void* record) {
  if (list.Add(record)) return true;
  if (!AllocationFailed()) NoteAllocationFailure();
  return false;
}

bool ReadPoint(ByteReader& r, double out[3]) {
  int32_t x = 0, y = 0, z = 0;
  if (!r.ReadInt32(x) || !r.ReadInt32(y) || !r.ReadInt32(z)) return false;
  out[0] = FixedToModelUnits(x);
  out[1] = FixedToModelUnits(y);
  out[2] = FixedToModelUnits(z);
  return true;
}

bool ReadPointNumber(ByteReader& r, int32_t& number) {
  int16_t n = 0;
  if (!r.ReadInt16(n)) return false;
  number = n;
  return true;
}

bool ReadCorner(ByteReader& r, TexCorner& corner) {
  return r.ReadInt32(corner.u) && r.ReadInt32(corner.v) && r.Skip(4);
}

// The submodel offset sum of the SubmodelPoints instruction at `position`:
// the submodel's own offset plus those along its parent chain, each sum
// rounded to float32.
void SubmodelOffset(const PofModel& model, int32_t position, float sum[3]) {
  sum[0] = sum[1] = sum[2] = 0.0f;
  // Only the table's entries are searched, whatever the header claims.
  int32_t searched = model.submodelCount;
  if (searched < 0) searched = 0;
  if (searched > kSubmodelCapacity) searched = kSubmodelCapacity;
  int32_t i = -1;
  for (int32_t k = 0; k < searched; ++k) {
    if (model.submodels[k].codeOffset == position) {
      i = k;
      break;
    }
  }
  if (i < 0) {
    // No submodel begins here: the entry behind the last submodel. With a
    // count of 10 or more (or a negative one) there is no such entry, and
    // the points get no offset.
    if (model.submodelCount < 0 || model.submodelCount >= kSubmodelCapacity) return;
    i = model.submodelCount;
  }
  const Submodel& own = model.submodels[i];
  for (int a = 0; a < 3; ++a) sum[a] = static_cast<float>(FixedToModelUnits(own.offset[a]));
  // Each entry of the chain is added once. A parent outside the table ends
  // the chain there, and so does a parent already on it (a cycle): the
  // points get the offsets of the distinct submodels reached up to that
  // point. Bounded by the 10 entries.
  uint32_t visited = 1u << i;
  int32_t p = own.parent;
  while (p != -1) {
    if (p < 0 || p >= kSubmodelCapacity) break;
    if (visited & (1u << p)) break;
    visited |= 1u << p;
    const Submodel& parent = model.submodels[p];
    for (int a = 0; a < 3; ++a)
      sum[a] = static_cast<float>(static_cast<double>(sum[a]) + FixedToModelUnits(parent.offset[a]));
    p = parent.parent;
  }
}

// Points (1): +4 n points.
bool RunPoints(RunState& run, const PofInstruction& in) {
  uint32_t count = PositiveCount(in.count);
  ByteReader body = in.body;
  for (uint32_t k = 0; k < count; ++k) {
    double p[3];
    if (!ReadPoint(body, p)) return false;
    VertexRecord v = {};
    v.x = static_cast<float>(p[0]);
    v.y = static_cast<float>(p[1]);
    v.z = static_cast<float>(p[2]);
    if (!Append(VertexList(), &v)) return false;
  }
  run.pointCount += static_cast<int32_t>(count);
  return true;
}

// SubmodelPoints (7): +4 to +7 not read; +8 n points.
bool RunSubmodelPoints(RunState& run, const PofInstruction& in) {
  uint32_t count = PositiveCount(in.count);
  ByteReader body = in.body;
  float offset[3];
  SubmodelOffset(*run.model, static_cast<int32_t>(in.position), offset);

  // Every SubmodelPoints opens a group, also one without points.
  ++run.groupCount;
  GroupRecord group = {};
  FormatText(group.name, static_cast<int>(sizeof group.name), "group %i", static_cast<int>(run.groupCount));
  if (!Append(GroupList(), &group)) return false;

  body.Skip(4);
  for (uint32_t k = 0; k < count; ++k) {
    double p[3];
    if (!ReadPoint(body, p)) return false;
    VertexRecord v = {};
    v.x = static_cast<float>(p[0] + static_cast<double>(offset[0]));
    v.y = static_cast<float>(p[1] + static_cast<double>(offset[1]));
    v.z = static_cast<float>(p[2] + static_cast<double>(offset[2]));
    v.groupNumber = run.groupCount;
    if (!Append(VertexList(), &v)) return false;
  }
  run.pointCount += static_cast<int32_t>(count);
  return true;
}

// 15-bit colour 0RRRRRGGGGGBBBBB as 0x00BBGGRR; bit 15 is ignored.
int32_t FlatFaceColor(uint16_t c) {
  int32_t red = ((c >> 10) & 31) << 3;
  int32_t green = ((c >> 5) & 31) << 3;
  int32_t blue = (c & 31) << 3;
  return red + 256 * green + 65536 * blue;
}

// FlatPolygon (2): +28 colour; +30 n point numbers; pad when n even.
bool RunFlatPolygon(RunState& run, const PofInstruction& in) {
  uint32_t count = PositiveCount(in.count);
  ByteReader body = in.body;
  ++run.flatPolygonCount;
  uint16_t c = 0;
  body.Skip(kPofPolygonUnreadBytes);
  if (!body.ReadUInt16(c)) return false;
  if (count < 3) return true;

  // The fan (p0, p(k-1), pk), read straight from the point numbers.
  FaceRecord face = {};
  face.flags = kFaceFlags;
  face.color = FlatFaceColor(c);
  if (!ReadPointNumber(body, face.vertexA) || !ReadPointNumber(body, face.vertexB)) return false;
  for (uint32_t k = 2; k < count; ++k) {
    if (!ReadPointNumber(body, face.vertexC)) return false;
    if (!Append(FaceList(), &face)) return false;
    face.vertexB = face.vertexC;
  }
  return true;
}

// TexturedPolygon (3): +28 texture index; +30 n point numbers; pad when n
// even; then n corner entries (u, v, one int32 not read).
bool RunTexturedPolygon(RunState& run, const PofInstruction& in) {
  uint32_t count = PositiveCount(in.count);
  ByteReader body = in.body;
  ++run.texturedPolygonCount;
  int16_t texture = 0;
  body.Skip(kPofPolygonUnreadBytes);
  if (!body.ReadInt16(texture)) return false;
  if (count < 3) return true;

  // Two cursors in step: one over the point numbers, one over the corners.
  ByteReader points, corners;
  if (!body.Sub(count * kPofPointNumberBytes, points) || !body.Skip(PadBytes(in.count)) ||
      !body.Sub(count * kPofCornerBytes, corners))
    return false;
  FaceRecord face = {};
  face.flags = kFaceFlags;
  face.color = kTexturedFaceColor;
  TexCorner a = {}, b = {}, c = {};
  if (!ReadPointNumber(points, face.vertexA) || !ReadPointNumber(points, face.vertexB) ||
      !ReadCorner(corners, a) || !ReadCorner(corners, b))
    return false;
  for (uint32_t k = 2; k < count; ++k) {
    if (!ReadPointNumber(points, face.vertexC) || !ReadCorner(corners, c)) return false;
    if (!Append(FaceList(), &face)) return false;
    AddTexCoordTriangle(FaceList().GetCount() - 1, texture, a, b, c);
    if (AllocationFailed()) return false;
    face.vertexB = face.vertexC;
    b = c;
  }
  return true;
}

// Carries out one instruction of the walk; false ends the run. The other
// opcodes (an End inside the buffer, 4, 5, 6 and 8) carry nothing.
bool RunInstruction(RunState& run, const PofInstruction& in) {
  switch (in.opcode) {
    case kOpPoints:
      return RunPoints(run, in);
    case kOpFlatPolygon:
      return RunFlatPolygon(run, in);
    case kOpTexturedPolygon:
      return RunTexturedPolygon(run, in);
    case kOpSubmodelPoints:
      return RunSubmodelPoints(run, in);
    default:
      return true;
  }
}

}  // namespace

int32_t InterpretBytecode(PofModel* model, WindowHandle log) {
  char line[kProgressLineCapacity];
  // The system's own wording, kept byte for byte on purpose.
  LogText(log, "Interpretate IDATA...\n");

  RunState run = {};
  uint32_t size = model->bytecode && model->bytecodeSize > 0 ? static_cast<uint32_t>(model->bytecodeSize) : 0;
  ByteReader stream(model->bytecode, size);
  run.model = model;
  PofInstruction instruction;
  while (NextInstruction(stream, instruction) && RunInstruction(run, instruction)) {
  }

  LogText(log, "...\n");
  LogLine(log, line, sizeof line, "Number of points = %i\n", static_cast<int>(run.pointCount));
  LogLine(log, line, sizeof line, "Number of colored poly = %i\n", static_cast<int>(run.flatPolygonCount));
  LogLine(log, line, sizeof line, "Number of textured poly = %i\n", static_cast<int>(run.texturedPolygonCount));
  FreeBytes(model->bytecode);
  model->bytecode = nullptr;
  return 1;
}
