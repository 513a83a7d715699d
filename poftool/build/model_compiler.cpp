/*
 * Turns a checked BuildModel into a PofFile: tables plus bytecode that draws each submodel through
 * a tree of sorting planes. CompileModel leads; the helpers above it check the input, estimate the
 * size of the tables and write polygons and tree nodes as little-endian fields. Each submodel
 * travels as a Part: its triangles are merged into polygons, ordered by a draw tree, stripped of
 * unused points and then emitted. Point numbers and code offsets depend on the submodels before,
 * so final emission waits for the point counts, and the distances of subcalls are patched in last.
 * If the result is too large, the work starts again with a smaller budget of cuts.
 */
#include "poftool/build/model_compiler.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "poftool/build/build_geometry.h"
#include "poftool/build/draw_order.h"
#include "poftool/build/engine_rules.h"
#include "poftool/build/polygon_merge.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

namespace {

// The bytecode's opcodes (the engines' interpreter).
const int16_t kOpEof = 0, kOpFlat = 2, kOpTextured = 3, kOpSortNorm = 4, kOpSubcall = 6, kOpDefpStart = 7, kOpGlow = 8;

// Rounds up to the next multiple of 4: 5 becomes 8, while 8 stays 8.
size_t Padded(size_t bytes) { return (bytes + 3) / 4 * 4; }

// What a version 8 file of `model` holds besides the bytecode: its header
// and every chunk before the IDTA, each padded to 4 bytes, and the IDTA's
// own header.
size_t TableBytes(const BuildModel& model, const std::vector<std::string>& textures) {
  // The 2 is the count field ahead of the names; each name then takes its characters and a closing
  // zero byte.
  size_t names = 2;
  for (const std::string& t : textures) names += t.size() + 1;
  const size_t n = model.submodels.size();
  size_t bytes = 6 + 8 + names;  // the first chunk's start is not aligned
  bytes = Padded(bytes) + 8 + 32 + n * (8 + 48);
  // One gun takes 8 + Padded(32) = 40 bytes. For the animation below, 10 submodels in 5 states
  // give 2 + 300 = 302 bytes, padded to 304, and 312 with the chunk's header.
  if (!model.guns.empty()) bytes += 8 + Padded(4 + 28 * model.guns.size());
  if (model.hasAnimation) bytes += 8 + Padded(2 + 6 * n * model.animation.size());
  return bytes + 8 + 3;
}

// No file, and why.
bool Refuse(std::string& error, const std::string& why) {
  // Returns false so that a caller can set the reason and leave in a single statement.
  error = why;
  return false;
}


// What of the model's own tables breaks a limit of the engines or of the
// model itself; empty when nothing does.
std::string CheckInput(const BuildModel& model) {
  const size_t n = model.submodels.size();
  if (n == 0) return _("no submodels, the games need at least 1");
  if (n > kGameMaxSubmodels)
    return Format(TranslatePlural("%u submodels, the games allow %u", "%u submodels, the games allow %u", n), n, kGameMaxSubmodels);
  // These range checks come before anything that follows a parent or looks up a point or texture,
  // because the later code uses those numbers as indices without testing them again.
  for (size_t i = 0; i < n; ++i) {
    const BuildSubmodel& s = model.submodels[i];
    // TRANSLATORS: the subject of the sentences about one submodel.
    const std::string which = s.name.empty() ? Format(_("submodel %u"), i) : Format(_("submodel %u (%s)"), i, s.name);
    if (i == 0 && s.parent != -1) return Format(_("%s has parent %d, the root has none"), which, s.parent);
    if (i > 0 && (s.parent < 0 || size_t(s.parent) >= n || size_t(s.parent) == i))
      return Format(TranslatePlural("%s has parent %d, not another of the %u submodels", "%s has parent %d, not another of the %u submodels", n), which, s.parent, n);
    for (size_t t = 0; t < s.triangles.size(); ++t) {
      const BuildTriangle& tri = s.triangles[t];
      for (const BuildCorner& c : tri.corners)
        if (c.point < 0 || size_t(c.point) >= s.points.size())
          return Format(TranslatePlural("%s: triangle %u names point %d of %u points", "%s: triangle %u names point %d of %u points", s.points.size()), which, t,
                        c.point, s.points.size());
      // A texture of -1 is legal and means a flat coloured triangle; anything lower is refused.
      if (tri.texture < -1 || (tri.texture >= 0 && size_t(tri.texture) >= model.textures.size()))
        return Format(TranslatePlural("%s: triangle %u names texture %d of %u textures", "%s: triangle %u names texture %d of %u textures", model.textures.size()),
                      which, t, tri.texture, model.textures.size());
    }
  }
  // Climbs from each submodel to the root. The parents are already known to be in range, so the
  // climb can fail to reach 0 only by going round in a loop, which more than n steps prove. With 3
  // submodels where 1 and 2 are each other's parent, the fourth step ends it. CompileModel relies
  // on this when it places origins.
  for (size_t i = 1; i < n; ++i) {
    size_t steps = 0;
    for (int32_t p = model.submodels[i].parent; p != 0; p = model.submodels[size_t(p)].parent)
      if (++steps > n) return Format(_("submodel %u is its own ancestor, not a part of submodel 0"), i);
  }
  if (model.guns.size() > kGameMaxGuns)
    return Format(TranslatePlural("%u guns, the games allow %u", "%u guns, the games allow %u", model.guns.size()), model.guns.size(), kGameMaxGuns);
  for (size_t g = 0; g < model.guns.size(); ++g)
    if (model.guns[g].submodel < 0 || size_t(model.guns[g].submodel) >= n)
      return Format(TranslatePlural("gun %u sits on submodel %d of %u submodels", "gun %u sits on submodel %d of %u submodels", n), g, model.guns[g].submodel, n);
  if (model.hasAnimation) {
    if (model.animation.size() != kGameAnimationStates)
      return Format(TranslatePlural("%u animation states, the games have %u", "%u animation states, the games have %u", model.animation.size()),
                    model.animation.size(), kGameAnimationStates);
    for (size_t s = 0; s < model.animation.size(); ++s)
      if (model.animation[s].size() != n)
        return Format(_("animation state %u turns %u submodels of %u"), s, model.animation[s].size(), n);
  }
  // Counts the points as given. Cuts may add points and trimming may remove some, so CompileModel
  // tests the total again once the trees are built.
  size_t points = 0;
  for (const BuildSubmodel& s : model.submodels) points += s.points.size();
  if (points > kGameMaxPoints)
    return Format(TranslatePlural("%u points, the games allow %u", "%u points, the games allow %u", points), points, kGameMaxPoints);
  for (const std::string& name : model.textures)
    if (name.empty() || name.size() > kGameMaxTextureName)
      return Format(TranslatePlural("texture name \"%s\" of %u characters, the PIG's names have 1 to %u", "texture name \"%s\" of %u characters, the PIG's names have 1 to %u", name.size()),
                    name, name.size(), kGameMaxTextureName);
  return "";
}

// Appends the bytecode's little-endian fields.
struct Emitter {
  std::vector<uint8_t> bytes;
  void I16(int32_t v) {
    // Keeps the low 16 bits, so a negative value is stored in two's complement: -1 becomes FF FF.
    uint16_t u = uint16_t(v);
    bytes.push_back(uint8_t(u));
    bytes.push_back(uint8_t(u >> 8));
  }
  void I32(int32_t v) {
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(u >> (8 * i)));
  }
  void Vector(const PofVector& v) {
    I32(v.x);
    I32(v.y);
    I32(v.z);
  }
  // Overwrites two bytes already written, for offsets known only after later code is out. Both
  // bytes must exist, so the field is first emitted as a zero.
  void PatchI16(size_t at, int32_t v) {
    bytes[at] = uint8_t(uint16_t(v));
    bytes[at + 1] = uint8_t(uint16_t(v) >> 8);
  }
};

