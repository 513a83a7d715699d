/*
 * Tests a model file against what the engines can hold and, for a built model, against stricter
 * rules on its structure and geometry. Both checks test the tables first, then walk the bytecode
 * from byte 0 through sorting planes and calls. The walk gathers polygons, the planes above them,
 * point ranges and texture use. The built check turns on `full` before walking, and reads the
 * gathered lists only once the walk has succeeded, since it indexes by what the walk has proved.
 * The first problem found ends a check and its text is the result; an empty string means none was
 * found.
 */
#include "poftool/build/engine_rules.h"

#include <cmath>
#include <vector>

#include "dll/common/byte_reader.h"
#include "poftool/build/build_geometry.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

namespace {

// Planes and calls both add to the depth. In a plain walk this also ends a submodel that calls
// itself, which would otherwise recurse until the stack ran out.
const int kMaxWalkDepth = 256;
// Far more than a model of 32 KB holds, each instruction walked once.
const size_t kMaxWalkSteps = 1u << 16;

std::string At(uint32_t p) { return " at byte " + std::to_string(p) + " of the bytecode"; }

bool ReadVector(ByteReader& r, PofVector& v) { return r.ReadInt32(v.x) && r.ReadInt32(v.y) && r.ReadInt32(v.z); }

// A polygon as met on one way through the bytecode. A block reached by two ways in a plain walk
// gives an entry for each, with its own list of sides.
struct WalkPolygon {
  uint32_t position;
  int32_t submodel;
  std::vector<int32_t> points;  // the file's point numbers
  PofVector point, normal;
  bool textured;
};

// One sorting plane on the way down to an instruction, and which of its
// sides the way took.
struct Side {
  PofVector normal, point;
  bool front;
  int32_t submodel;
};

// The engines' walk of the bytecode: from byte 0, into both sides of every
// sorting plane and into every call, as their interpreter draws.
struct Walk {
  const PofFile& model;
  std::string problem;
  size_t highestPoint = 0;                      // point numbers a DEFP_START fills, start plus count
  std::vector<int32_t> calls;                   // per submodel: times called
  std::vector<int32_t> pointStart, pointCount;  // per submodel, from its DEFP_START (-1 if none)
  std::vector<WalkPolygon> polygons;
  // Runs parallel to `polygons`: both grow together, so entry k holds the planes above polygon k.
  std::vector<std::vector<Side>> sidesOf;  // per polygon
  // The planes above the block being walked, outermost first, within the current submodel only. It
  // is copied for each polygon, so pushes and pops must stay balanced on failure too.
  std::vector<Side> sides;
  std::vector<bool> textureUsed;
  bool full = false;  // the built model's rules too
  size_t steps = 0;   // instructions walked: sides that share blocks could double at every level

  explicit Walk(const PofFile& m) : model(m) {
    calls.assign(m.submodels.size(), 0);
    pointStart.assign(m.submodels.size(), -1);
    pointCount.assign(m.submodels.size(), 0);
    textureUsed.assign(m.textures.size(), false);
  }

  // Keeps the first message, so callers further up cannot replace the exact cause. It returns
  // false so that a caller can report and leave in one statement.
  bool Fail(const std::string& what) {
    if (problem.empty()) problem = what;
    return false;
  }

