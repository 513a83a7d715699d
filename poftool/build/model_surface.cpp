#include "poftool/build/model_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "dll/common/byte_reader.h"

namespace {

// Sorting planes and calls both add a level. This also ends a block whose offset leads back to
// itself, which would otherwise recurse without end.
const int kMaxDepth = 256;
const size_t kMaxSteps = 1u << 16;

bool ReadVector(ByteReader& r, PofVector& v) { return r.ReadInt32(v.x) && r.ReadInt32(v.y) && r.ReadInt32(v.z); }

// Walks the bytecode recursively and fills `model`. The submodels must be sized before the walk:
// calls are checked against their count, and Block holds a reference into that vector while it
// recurses.
struct Decompiler {
  const PofFile& file;
  BuildModel& model;
  std::string error;
  std::vector<int32_t> start;  // per submodel: the point number of its list's first point, -1 before one
  std::vector<bool> visited;   // instruction positions met, so that a shared block counts once
  int16_t glow = -1;           // of a GLOW, for the next polygon
  size_t steps = 0;            // instructions walked: shared sides could double at every level

  // Keeps the first message, so the innermost cause is what the caller sees. Returns false so that
  // a failing step can return it directly.
  bool Fail(const std::string& what) {
    if (error.empty()) error = what;
    return false;
  }