// One submodel on its way to the bytecode.
struct Part {
  std::vector<PofVector> points;
  std::vector<BuildPolygon> polygons;
  std::vector<DrawCall> calls;
  std::vector<DrawNode> tree;
  int32_t start = 0;                                // its first point number in the file
  std::vector<uint8_t> code;                        // its bytecode, from its DEFP_START
  std::vector<std::pair<size_t, int32_t>> callsAt;  // SUBCALL positions in `code` and whom they call
};

// Writes one polygon, preceded by a glow instruction if it has one. The points must already have
// their final numbers within the part, and part.start must be set if the output is to be kept; a
// trial run may leave it at 0, as the size does not depend on it.
void EmitPolygon(Emitter& e, const Part& part, const BuildPolygon& polygon, const std::vector<int32_t>& textureNumber) {
  PofVector normal;
  Plane plane;
  // A polygon without at least three corners or a usable plane is skipped silently and adds no
  // bytes.
  if (polygon.corners.size() < 3 || !StoredPolygonPlane(part.points, polygon, normal, plane)) return;
  const bool textured = polygon.texture >= 0;
  const size_t n = polygon.corners.size();
  if (polygon.glow >= 0) {
    e.I16(kOpGlow);
    e.I16(polygon.glow);
  }
  e.I16(textured ? kOpTextured : kOpFlat);
  e.I16(int32_t(n));
  e.Vector(part.points[size_t(polygon.corners[0].point)]);
  e.Vector(normal);
  // The texture number is the one in the file, not the one in the model. It cannot be -1 here, as
  // a texture used by a triangle with area has been given a number.
  e.I16(textured ? textureNumber[size_t(polygon.texture)] : polygon.colour);
  for (const BuildCorner& c : polygon.corners) e.I16(part.start + c.point);
  // Keeps the instruction a multiple of 4 bytes long. The fields before the corners take 30 bytes,
  // so 3 corners make 36 without padding, while 4 corners make 38 and need these 2 more.
  if (n % 2 == 0) e.I16(0);
  if (textured)
    for (const BuildCorner& c : polygon.corners) {
      e.I32(c.u);
      e.I32(c.v);
      e.I32(0);
    }
}

