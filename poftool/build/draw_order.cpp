#include "poftool/build/draw_order.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace {

const int kFront = 1, kBack = 2;
const double kSnapDistance = 4.0;  // 16.16 units
const double kNeedleWidth = 16.0;  // 16.16 units
const int kMaxDepth = 200;         // each plane is met once on a path; a bound all the same
const size_t kMaxCandidates = 400;

// Half the epsilon that judges a built file: the other half takes the
// rounding of the points that later cuts make on a side's edges.
const double kSortEpsilon = kOnPlaneEpsilon / 2;

int SideOf(const Plane& plane, Vec3d p) {
  double d = Distance(plane, p);
  return d > kSortEpsilon ? kFront : d < -kSortEpsilon ? kBack : 0;
}

struct Builder {
  std::vector<PofVector>& points;
  std::vector<BuildPolygon>& polygons;
  const std::vector<DrawCall>& calls;
  std::vector<DrawNode> nodes;
  std::vector<Plane> planes;       // per polygon, as stored
  std::vector<PofVector> normals;  // per polygon, as stored
  std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> pointIndex;
  size_t maxCuts = SIZE_MAX;
  double cutCost = 20.0;  // a cut polygon against a count of imbalance

  Builder(std::vector<PofVector>& p, std::vector<BuildPolygon>& g, const std::vector<DrawCall>& c, size_t cuts,
          double cost)
      : points(p), polygons(g), calls(c), maxCuts(cuts), cutCost(cost) {
    for (size_t i = 0; i < points.size(); ++i)
      pointIndex.emplace(std::make_tuple(points[i].x, points[i].y, points[i].z), int32_t(i));
    for (const BuildPolygon& polygon : polygons) AddPlane(polygon);
  }

  void AddPlane(const BuildPolygon& polygon) {
    Plane plane = {};
    PofVector normal = {};
    StoredPolygonPlane(points, polygon, normal, plane);
    planes.push_back(plane);
    normals.push_back(normal);
  }

  // The sides of `plane` that an item has points on.
  int Sides(const DrawItem& item, const Plane& plane) const {
    int sides = 0;
    if (item.call) {
      for (const Vec3d& p : calls[size_t(item.index)].points) sides |= SideOf(plane, p);
    } else {
      for (const BuildCorner& c : polygons[size_t(item.index)].corners)
        sides |= SideOf(plane, ToVec(points[size_t(c.point)]));
    }
    return sides;
  }

  // Whether `a` may be drawn before `b` (see draw_order.h).
  bool MayPrecede(const DrawItem& a, const DrawItem& b) const {
    if (!b.call && !(Sides(a, planes[size_t(b.index)]) & kFront)) return true;
    if (!a.call && !(Sides(b, planes[size_t(a.index)]) & kBack)) return true;
    return false;
  }