  // Reads instructions from `position` until the EOF opcode, adding what it finds to `submodel`.
  // Each call has its own reader, so a nested block leaves the caller's place untouched and the
  // walk resumes after the instruction that branched.
  bool Block(uint32_t position, size_t submodel, int depth) {
    if (depth > kMaxDepth) return Fail("nesting deeper than " + std::to_string(kMaxDepth));
    const std::vector<uint8_t>& code = file.bytecode;
    ByteReader r(code.data(), uint32_t(code.size()));
    if (!r.Skip(position)) return Fail("a block beyond the bytecode at byte " + std::to_string(position));
    for (;;) {
      const uint32_t at = r.position;
      int16_t op = 0, n = 0;
      // Counted over the whole model, EOFs and repeated blocks included. The depth limit alone
      // would not do: planes whose two sides share one block double the work at each level.
      if (++steps > kMaxSteps) return Fail("a walk of more than " + std::to_string(kMaxSteps) + " instructions");
      if (!r.ReadInt16(op)) return Fail("no EOF before the end of the bytecode");
      if (op == 0) return true;
      // A repeated instruction is still decoded in full, because the reader has to get past it,
      // but it stores no points or triangles a second time.
      const bool again = at < visited.size() && visited[at];
      if (at < visited.size()) visited[at] = true;
      BuildSubmodel& s = model.submodels[submodel];
      switch (op) {
        case 1:
        case 7: {
          int16_t first = 0;
          if (!r.ReadInt16(n) || (op == 7 && (!r.ReadInt16(first) || !r.Skip(2))) || n < 0)
            return Fail("a point list cut short at byte " + std::to_string(at));
          std::vector<PofVector> points(static_cast<size_t>(n));
          for (PofVector& p : points)
            if (!ReadVector(r, p)) return Fail("a point list cut short at byte " + std::to_string(at));
          if (!again) {
            // Polygons name points by number, and the model by index in the list. With a list of
            // 20 points starting at 100, number 105 becomes index 5 and 120 is refused. Opcode 1
            // has no start number and counts from 0.
            start[submodel] = first;
            s.points = points;
          }
          break;
        }
        case 2:
        case 3: {
          int16_t texture = 0;
          PofVector ignored;
          if (!r.ReadInt16(n) || !ReadVector(r, ignored) || !ReadVector(r, ignored) || !r.ReadInt16(texture) || n < 0)
            return Fail("a polygon cut short at byte " + std::to_string(at));
          std::vector<BuildCorner> corners(static_cast<size_t>(n));
          for (BuildCorner& c : corners) {
            int16_t number = 0;
            if (!r.ReadInt16(number)) return Fail("a polygon cut short at byte " + std::to_string(at));
            c.point = number - start[submodel];
            // A start still at -1 means that the polygon came before any point list of its
            // submodel.
            if (start[submodel] < 0 || c.point < 0 || size_t(c.point) >= s.points.size())
              return Fail("the polygon at byte " + std::to_string(at) + " names point " + std::to_string(number) +
                          ", not one of submodel " + std::to_string(submodel) + "'s list");
          }
          // Pads to a multiple of four bytes. The fixed part is 30 bytes, so 3 corners end at 36
          // without padding, while 4 corners end at 38 and need two more.
          if (n % 2 == 0) r.Skip(2);
          if (op == 3)
            for (BuildCorner& c : corners) {
              if (!r.ReadInt32(c.u) || !r.ReadInt32(c.v) || !r.Skip(4))
                return Fail("a polygon cut short at byte " + std::to_string(at));
            }
          if (again) break;
          // Splits the polygon into a fan around its first corner, keeping the winding: five
          // corners give 0-1-2, 0-2-3 and 0-3-4. Fewer than three corners give no triangle.
          for (size_t k = 2; k < corners.size(); ++k) {
            BuildTriangle t;
            t.corners[0] = corners[0];
            t.corners[1] = corners[k - 1];
            t.corners[2] = corners[k];
            t.texture = op == 3 ? texture : -1;
            // The same 16 bits are a texture index for opcode 3 and a colour for opcode 2. The
            // cast undoes the signed read, so -32768 becomes colour 32768.
            t.colour = op == 3 ? 0 : uint16_t(texture);
            t.glow = glow;
            s.triangles.push_back(t);
          }
          glow = -1;
          break;
        }
        case 4: {
          int16_t front = 0, back = 0;
          if (!r.Skip(26) || !r.ReadInt16(front) || !r.ReadInt16(back))
            return Fail("a sorting plane cut short at byte " + std::to_string(at));
          // Offsets count from the start of this instruction, not from the reader's place: at byte
          // 100, a front of 32 means byte 132. The sum is made in 64 bits because an offset may be
          // negative.
          if (!Block(uint32_t(int64_t(at) + front), submodel, depth + 1) ||
              !Block(uint32_t(int64_t(at) + back), submodel, depth + 1))
            return false;
          break;
        }
        case 5:
          if (!r.Skip(34)) return Fail("a rod cut short at byte " + std::to_string(at));
          break;
        case 6: {
          int16_t number = 0, distance = 0;
          if (!r.ReadInt16(number) || !r.Skip(12) || !r.ReadInt16(distance) || !r.Skip(2))
            return Fail("a call cut short at byte " + std::to_string(at));
          if (number < 0 || size_t(number) >= model.submodels.size())
            return Fail("a call of submodel " + std::to_string(number) + " at byte " + std::to_string(at));
          // What the called block holds goes to submodel `number`, with its own point list and
          // start number.
          if (!Block(uint32_t(int64_t(at) + distance), size_t(number), depth + 1)) return false;
          break;
        }
        case 8:
          if (!r.ReadInt16(glow)) return Fail("a glow cut short at byte " + std::to_string(at));
          break;
        default:
          return Fail("opcode " + std::to_string(op) + " at byte " + std::to_string(at));
      }
    }
  }
};

// Returns twice the area, and leaves in `normal` a vector of that length, not a unit one. Corners
// (0,0,0), (4,0,0), (0,3,0) give (0,0,12) and 12. Swapping two corners turns the vector round.
double Area2(const SurfaceTriangle& t, Vec3d& normal) {
  normal = Cross(t.corners[1].position - t.corners[0].position, t.corners[2].position - t.corners[1].position);
  return Length(normal);
}

}  // namespace

bool DecompileModel(const PofFile& file, BuildModel& model, std::string& error) {
  model = BuildModel();
  if (file.submodels.empty()) {
    error = "no submodels";
    return false;
  }
  model.submodels.resize(file.submodels.size());
  for (size_t i = 0; i < file.submodels.size(); ++i) {
    model.submodels[i].name = "submodel " + std::to_string(i);
    model.submodels[i].parent = file.submodels[i].parent;
    model.submodels[i].offset = file.submodels[i].offset;
  }
  model.textures = file.textures;
  for (const PofGun& g : file.guns) {
    if (g.id < 0) continue;
    // Guns are placed by id, not by file order. Ids 0 and 2 alone give three entries, with entry 1
    // left at its defaults; of two guns with one id the later stays.
    if (model.guns.size() <= size_t(g.id)) model.guns.resize(size_t(g.id) + 1);
    model.guns[size_t(g.id)] = BuildGun{g.submodel, g.point, g.direction};
  }
  model.hasAnimation = file.hasAnimation;
  model.animation = file.animation;
  Decompiler d{
      file, model, "", std::vector<int32_t>(file.submodels.size(), -1), std::vector<bool>(file.bytecode.size(), false),
      -1,   0};
  if (!d.Block(0, 0, 0)) {
    error = d.error;
    // A failed walk may have filled part of the model, so the caller gets an empty one instead.
    model = BuildModel();
    return false;
  }
  return true;
}