// A polygon as the engines can draw it: one of more corners than they
// draw as a fan of pieces of at most kMaxPolygonCorners (a convex
// polygon's fan pieces are convex).
std::vector<BuildPolygon> Drawable(const std::vector<PofVector>& points, const BuildPolygon& polygon) {
  std::vector<BuildPolygon> pieces;
  const size_t n = polygon.corners.size();
  // FlatAndConvex answers with an empty string when the polygon passes. Triangles skip the test,
  // having no way to fail it.
  if (n > 3 && !FlatAndConvex(points, polygon.corners).empty()) {
    // A cut piece whose rounded corners no longer lie flat (or convex):
    // its fan, whose triangles always do.
    for (size_t k = 2; k < n; ++k) {
      BuildPolygon t = polygon;
      t.corners = {polygon.corners[0], polygon.corners[k - 1], polygon.corners[k]};
      // Rounding can put three corners on one line; such a fan triangle has no normal and is left
      // out.
      if (Length(WindingNormal(points, t.corners)) > 0) pieces.push_back(t);
    }
    return pieces;
  }
  if (n <= size_t(kMaxPolygonCorners)) return {polygon};
  // Each piece starts again at corner 0 and shares one more corner with the piece before, hence
  // the step of the limit less 2. If the limit were 8, 10 corners would give 0 to 7 and then 0, 7,
  // 8, 9. The loop's condition leaves at least two corners besides corner 0, so no piece is less
  // than a triangle.
  for (size_t first = 1; first + 1 < n; first += size_t(kMaxPolygonCorners) - 2) {
    BuildPolygon piece = polygon;
    piece.corners.assign(1, polygon.corners[0]);
    for (size_t k = first; k < n && piece.corners.size() < size_t(kMaxPolygonCorners); ++k)
      piece.corners.push_back(polygon.corners[k]);
    pieces.push_back(piece);
  }
  return pieces;
}

// Writes a node and, by recursion, what lies below it. A leaf's items go out in their stored
// order, closed by an EOF. An inner node's two offsets count from its own opcode, so the block can
// be moved as a whole, for example behind the point list, without changing them.
void EmitNode(Emitter& e, Part& part, int32_t index, const std::vector<int32_t>& textureNumber,
              const BuildModel& model) {
  const DrawNode& node = part.tree[size_t(index)];
  if (node.leaf) {
    for (const DrawItem& item : node.items) {
      if (item.call) {
        const int32_t child = part.calls[size_t(item.index)].submodel;
        // Noted before the opcode is written, so the position is that of the instruction's first
        // byte, from which the distance is later measured.
        part.callsAt.push_back({e.bytes.size(), child});
        e.I16(kOpSubcall);
        e.I16(child);
        e.Vector(model.submodels[size_t(child)].offset);
        e.I16(0);  // the call's distance, once the child's code has its place
        e.I16(0);
      } else {
        for (const BuildPolygon& piece : Drawable(part.points, part.polygons[size_t(item.index)]))
          EmitPolygon(e, part, piece, textureNumber);
      }
    }
    e.I16(kOpEof);
    return;
  }
  // The sorting instruction, its own end, then its front and back blocks.
  const size_t at = e.bytes.size();
  e.I16(kOpSortNorm);
  e.I16(0);
  e.Vector(node.normal);
  e.Vector(node.point);
  e.I16(0);
  e.I16(0);
  e.I16(kOpEof);
  // The instruction is 32 bytes and its EOF 2, so the front block starts at 34. If that block is a
  // leaf with one flat triangle, 36 bytes and an EOF, the back block starts at 34 + 38 = 72.
  e.PatchI16(at + 28, int32_t(e.bytes.size() - at));
  EmitNode(e, part, node.front, textureNumber, model);
  e.PatchI16(at + 30, int32_t(e.bytes.size() - at));
  EmitNode(e, part, node.back, textureNumber, model);
}