  // The items in an order that hides nothing drawn before; `whole` false
  // when some had to be forced (a cycle), the order then the best found.
  std::vector<size_t> Order(const std::vector<DrawItem>& items, bool& whole, std::vector<bool>& inCycle) const {
    const size_t n = items.size();
    std::vector<std::vector<size_t>> after(n);  // i must come before each of after[i]
    std::vector<size_t> waiting(n, 0);
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) {
        bool ij = MayPrecede(items[i], items[j]), ji = MayPrecede(items[j], items[i]);
        if (ij && !ji) {
          after[i].push_back(j);
          ++waiting[j];
        } else if (ji && !ij) {
          after[j].push_back(i);
          ++waiting[i];
        } else if (!ij && !ji) {
          // Neither order: counted both ways, a cycle of two.
          after[i].push_back(j);
          ++waiting[j];
          after[j].push_back(i);
          ++waiting[i];
        }
      }
    std::vector<size_t> order;
    std::vector<bool> done(n, false);
    whole = true;
    while (order.size() < n) {
      size_t pick = n;
      for (size_t i = 0; i < n && pick == n; ++i)
        if (!done[i] && waiting[i] == 0) pick = i;
      if (pick == n) {
        whole = false;
        size_t least = SIZE_MAX;
        for (size_t i = 0; i < n; ++i)
          if (!done[i] && waiting[i] < least) {
            least = waiting[i];
            pick = i;
          }
      }
      done[pick] = true;
      order.push_back(pick);
      for (size_t k : after[pick])
        if (waiting[k] > 0) --waiting[k];
    }
    inCycle.assign(n, false);
    if (!whole) {
      // What a forced pick left waiting is in or behind a cycle.
      std::vector<bool> clean(n, false);
      std::vector<size_t> wait2(n, 0);
      for (size_t i = 0; i < n; ++i)
        for (size_t k : after[i]) ++wait2[k];
      std::vector<size_t> queue;
      for (size_t i = 0; i < n; ++i)
        if (wait2[i] == 0) queue.push_back(i);
      while (!queue.empty()) {
        size_t i = queue.back();
        queue.pop_back();
        clean[i] = true;
        for (size_t k : after[i])
          if (--wait2[k] == 0) queue.push_back(k);
      }
      for (size_t i = 0; i < n; ++i) inCycle[i] = !clean[i];
    }
    return order;
  }

  int32_t AddPoint(Vec3d p) {
    PofVector v = ToFixed(p);
    auto key = std::make_tuple(v.x, v.y, v.z);
    auto found = pointIndex.find(key);
    if (found != pointIndex.end()) return found->second;
    // A cut this close to a point the submodel has is that point: a piece
    // with two corners a rounding apart would be no polygon to draw.
    for (size_t i = 0; i < points.size(); ++i)
      if (Length(ToVec(points[i]) - p) <= kSnapDistance) return int32_t(i);
    points.push_back(v);
    int32_t index = int32_t(points.size() - 1);
    pointIndex.emplace(key, index);
    return index;
  }

  // A piece whose new corners fell on one point loses the repeat; one
  // left with no area keeps no corners and is drawn as nothing.
  void Tidy(BuildPolygon& piece) const {
    // By position: the submodel may hold a point twice.
    auto same = [&](const BuildCorner& a, const BuildCorner& b) {
      const PofVector& p = points[size_t(a.point)];
      const PofVector& q = points[size_t(b.point)];
      return p.x == q.x && p.y == q.y && p.z == q.z;
    };
    std::vector<BuildCorner> kept;
    for (const BuildCorner& c : piece.corners)
      if (kept.empty() || !same(kept.back(), c)) kept.push_back(c);
    while (kept.size() > 1 && same(kept.back(), kept.front())) kept.pop_back();
    piece.corners.swap(kept);
    if (piece.corners.size() < 3) return piece.corners.clear();
    // A needle narrower than kNeedleWidth shows nothing, and its rounded
    // corners could not keep it flat and convex.
    const Vec3d origin = ToVec(points[size_t(piece.corners[0].point)]);
    Vec3d twice = {0, 0, 0};
    double longest = 0;
    for (size_t i = 0; i < piece.corners.size(); ++i) {
      const Vec3d a = ToVec(points[size_t(piece.corners[i].point)]) - origin;
      const Vec3d b = ToVec(points[size_t(piece.corners[(i + 1) % piece.corners.size()].point)]) - origin;
      twice = twice + Cross(a, b);
      longest = std::max(longest, Length(b - a));
    }
    if (!(Length(twice) > kNeedleWidth * longest)) piece.corners.clear();
  }

  // Cuts polygon `index` by `plane` into its front piece (kept at `index`)
  // and its back piece (returned, appended).
  int32_t Cut(int32_t index, const Plane& plane) {
    const BuildPolygon whole = polygons[size_t(index)];
    BuildPolygon front = whole, back = whole;
    front.corners.clear();
    back.corners.clear();
    const size_t n = whole.corners.size();
    for (size_t i = 0; i < n; ++i) {
      const BuildCorner& a = whole.corners[i];
      const BuildCorner& b = whole.corners[(i + 1) % n];
      Vec3d pa = ToVec(points[size_t(a.point)]), pb = ToVec(points[size_t(b.point)]);
      // The cut itself goes by the exact sign, so that the pieces part the
      // polygon without overlapping where it runs almost along the plane;
      // the epsilon only said that it straddles.
      const double da = Distance(plane, pa), db = Distance(plane, pb);
      int sa = da > 0 ? kFront : da < 0 ? kBack : 0, sb = db > 0 ? kFront : db < 0 ? kBack : 0;
      if (sa != kBack) front.corners.push_back(a);
      if (sa != kFront) back.corners.push_back(a);
      if ((sa == kFront && sb == kBack) || (sa == kBack && sb == kFront)) {
        double t = da / (da - db);
        BuildCorner c;
        c.point = AddPoint(pa + (pb - pa) * t);
        c.u = int32_t(std::lround(a.u + (double(b.u) - a.u) * t));
        c.v = int32_t(std::lround(a.v + (double(b.v) - a.v) * t));
        front.corners.push_back(c);
        back.corners.push_back(c);
      }
    }
    Tidy(front);
    Tidy(back);
    polygons[size_t(index)] = front;
    polygons.push_back(back);
    // The pieces keep the whole polygon's plane.
    planes.push_back(planes[size_t(index)]);
    normals.push_back(normals[size_t(index)]);
    return int32_t(polygons.size() - 1);
  }

  int32_t Build(std::vector<DrawItem> items, int depth) {
    const int32_t self = int32_t(nodes.size());
    nodes.push_back(DrawNode());
    bool whole = true;
    std::vector<bool> inCycle;
    std::vector<size_t> order = Order(items, whole, inCycle);
    if (!whole && depth < kMaxDepth) {
      // Candidates: the planes of the polygons in a cycle, a spread of them.
      std::vector<size_t> candidates;
      for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].call) candidates.push_back(i);
      if (candidates.size() > kMaxCandidates) {
        std::vector<size_t> spread;
        for (size_t k = 0; k < kMaxCandidates; ++k)
          spread.push_back(candidates[k * candidates.size() / kMaxCandidates]);
        candidates.swap(spread);
      }
      double bestCost = 0;
      size_t best = items.size();
      for (size_t c : candidates) {
        const Plane& plane = planes[size_t(items[c].index)];
        size_t front = 0, back = 0, cuts = 0;
        bool ruled = false;
        for (const DrawItem& item : items) {
          int sides = Sides(item, plane);
          if (sides == (kFront | kBack)) {
            if (item.call) {
              ruled = true;
              break;
            }
            ++cuts;
            ++front;
            ++back;
          } else if (sides == kFront) {
            ++front;
          } else if (sides == kBack) {
            ++back;
          } else if (item.call || Dot(planes[size_t(item.index)].normal, plane.normal) > 0) {
            ++front;
          } else {
            ++back;
          }
        }
        if (ruled || front == 0 || back == 0 || cuts > maxCuts) continue;
        double cost = cutCost * double(cuts) + std::fabs(double(front) - double(back));
        if (best == items.size() || cost < bestCost) {
          best = c;
          bestCost = cost;
        }
      }
      if (best < items.size()) {
        const Plane plane = planes[size_t(items[best].index)];
        const PofVector normal = normals[size_t(items[best].index)];
        std::vector<DrawItem> front, back;
        for (const DrawItem& item : items) {
          int sides = Sides(item, plane);
          if (sides == (kFront | kBack)) {
            int32_t piece = Cut(item.index, plane);
            front.push_back(item);
            back.push_back(DrawItem{false, piece});
          } else if (sides == kFront) {
            front.push_back(item);
          } else if (sides == kBack) {
            back.push_back(item);
          } else if (item.call || Dot(planes[size_t(item.index)].normal, plane.normal) > 0) {
            front.push_back(item);
          } else {
            back.push_back(item);
          }
        }
        int32_t f = Build(front, depth + 1);
        int32_t b = Build(back, depth + 1);
        DrawNode& node = nodes[size_t(self)];
        node.leaf = false;
        node.plane = plane;
        node.normal = normal;
        // The splitter's first corner, taken before its own side could cut it.
        node.point = ToFixed(plane.point);
        node.front = f;
        node.back = b;
        return self;
      }
    }
    DrawNode& node = nodes[size_t(self)];
    for (size_t i : order) node.items.push_back(items[i]);
    return self;
  }
};

}  // namespace

bool StoredPolygonPlane(const std::vector<PofVector>& points, const BuildPolygon& polygon, PofVector& normal,
                        Plane& plane) {
  Plane exact;
  if (!PolygonPlane(points, polygon.corners, exact)) return false;
  normal = ToFixedUnit(exact.normal);
  plane.normal = ToVec(normal) * (1.0 / 65536.0);
  plane.point = exact.point;
  return true;
}

std::vector<DrawNode> BuildDrawTree(std::vector<PofVector>& points, std::vector<BuildPolygon>& polygons,
                                    const std::vector<DrawCall>& calls, size_t maxCuts, double cutCost) {
  Builder builder(points, polygons, calls, maxCuts, cutCost);
  std::vector<DrawItem> items;
  for (size_t i = 0; i < polygons.size(); ++i) items.push_back(DrawItem{false, int32_t(i)});
  for (size_t i = 0; i < calls.size(); ++i) items.push_back(DrawItem{true, int32_t(i)});
  builder.Build(items, 0);
  return builder.nodes;
}