  // Walks the block at `position` to its EOF.
  bool Block(uint32_t position, int32_t submodel, int depth) {
    if (depth > kMaxWalkDepth)
      return Fail(Format(_("sorting planes and calls nested deeper than %d at byte %u of the bytecode"), kMaxWalkDepth, position));
    const std::vector<uint8_t>& code = model.bytecode;
    if (position >= code.size())
      return Fail(Format(TranslatePlural("a block at byte %u of the bytecode beyond the bytecode's %u bytes", "a block at byte %u of the bytecode beyond the bytecode's %u bytes", code.size()), position, code.size()));
    ByteReader r(code.data(), uint32_t(code.size()));
    // The reader covers the whole bytecode and skips to the block, so its positions are offsets
    // from byte 0. Messages, code offsets and the distances of planes and calls all depend on
    // that.
    r.Skip(position);
    // True for the first instruction of each block, including a block that is one side of a
    // sorting plane. The comparison with `codeOffset` below is therefore what ties a point list to
    // the start of its submodel's code.
    bool first = true;
    for (;;) {
      const uint32_t at = r.position;
      int16_t op = 0;
      if (++steps > kMaxWalkSteps)
        return Fail(Format(_("a walk of more than %u instructions at byte %u of the bytecode"), kMaxWalkSteps, at));
      if (!r.ReadInt16(op)) return Fail(Format(_("the bytecode ends without an EOF at byte %u of the bytecode"), at));
      if (op == 0) return true;
      int16_t n = 0;
      switch (op) {
        case 1:
        case 7: {
          int16_t start = 0, pad = 0;
          if (!r.ReadInt16(n)) return Fail(Format(_("a point list cut short at byte %u of the bytecode"), at));
          // Opcode 7 has a start number and two bytes of padding after the count, so its points
          // begin 8 bytes after the opcode's start. Opcode 1 has neither, and its start stays 0.
          if (op == 7 && (!r.ReadInt16(start) || !r.ReadInt16(pad))) return Fail(Format(_("a point list cut short at byte %u of the bytecode"), at));
          if (n < 0 || start < 0)
            return Fail(Format(_("a point list of %d from %d at byte %u of the bytecode"), n, start, at));
          // Three 4-byte coordinates a point. The count is at most 32767 here, so the product is
          // at most 393204 and cannot overflow.
          if (!r.Skip(uint32_t(n) * 12u)) return Fail(Format(_("a point list cut short at byte %u of the bytecode"), at));
          highestPoint = std::max(highestPoint, size_t(start) + size_t(n));
          if (full) {
            if (op != 7 || !first || pointStart[size_t(submodel)] >= 0)
              return Fail("a point list" + At(at) + " that is not the DEFP_START opening submodel " +
                          std::to_string(submodel) + "'s code");
            if (uint32_t(model.submodels[size_t(submodel)].codeOffset) != at)
              return Fail("submodel " + std::to_string(submodel) + "'s code starts at byte " +
                          std::to_string(model.submodels[size_t(submodel)].codeOffset) + ", its DEFP_START is" +
                          At(at));
          }
          // With several lists in one submodel the last one met stays recorded in a plain walk; a
          // full walk has already refused a second one.
          if (submodel >= 0 && size_t(submodel) < pointStart.size()) {
            pointStart[size_t(submodel)] = start;
            pointCount[size_t(submodel)] = n;
          }
          break;
        }
        case 2:
        case 3: {
          WalkPolygon p;
          p.position = at;
          p.submodel = submodel;
          p.textured = op == 3;
          int16_t texture = 0;
          if (!r.ReadInt16(n) || !ReadVector(r, p.point) || !ReadVector(r, p.normal) || !r.ReadInt16(texture))
            return Fail(Format(_("a polygon cut short at byte %u of the bytecode"), at));
          // Tested before the numbers are read, so that a negative count cannot pass as a polygon
          // without corners.
          if (n < 3 || n > kMaxPolygonCorners)
            return Fail(Format(TranslatePlural("a polygon of %u corners at byte %u of the bytecode, the games draw 3 to %d", "a polygon of %u corners at byte %u of the bytecode, the games draw 3 to %d", 
                                                size_t(n < 0 ? 0 : n)),
                               size_t(n < 0 ? 0 : n), at, kMaxPolygonCorners));
          for (int16_t k = 0; k < n; ++k) {
            int16_t number = 0;
            if (!r.ReadInt16(number)) return Fail(Format(_("a polygon cut short at byte %u of the bytecode"), at));
            if (number < 0 || size_t(number) >= kGameMaxPoints)
              return Fail(Format(_("a polygon at byte %u of the bytecode names point %d, the games hold %u"), at, number,
                                 kGameMaxPoints));
            p.points.push_back(number);
          }
          // An even count is followed by two bytes of padding, which keeps the instruction a
          // multiple of 4 long. With 30 bytes before the numbers, 3 corners end at 36, while 4 end
          // at 38 and are padded to 40.
          if (n % 2 == 0 && !r.Skip(2)) return Fail(Format(_("a polygon cut short at byte %u of the bytecode"), at));
          // Only opcode 3 uses the 16-bit field as a texture number and has 12 more bytes a
          // corner. For opcode 2 the field is left untested, as it indexes no texture.
          if (op == 3) {
            if (texture < 0 || size_t(texture) >= model.textures.size())
              return Fail(Format(TranslatePlural("a polygon at byte %u of the bytecode shows texture %d of %u textures", "a polygon at byte %u of the bytecode shows texture %d of %u textures", 
                                                  model.textures.size()),
                                 at, texture, model.textures.size()));
            textureUsed[size_t(texture)] = true;
            if (!r.Skip(uint32_t(n) * 12u)) return Fail(Format(_("a polygon cut short at byte %u of the bytecode"), at));
          }
          polygons.push_back(p);
          sidesOf.push_back(sides);
          break;
        }
        case 4: {
          Side side;
          int16_t count = 0, front = 0, back = 0;
          if (!r.ReadInt16(count) || !ReadVector(r, side.normal) || !ReadVector(r, side.point) || !r.ReadInt16(front) ||
              !r.ReadInt16(back))
            return Fail(Format(_("a sorting plane cut short at byte %u of the bytecode"), at));
          side.submodel = submodel;
          // Both sides lie after their plane in a file of one piece.
          if (front <= 0 || back <= 0)
            return Fail(Format(_("a sorting plane at byte %u of the bytecode with a side at distance %d"), at,
                               front <= 0 ? front : back));
          side.front = true;
          // One entry serves both sides: its flag is turned between the two walks, and it is
          // removed before the next instruction, which lies on neither side of this plane.
          sides.push_back(side);
          // Distances count from the plane's own opcode: a plane at byte 100 with a front distance
          // of 32 has its front block at byte 132. As both distances are positive, planes alone
          // cannot lead back to an earlier block.
          bool ok = Block(at + uint32_t(front), submodel, depth + 1);
          sides.back().front = false;
          ok = ok && Block(at + uint32_t(back), submodel, depth + 1);
          sides.pop_back();
          if (!ok) return false;
          break;
        }
        case 5:
          if (!r.Skip(34)) return Fail(Format(_("a rod cut short at byte %u of the bytecode"), at));
          break;
        case 6: {
          int16_t number = 0, distance = 0, pad = 0;
          PofVector offset;
          if (!r.ReadInt16(number) || !ReadVector(r, offset) || !r.ReadInt16(distance) || !r.ReadInt16(pad))
            return Fail(Format(_("a call cut short at byte %u of the bytecode"), at));
          if (number < 0 || size_t(number) >= model.submodels.size())
            return Fail(Format(TranslatePlural("a call at byte %u of the bytecode of submodel %d of %u submodels", "a call at byte %u of the bytecode of submodel %d of %u submodels", 
                                              model.submodels.size()),
                               at, number, model.submodels.size()));
          // Unlike a plane's sides, a call may go backwards: from byte 500 a distance of -300
          // leads to byte 200. The 64-bit sum keeps a negative target negative, so the range test
          // sees it.
          const int64_t target = int64_t(at) + distance;
          if (target < 0 || size_t(target) >= model.bytecode.size())
            return Fail(Format(_("a call at byte %u of the bytecode to byte %d"), at, target));
          // In a built model the call must agree with the submodel table on code, parent and
          // offset, and may occur once. The calls then form a tree from the root, which the sums
          // of origins in CheckBuiltModel depend on.
          if (full) {
            const PofSubmodel& s = model.submodels[size_t(number)];
            if (s.codeOffset != target)
              return Fail("the call of submodel " + std::to_string(number) + At(at) + " goes to byte " +
                          std::to_string(target) + ", its code is at byte " + std::to_string(s.codeOffset));
            if (s.parent != submodel)
              return Fail("submodel " + std::to_string(number) + " (parent " + std::to_string(s.parent) +
                          ") is called from submodel " + std::to_string(submodel) + "'s code" + At(at));
            if (offset.x != s.offset.x || offset.y != s.offset.y || offset.z != s.offset.z)
              return Fail("the call of submodel " + std::to_string(number) + At(at) +
                          " places it other than its offset");
            if (++calls[size_t(number)] > 1)
              return Fail("submodel " + std::to_string(number) + " is called twice" + At(at));
          }
          // The planes gathered so far are in the caller's frame and the called submodel's points
          // are in its own, so its walk begins with an empty list. The caller's list is put back
          // before the result is looked at.
          std::vector<Side> outer;
          outer.swap(sides);
          bool ok = Block(uint32_t(target), number, depth + 1);
          sides.swap(outer);
          if (!ok) return false;
          break;
        }
        case 8:
          if (!r.Skip(2)) return Fail(Format(_("a glow cut short at byte %u of the bytecode"), at));
          break;
        default:
          // An unknown opcode has no known length, so the walk cannot step over it to the next
          // instruction.
          return Fail(Format(_("opcode %d at byte %u of the bytecode, which the games do not know"), op, at));
      }
      first = false;
    }
  }
};

// Runs from counts to contents, and the order matters: an empty submodel list is refused before
// entry 0 is read. The number of animation states is tested only when the model says it has an
// animation.
std::string CheckTables(const PofFile& model) {
  if (model.submodels.empty()) return _("no submodels, the games need at least 1");
  if (model.submodels.size() > kGameMaxSubmodels)
    return Format(TranslatePlural("%u submodels, the games allow %u", "%u submodels, the games allow %u", model.submodels.size()),
                  model.submodels.size(), kGameMaxSubmodels);
  if (model.submodels[0].parent != -1) return _("submodel 0 has a parent, the root has none");
  if (model.guns.size() > kGameMaxGuns)
    return Format(TranslatePlural("%u guns, the games allow %u", "%u guns, the games allow %u", model.guns.size()), model.guns.size(),
                  kGameMaxGuns);
  if (model.hasAnimation && model.animation.size() != kGameAnimationStates)
    return Format(TranslatePlural("%u animation states, the games have %u", "%u animation states, the games have %u", model.animation.size()),
                  model.animation.size(), kGameAnimationStates);
  if (model.textures.size() > kGameMaxTextures)
    return Format(TranslatePlural("%u textures, the games allow %u", "%u textures, the games allow %u", model.textures.size()),
                  model.textures.size(), kGameMaxTextures);
  std::string problem = CheckPofFile(model);
  if (!problem.empty()) return problem;
  std::vector<uint8_t> bytes;
  std::string error;
  // The file is written to memory only to learn its size and whether it can be written at all; the
  // bytes are then dropped.
  if (!WritePofFile(model, bytes, error)) return error;
  if (bytes.size() > kGameMaxModelBytes)
    return Format(TranslatePlural("a model file of %u bytes, the games read at most %u", "a model file of %u bytes, the games read at most %u", bytes.size()),
                  bytes.size(), kGameMaxModelBytes);
  return "";
}

bool RunWalk(Walk& walk) {
  if (!walk.Block(0, 0, 0)) return false;
  // The value is one past the highest number, so equality still fits: a list of 10 points from 90
  // gives 100 and uses numbers up to 99.
  if (walk.highestPoint > kGameMaxPoints)
    return walk.Fail(Format(_("point numbers up to %u, the games allow %u"), walk.highestPoint, kGameMaxPoints));
  return true;
}

// Accepts lengths from 65520 to 65552. Rounding three axes by at most half a unit each moves a
// unit vector's length by less than 1, so correctly rounded normals lie well within this.
bool NearUnit(const PofVector& v) { return std::fabs(Length(ToVec(v)) - 65536.0) <= 16.0; }

}  // namespace