// Only the points a polygon uses, in their order; corners renumbered.
void KeepUsedPoints(Part& part) {
  // Here -1 marks an unused point and 0 a used one; the loop below replaces each 0 by the new
  // number. If polygons use points 0, 2 and 3 of four, these become 0, 1 and 2. It has to run
  // after the tree is built, since cutting may bring new points.
  std::vector<int32_t> number(part.points.size(), -1);
  for (const BuildPolygon& polygon : part.polygons)
    for (const BuildCorner& c : polygon.corners) number[size_t(c.point)] = 0;
  std::vector<PofVector> kept;
  for (size_t i = 0; i < part.points.size(); ++i)
    if (number[i] == 0) {
      number[i] = int32_t(kept.size());
      kept.push_back(part.points[i]);
    }
  for (BuildPolygon& polygon : part.polygons)
    for (BuildCorner& c : polygon.corners) c.point = number[size_t(c.point)];
  part.points.swap(kept);
}

// Both the search for textures in use and the dropping of triangles ask this, so a texture seen
// just on triangles without area is left out together with them.
bool HasArea(const std::vector<PofVector>& points, const BuildTriangle& t) {
  const std::vector<BuildCorner> corners(t.corners, t.corners + 3);
  return Length(WindingNormal(points, corners)) > 0;
}

// The plain average of the points; an empty list gives the origin instead of a division by zero.
Vec3d Centre(const std::vector<Vec3d>& points) {
  Vec3d sum = {0, 0, 0};
  for (const Vec3d& p : points) sum = sum + p;
  return points.empty() ? sum : sum * (1.0 / double(points.size()));
}

}  // namespace