// Expects each corner's point index to lie within its submodel's list, since it is not checked
// here. Patches come out by submodel, then by material name.
std::vector<SurfacePatch> ModelSurface(const BuildModel& model) {
  std::vector<SurfacePatch> patches;
  for (size_t i = 0; i < model.submodels.size(); ++i) {
    const BuildSubmodel& s = model.submodels[i];
    std::map<std::string, SurfacePatch> byMaterial;
    for (const BuildTriangle& t : s.triangles) {
      SurfaceTriangle st;
      for (int k = 0; k < 3; ++k) {
        const BuildCorner& c = t.corners[k];
        st.corners[k].position = ToVec(s.points[size_t(c.point)]);
        // Untextured triangles get u,v of zero, so leftover values cannot make two equal surfaces
        // differ.
        st.corners[k].u = t.texture >= 0 ? c.u : 0;
        st.corners[k].v = t.texture >= 0 ? c.v : 0;
      }
      // Grouping goes by texture name rather than index, so two models may list their textures in
      // different orders and still match.
      const std::string shown = t.texture >= 0 && size_t(t.texture) < model.textures.size()
                                    ? model.textures[size_t(t.texture)]
                                    : "colour " + std::to_string(t.colour);
      const std::string material = t.glow >= 0 ? shown + " glow " + std::to_string(t.glow) : shown;
      SurfacePatch& patch = byMaterial[material];
      patch.submodel = int32_t(i);
      patch.material = material;
      patch.triangles.push_back(st);
    }
    for (auto& entry : byMaterial) {
      bool area = false;
      for (const SurfaceTriangle& t : entry.second.triangles) {
        Vec3d normal;
        area = area || Area2(t, normal) > 0;
      }
      // A material is dropped only when none of its triangles has area. Otherwise its flat ones
      // stay in the patch.
      if (area) patches.push_back(entry.second);
    }
  }
  return patches;
}

namespace {

bool SameCorner(const SurfaceCorner& a, const SurfaceCorner& b) {
  return Length(a.position - b.position) <= kSurfacePositionTolerance && std::fabs(a.u - b.u) <= kSurfaceUvTolerance &&
         std::fabs(a.v - b.v) <= kSurfaceUvTolerance;
}

// Whether `c` lies on triangle `t` (within the position tolerance) with the
// u,v that `t` has there.
bool OnTriangle(const SurfaceTriangle& t, const SurfaceCorner& c) {
  const Vec3d a = t.corners[0].position, b = t.corners[1].position, d = t.corners[2].position;
  Vec3d n = Cross(b - a, d - a);
  const double area2 = Length(n);
  // Written as a negation so that a NaN area is refused too, before the division.
  if (!(area2 > 0)) return false;
  n = n * (1.0 / area2);
  const Vec3d p = c.position;
  if (std::fabs(Dot(p - a, n)) > kSurfacePositionTolerance) return false;
  // Barycentric weights, and how far outside an edge the point is.
  const double wa = Dot(Cross(d - b, p - b), n) / area2;
  const double wb = Dot(Cross(a - d, p - d), n) / area2;
  const double wc = 1.0 - wa - wb;
  // A weight is the distance from the opposite side over the height there.
  const double k = kSurfacePositionTolerance / area2;
  // Turns the distance tolerance into one for weights. If twice the area is 12 and the side is 4
  // long, the height is 3, so a tolerance of 0.3 lets the weight fall to -0.1.
  if (wa < -k * Length(d - b) || wb < -k * Length(a - d) || wc < -k * Length(b - a)) return false;
  const double u = wa * t.corners[0].u + wb * t.corners[1].u + wc * t.corners[2].u;
  const double v = wa * t.corners[0].v + wb * t.corners[1].v + wc * t.corners[2].v;
  return std::fabs(u - c.u) <= 4 * kSurfaceUvTolerance && std::fabs(v - c.v) <= 4 * kSurfaceUvTolerance;
}

// A triangle narrower than twice the position tolerance (of no area
// included): a cut may drop all of it.
bool Needle(const SurfaceTriangle& t) {
  Vec3d normal;
  const double twice = Area2(t, normal);
  double longest = 0;
  for (int k = 0; k < 3; ++k)
    longest = std::max(longest, Length(t.corners[(k + 1) % 3].position - t.corners[k].position));
  // Twice the area over the longest side is the smallest height. With 50 and 100 that is 0.5, a
  // needle once the tolerance is 0.25 or more.
  return !(twice > 2 * kSurfacePositionTolerance * longest);
}

std::string Describe(const SurfaceCorner& c) {
  char text[160];
  std::snprintf(text, sizeof text, "(%.0f, %.0f, %.0f) u,v (%.0f, %.0f)", c.position.x, c.position.y, c.position.z, c.u,
                c.v);
  return text;
}

}  // namespace