std::string CheckEngineLimits(const PofFile& model) {
  std::string problem = CheckTables(model);
  if (!problem.empty()) return problem;
  Walk walk(model);
  // The result can be ignored because a failed walk leaves its message in `problem`, and a
  // successful one leaves it empty.
  RunWalk(walk);
  return walk.problem;
}

std::string CheckBuiltModel(const PofFile& model) {
  std::string problem = CheckTables(model);
  if (!problem.empty()) return problem;
  const size_t n = model.submodels.size();
  if (model.submodels[0].codeOffset != 0)
    return "submodel 0's code starts at byte " + std::to_string(model.submodels[0].codeOffset) + ", not 0";
  Walk walk(model);
  walk.full = true;
  if (!RunWalk(walk)) return walk.problem;
  // The root is where the walk begins and is never called, so counting starts at 1. Second calls
  // were refused during the walk, which leaves a count of 0 as the case found here.
  for (size_t i = 1; i < n; ++i)
    if (walk.calls[i] != 1) return "submodel " + std::to_string(i) + " is never called";
  for (size_t i = 0; i < n; ++i)
    if (walk.pointStart[i] < 0) return "submodel " + std::to_string(i) + "'s code has no DEFP_START";
  // The plug-in numbers points in bytecode order.
  int32_t expected = 0;
  // Each group must start where the one before it ended: groups of 8 and 12 points start at 0 and
  // 8. Afterwards `expected` is 20, the total that sizes the point table below.
  for (const PofGroup& group : GroupsOfBytecode(model)) {
    if (group.submodel < 0)
      return "a DEFP_START at byte " + std::to_string(group.position) + " opens no submodel's code";
    if (walk.pointStart[size_t(group.submodel)] != expected)
      return "submodel " + std::to_string(group.submodel) + "'s points start at number " +
             std::to_string(walk.pointStart[size_t(group.submodel)]) + ", the plug-in numbers them from " +
             std::to_string(expected);
    expected += group.points;
  }
  for (size_t t = 0; t < walk.textureUsed.size(); ++t)
    if (!walk.textureUsed[t])
      return "texture " + std::to_string(t) + " (" + model.textures[t] + ") is shown by no polygon";

  // Points by number, each in its submodel's frame.
  std::vector<PofVector> points(static_cast<size_t>(expected), PofVector{0, 0, 0});
  std::vector<int32_t> owner(size_t(expected), -1);
  for (size_t i = 0; i < n; ++i) {
    // The 8 bytes are the opcode, count, start and padding of the DEFP_START, which the walk has
    // proved to lie at `codeOffset`. With code at byte 100, point 2 is at 100 + 8 + 24 = 132.
    const size_t at = size_t(model.submodels[i].codeOffset) + 8;
    for (int32_t k = 0; k < walk.pointCount[i]; ++k) {
      ByteReader r(model.bytecode.data(), uint32_t(model.bytecode.size()));
      r.Skip(uint32_t(at + size_t(k) * 12));
      PofVector& p = points[size_t(walk.pointStart[i] + k)];
      // The result needs no test, since the walk has already skipped over these same bytes
      // successfully.
      ReadVector(r, p);
      owner[size_t(walk.pointStart[i] + k)] = int32_t(i);
    }
  }
  for (size_t k = 0; k < walk.polygons.size(); ++k) {
    const WalkPolygon& p = walk.polygons[k];
    const std::string which = "the polygon" + At(p.position);
    // Must come before the geometry tests, which use these numbers as indexes into `points` and
    // take all corners to be in one frame.
    for (int32_t number : p.points)
      if (size_t(number) >= owner.size() || owner[size_t(number)] != p.submodel)
        return which + " names point " + std::to_string(number) + ", not one of submodel " +
               std::to_string(p.submodel) + "'s";
    if (!NearUnit(p.normal))
      return which + " has a normal of length " + std::to_string(Length(ToVec(p.normal)) / 65536.0);
    const Plane plane = {ToVec(p.normal) * (1.0 / 65536.0), ToVec(p.point)};
    std::vector<BuildCorner> corners;
    for (int32_t number : p.points) corners.push_back(BuildCorner{number, 0, 0});
    const Vec3d winding = WindingNormal(points, corners);
    // The zero-area test comes first because the plane below divides by this length. The factor
    // 0.999 lets the stored normal lean about 2.5 degrees from the winding's; a reversed normal
    // gives a negative product and fails.
    if (!(Length(winding) > 0) || Dot(winding, plane.normal) < 0.999 * Length(winding))
      return which + " has a normal other than its winding's";
    // Flat against the plane of its winding; the stored normal, rounded to
    // 16.16, may tilt that plane by its rounding.
    const Plane own = {winding * (1.0 / Length(winding)), ToVec(points[size_t(p.points[0])])};
    // The stored point need not be one of the corners, only lie on their plane within the epsilon.
    if (std::fabs(Distance(own, plane.point)) > kOnPlaneEpsilon) return which + " has its point off its plane";
    const std::string shape = FlatAndConvex(points, corners);
    if (!shape.empty()) return which + " " + shape;
    for (const Side& side : walk.sidesOf[k]) {
      if (!NearUnit(side.normal))
        return "a sorting plane above " + which + " has a normal of length " +
               std::to_string(Length(ToVec(side.normal)) / 65536.0);
      const Plane sorting = {ToVec(side.normal) * (1.0 / 65536.0), ToVec(side.point)};
      for (int32_t number : p.points) {
        const double d = Distance(sorting, ToVec(points[size_t(number)]));
        // The two sides overlap by the epsilon: a corner at -50 passes on either side, while one
        // at -100 passes at the back and fails in front.
        if (side.front ? d < -kOnPlaneEpsilon : d > kOnPlaneEpsilon)
          return which + " lies on the wrong side (" + (side.front ? "front" : "back") +
                 ") of a sorting plane above it, by " + std::to_string(std::fabs(d) / 65536.0);
      }
    }
  }
  // Radii and the box, from the origins at rest.
  std::vector<Vec3d> origin(n, Vec3d{0, 0, 0});
  // A parent may stand after its child in the table, so one pass may add to an origin not yet
  // final. Each round settles at least one more level of the tree, so n rounds are enough for the
  // longest chain. Origins are recomputed rather than added up, so spare rounds change nothing.
  for (size_t round = 0; round < n; ++round)
    for (size_t i = 1; i < n; ++i)
      origin[i] = origin[size_t(model.submodels[i].parent)] + ToVec(model.submodels[i].offset);
  for (size_t k = 0; k < points.size(); ++k) {
    const size_t i = size_t(owner[k]);
    const Vec3d own = ToVec(points[k]);
    // A submodel's radius is measured from its own origin and covers its own points only, not
    // those of its children. The extra unit leaves room for rounding.
    if (Length(own) > double(model.submodels[i].radius) + 1.0)
      return "submodel " + std::to_string(i) + "'s radius leaves out point " + std::to_string(k);
    // Moves the point into the root's frame for the model's radius and box. The root's origin
    // stays at zero, so its own offset plays no part.
    const Vec3d at = own + origin[i];
    if (Length(at) > double(model.radius) + 2.0) return "the model's radius leaves out point " + std::to_string(k);
    if (at.x < model.min.x - 1.0 || at.y < model.min.y - 1.0 || at.z < model.min.z - 1.0 || at.x > model.max.x + 1.0 ||
        at.y > model.max.y + 1.0 || at.z > model.max.z + 1.0)
      return "the model's box leaves out point " + std::to_string(k);
  }
  return "";
}