// Fills `file` and returns true, or returns false with the reason in `error`. `notes` is added to,
// not cleared, and may have gained entries even when the result is false.
bool CompileModel(const BuildModel& model, PofFile& file, std::vector<std::string>& notes, std::string& error) {
  file = PofFile();
  error = CheckInput(model);
  if (!error.empty()) return false;
  const size_t n = model.submodels.size();

  // Every submodel's origin in the model, parents first.
  std::vector<Vec3d> origin(n, Vec3d{0, 0, 0});
  // A parent may have a higher number than its child, so one pass is not enough. If 1 hangs on 2
  // and 2 on 0, the first round places 2 and the second places 1. Each round places at least one
  // more level, so n rounds reach the deepest chain.
  std::vector<bool> placed(n, false);
  placed[0] = true;
  for (size_t round = 0; round < n; ++round)
    for (size_t i = 1; i < n; ++i)
      if (!placed[i] && placed[size_t(model.submodels[i].parent)]) {
        origin[i] = origin[size_t(model.submodels[i].parent)] + ToVec(model.submodels[i].offset);
        placed[i] = true;
      }
  // The engines' 16.16 numbers reach 32767 units; so must every point at
  // rest, with room for its rounding.
  const double kFarthest = 32767.0 * 65536.0;
  for (size_t i = 0; i < n; ++i) {
    double far = Length(origin[i]);
    for (const PofVector& p : model.submodels[i].points) far = std::max(far, Length(ToVec(p) + origin[i]));
    if (far > kFarthest)
      return Refuse(error, Format(TranslatePlural("submodel %u reaches %d units from the model's origin, the games' numbers reach 32767", "submodel %u reaches %d units from the model's origin, the games' numbers reach 32767", uint64_t(far / 65536.0)),
                                  i, long(far / 65536.0)));
  }
  // Whether d is `top` or hangs somewhere below it, found by climbing the parents; a submodel
  // counts as part of its own subtree.
  auto inSubtree = [&](size_t d, size_t top) {
    for (size_t k = d, steps = 0; steps <= n; ++steps) {
      if (k == top) return true;
      if (k == 0) return false;
      k = size_t(model.submodels[k].parent);
    }
    return false;
  };

  // The textures in use, numbered 0 to k - 1 in their order.
  std::vector<bool> used(model.textures.size(), false);
  for (const BuildSubmodel& s : model.submodels)
    for (const BuildTriangle& t : s.triangles)
      if (t.texture >= 0 && HasArea(s.points, t)) used[size_t(t.texture)] = true;
  // Maps the model's texture numbers to the file's. Of three textures with the middle one unused,
  // the numbers become 0, -1 and 1.
  std::vector<int32_t> textureNumber(model.textures.size(), -1);
  for (size_t i = 0; i < model.textures.size(); ++i)
    if (used[i]) {
      textureNumber[i] = int32_t(file.textures.size());
      file.textures.push_back(model.textures[i]);
    }
  if (file.textures.size() < model.textures.size())
    notes.push_back(Format(TranslatePlural("%u textures that no triangle shows left out of the file", "%u textures that no triangle shows left out of the file", model.textures.size() - file.textures.size()),
                           model.textures.size() - file.textures.size()));
  if (file.textures.size() > kGameMaxTextures)
    return Refuse(error, Format(TranslatePlural("%u textures, the games allow %u", "%u textures, the games allow %u", file.textures.size()),
                                file.textures.size(), kGameMaxTextures));
  if (file.textures.size() > kDescent1MaxTextures)
    notes.push_back(Format(TranslatePlural("%u textures: Descent 2 takes up to %u, Descent 1 only %u", "%u textures: Descent 2 takes up to %u, Descent 1 only %u", file.textures.size()),
                           file.textures.size(), kGameMaxTextures, kDescent1MaxTextures));

  std::vector<Part> parts;
  size_t dropped = 0;
  std::vector<size_t> codeOffset(n, 0);
  std::vector<uint8_t> bytecode;
  bool orderCut = false;  // a budget of cuts was needed to fit
  // Unlimited cuts first; a model that does not fit then tries planes of
  // few cuts, then of none.
  const size_t kCutBudgets[] = {SIZE_MAX, 2, 0};
  for (size_t attempt = 0; attempt < 3; ++attempt) {
    const size_t maxCuts = kCutBudgets[attempt];
    // True while another attempt remains, so a result that is too large leads to a retry instead
    // of a refusal.
    const bool mayCut = attempt < 2;
    // Each attempt starts from the model again, because the previous one left cut polygons,
    // renumbered points and call positions in the parts. The count of dropped triangles restarts
    // too, or it would be reported several times over.
    parts.assign(n, Part());
    dropped = 0;
    bytecode.clear();
    for (size_t i = 0; i < n; ++i) {
      const BuildSubmodel& s = model.submodels[i];
      Part& part = parts[i];
      part.points = s.points;
      std::vector<BuildPolygon> triangles;
      for (const BuildTriangle& t : s.triangles) {
        BuildPolygon p;
        p.corners.assign(t.corners, t.corners + 3);
        p.texture = t.texture;
        // A textured polygon is written without its colour and any negative glow means none, so
        // these are set to one value each. Triangles that would draw alike then carry equal fields
        // into the merge.
        p.colour = t.texture >= 0 ? 0 : t.colour;
        p.glow = t.glow < 0 ? -1 : t.glow;
        if (!HasArea(part.points, t)) {
          ++dropped;
          continue;
        }
        triangles.push_back(p);
      }
      part.polygons = MergeTriangles(part.points, triangles);
      // One call for each direct child. Its points are those of the child's whole subtree at rest,
      // shifted into this submodel's coordinates, since calling the child also draws what hangs on
      // it. The origins are added as well, so a child without points still has a place in the
      // tree.
      for (size_t c = 1; c < n; ++c) {
        if (size_t(model.submodels[c].parent) != i) continue;
        DrawCall call;
        call.submodel = int32_t(c);
        for (size_t d = 1; d < n; ++d) {
          if (!inSubtree(d, c)) continue;
          const Vec3d shift = origin[d] - origin[i];
          call.points.push_back(shift);
          for (const PofVector& p : model.submodels[d].points) call.points.push_back(ToVec(p) + shift);
        }
        part.calls.push_back(call);
      }
      // Cuts weighed lightly, as much as an imbalance of 20, and above all:
      // the smallest code of the three.
      const Part merged = part;
      size_t best = SIZE_MAX;
      for (double cost : {4.0, 20.0, 1000.0}) {
        Part trial = merged;
        trial.tree = BuildDrawTree(trial.points, trial.polygons, trial.calls, maxCuts, cost);
        KeepUsedPoints(trial);
        Emitter e;
        EmitNode(e, trial, 0, textureNumber, model);
        // The size weighs code against points, 12 bytes apiece, because a cut can add to both. The
        // 8 bytes ahead of the point list are the same for each trial and are left out. On a tie
        // the lighter cost, tried first, stays.
        const size_t bytes = e.bytes.size() + trial.points.size() * 12;
        if (bytes < best) {
          best = bytes;
          // The trial noted call positions in code without a DEFP_START and points in front. The
          // final emission notes them again at their real places; keeping both would make the
          // patching below write into unrelated bytes.
          trial.callsAt.clear();
          part = trial;
        }
      }
    }
    // Point numbers in bytecode order, submodel by submodel.
    int32_t total = 0;
    for (size_t i = 0; i < n; ++i) {
      // Must be set for each part before the final emission, which adds it to the corner numbers.
      // Parts of 10, 6 and 4 points start at 0, 10 and 16.
      parts[i].start = total;
      total += int32_t(parts[i].points.size());
    }
    if (size_t(total) > kGameMaxPoints && mayCut) {
      orderCut = true;
      continue;
    }
    if (size_t(total) > kGameMaxPoints)
      return Refuse(error, Format(TranslatePlural("%u points with those the drawing order adds, the games allow %u", "%u points with those the drawing order adds, the games allow %u", size_t(total)),
                                  size_t(total), kGameMaxPoints));
    // The code of each submodel, then all of it in number order.
    for (size_t i = 0; i < n; ++i) {
      Part& part = parts[i];
      Emitter e;
      // The DEFP_START takes 8 bytes and 12 more for each point, and the tree's root node follows
      // directly.
      e.I16(kOpDefpStart);
      e.I16(int32_t(part.points.size()));
      e.I16(part.start);
      e.I16(0);
      for (const PofVector& p : part.points) e.Vector(p);
      EmitNode(e, part, 0, textureNumber, model);
      codeOffset[i] = bytecode.size();
      part.code.swap(e.bytes);
      bytecode.insert(bytecode.end(), part.code.begin(), part.code.end());
    }
    // The header and tables take some 400 bytes more.
    if (bytecode.size() + TableBytes(model, file.textures) <= kGameMaxModelBytes) break;
    orderCut = true;
    if (mayCut) continue;
    return Refuse(error, Format(TranslatePlural("a model of %u bytes of bytecode alone, the games read at most %u", "a model of %u bytes of bytecode alone, the games read at most %u", bytecode.size()),
                                bytecode.size(), kGameMaxModelBytes));
  }
  if (dropped > 0)
    notes.push_back(Format(TranslatePlural("%u triangles of no area left out (they show nothing)", "%u triangles of no area left out (they show nothing)", dropped), dropped));
  if (parts.size() == n && !parts.empty() && orderCut)
    notes.push_back(Format(_("the drawing order left with fewer cut polygons than it needs, which would not fit the "
                              "engines' %u bytes: the software renderer may draw some far polygons over near ones"),
                           kGameMaxModelBytes));
  for (size_t i = 0; i < n; ++i) {
    // The numbers run through the whole file, so a small submodel late in the order can pass the
    // limit because of the points before it.
    const size_t end = size_t(parts[i].start) + parts[i].points.size();
    if (end > kGameMorphPoints)
      notes.push_back(Format(_("submodel %u uses point numbers up to %u, beyond the %u of the engines' morphing buffer: "
                                "as a robot's it cannot leave a materialisation centre"),
                             i, end, kGameMorphPoints));
  }
  for (size_t i = 0; i < n; ++i)
    for (const auto& call : parts[i].callsAt) {
      // Distances run from the SUBCALL's own first byte to the start of the child's code, and fill
      // the field 16 bytes in, after the opcode, the child's number and the offset. From 100 to
      // 500 it is 400; a child placed earlier, at 40, gives -60, stored as C4 FF. This has to wait
      // until the offsets of all submodels are final.
      const size_t at = codeOffset[i] + call.first;
      const int32_t distance = int32_t(codeOffset[size_t(call.second)]) - int32_t(at);
      bytecode[at + 16] = uint8_t(uint16_t(distance));
      bytecode[at + 17] = uint8_t(uint16_t(distance) >> 8);
    }

  // The tables.
  file.version = 8;
  double radius = 0;
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    PofSubmodel sub;
    sub.parent = int16_t(model.submodels[i].parent);
    sub.offset = model.submodels[i].offset;
    sub.codeOffset = int32_t(codeOffset[i]);
    // Measured from the submodel's own origin, while `radius` and the box use the model's origin
    // with the submodels at rest.
    double own = 0;
    for (const PofVector& p : parts[i].points) {
      own = std::max(own, Length(ToVec(p)));
      const PofVector at = ToFixed(ToVec(p) + origin[i]);
      radius = std::max(radius, Length(ToVec(at)));
      // The first point seeds the box; starting from zero would stretch it to the origin even when
      // no point lies there.
      if (!any) file.min = file.max = at;
      any = true;
      file.min = {std::min(file.min.x, at.x), std::min(file.min.y, at.y), std::min(file.min.z, at.z)};
      file.max = {std::max(file.max.x, at.x), std::max(file.max.y, at.y), std::max(file.max.z, at.z)};
    }
    // Rounded up, so that the sphere never falls short of its farthest point.
    sub.radius = int32_t(std::ceil(own));
    if (i > 0) {
      // The plane the engines' morphing draw sorts a child by against its
      // parent: through the child's point nearest the parent, facing the
      // parent, the child behind it.
      const size_t p = size_t(model.submodels[i].parent);
      std::vector<Vec3d> parentPoints;
      for (const PofVector& q : parts[p].points) parentPoints.push_back(ToVec(q));
      std::vector<Vec3d> childPoints;
      // The call's points are already in the parent's coordinates and include the child's whole
      // subtree.
      for (const DrawCall& call : parts[p].calls)
        if (size_t(call.submodel) == i) childPoints = call.points;
      Vec3d toward = Centre(parentPoints) - Centre(childPoints);
      // Without a direction between the two centres, the way back along the child's offset serves,
      // and if that is zero too, a fixed axis. This keeps the division below from dividing by
      // zero.
      if (!(Length(toward) > 0)) toward = ToVec(model.submodels[i].offset) * -1.0;
      if (!(Length(toward) > 0)) toward = {0, 1, 0};
      const Vec3d unit = toward * (1.0 / Length(toward));
      Vec3d touch = childPoints.empty() ? ToVec(model.submodels[i].offset) : childPoints[0];
      // Finds the point farthest along the normal. With the parent centred at 0 and child points
      // from x = 5 to 9, the normal is (-1, 0, 0) and the point chosen is at x = 5, so the rest of
      // the child lies behind the plane.
      for (const Vec3d& q : childPoints)
        if (Dot(q, unit) > Dot(touch, unit)) touch = q;
      sub.normal = ToFixedUnit(unit);
      sub.point = ToFixed(touch);
    }
    file.submodels.push_back(sub);
  }
  file.radius = int32_t(std::ceil(radius));
  file.hasGuns = !model.guns.empty();
  for (size_t g = 0; g < model.guns.size(); ++g) {
    PofGun gun;
    // A gun's id is its place in the model's list, so reordering the list changes the ids.
    gun.id = int16_t(g);
    gun.submodel = int16_t(model.guns[g].submodel);
    gun.point = model.guns[g].point;
    gun.direction = model.guns[g].direction;
    file.guns.push_back(gun);
  }
  file.hasAnimation = model.hasAnimation;
  file.animation = model.animation;
  // Moves the code into the file and empties the local copy, so the patching must be complete by
  // now.
  file.bytecode.swap(bytecode);

  // The limits come first because the model itself can break them, and that reason is of use to
  // the user; the check of the compiler's own work runs once they hold. Failing either one clears
  // the file.
  error = CheckEngineLimits(file);
  if (error.empty()) {
    // The last guard: a file that breaks a rule of a built file is a fault
    // of the compiler, and is not handed out.
    const std::string broken = CheckBuiltModel(file);
    if (!broken.empty()) error = Format(_("the compiler made a file it should not have (%s)"), broken);
  }
  if (!error.empty()) {
    file = PofFile();
    return false;
  }
  return true;
}