// Returns the first difference found as text, or an empty string when the surfaces match. The
// arguments are not interchangeable: needles are forgiven in `original`, but corners of `built`
// get no such allowance.
std::string CompareSurfaces(const std::vector<SurfacePatch>& original, const std::vector<SurfacePatch>& built) {
  const SurfacePatch none;
  for (const SurfacePatch& b : built) {
    bool found = false;
    for (const SurfacePatch& a : original) found = found || (a.submodel == b.submodel && a.material == b.material);
    if (!found) return "submodel " + std::to_string(b.submodel) + ", " + b.material + " is not the original's";
  }
  for (const SurfacePatch& a : original) {
    const SurfacePatch* match = &none;
    for (const SurfacePatch& b : built)
      if (a.submodel == b.submodel && a.material == b.material) match = &b;
    const SurfacePatch& b = *match;
    const std::string which = "submodel " + std::to_string(a.submodel) + ", " + a.material;
    bool needles = true;
    for (const SurfaceTriangle& t : a.triangles) needles = needles && Needle(t);
    // `none` stands for no match and is told apart by its address. A patch may be absent only if
    // all its triangles are needles.
    if (match == &none && !needles) return which + " is missing";
    if (match == &none) continue;
    double areaA = 0, areaB = 0, perimeter = 0;
    Vec3d sumA = {0, 0, 0}, sumB = {0, 0, 0};
    for (const SurfaceTriangle& t : a.triangles) {
      Vec3d n;
      areaA += Area2(t, n);
      sumA = sumA + n;
      for (int k = 0; k < 3; ++k) perimeter += Length(t.corners[(k + 1) % 3].position - t.corners[k].position);
    }
    // Twice the area within the position tolerance of the edges: what a
    // needle too thin to keep may take with it.
    const double band = 2 * kSurfacePositionTolerance * perimeter;
    for (const SurfaceTriangle& t : b.triangles) {
      Vec3d n;
      areaB += Area2(t, n);
      sumB = sumB + n;
    }
    if (std::fabs(areaA - areaB) > kSurfaceAreaTolerance * areaA + band)
      return which + ": area " + std::to_string(areaB / areaA) + " times the original's";
    // The summed normals do not change when a polygon is cut differently, but do when a part is
    // turned over. Two coplanar triangles of 12 each sum to 24; with one reversed the sum is 0,
    // although the plain area is still 24.
    if (Length(sumA - sumB) > kSurfaceAreaTolerance * areaA + band) return which + ": the triangles face other ways";
    for (const SurfaceTriangle& t : a.triangles) {
      if (Needle(t)) continue;
      for (const SurfaceCorner& c : t.corners) {
        bool found = false;
        for (const SurfaceTriangle& u : b.triangles)
          for (const SurfaceCorner& k : u.corners) found = found || SameCorner(c, k);
        // A needle of a cut polygon too thin to keep leaves its tip just
        // beside the built surface.
        for (const SurfaceTriangle& u : b.triangles) found = found || OnTriangle(u, c);
        if (!found) return which + ": corner " + Describe(c) + " is missing";
      }
    }
    if (areaA > 0 && !(areaB > 0) && !needles) return which + ": no area";
    // The reverse check: cuts may add corners to the built surface, but each must lie on an
    // original triangle and carry the u,v found there.
    for (const SurfaceTriangle& t : b.triangles)
      for (const SurfaceCorner& c : t.corners) {
        bool found = false;
        for (const SurfaceTriangle& u : a.triangles) found = found || OnTriangle(u, c);
        if (!found) return which + ": corner " + Describe(c) + " lies on none of the original's triangles";
      }
  }
  return "";
}
