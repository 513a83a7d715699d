#include "poftool/render/rasteriser.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "dll/common/checked_size.h"

namespace {

const float kPi = 3.14159265358979f;
const float kFieldOfViewDegrees = 30.0f;
// Part of the frame left free on each side around the model.
const float kMargin = 0.06f;
// Light that reaches a face whatever its direction, and the share of the
// directional light on top.
const float kAmbient = 0.35f;
const float kDiffuse = 0.65f;

Vec3 Sub(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Add(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Scale(Vec3 a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 Normalised(Vec3 a) {
  float length = std::sqrt(Dot(a, a));
  return length > 0.0f ? Scale(a, 1.0f / length) : Vec3{0.0f, 0.0f, 0.0f};
}

struct Camera {
  Vec3 eye;
  Vec3 right, up, forward;  // orthonormal; forward looks at the model
  float near;               // the clipping plane's distance in front of the eye
  Vec3 light;               // toward the light
  // Screen position of a point in camera space: centre + (x / z, y / z) * scale.
  float scale = 1.0f;
  float centreX = 0.0f, centreY = 0.0f;  // of the projected model, before scaling
  float half = 0.0f;                     // half the picture's side, in pixels
};

Vec3 ToCamera(const Camera& camera, Vec3 p) {
  Vec3 d = Sub(p, camera.eye);
  return Vec3{Dot(d, camera.right), Dot(d, camera.up), Dot(d, camera.forward)};
}

// A corner on its way to the screen: camera-space position and texture
// position, then pixel position and 1 / depth.
struct ClipCorner {
  Vec3 c;
  float u, v;
  float sx, sy, w;
};

ClipCorner Between(const ClipCorner& a, const ClipCorner& b, float t) {
  ClipCorner out;
  out.c = Add(a.c, Scale(Sub(b.c, a.c), t));
  out.u = a.u + (b.u - a.u) * t;
  out.v = a.v + (b.v - a.v) * t;
  out.sx = out.sy = out.w = 0.0f;
  return out;
}

// The triangle's part in front of the near plane: up to four corners.
int ClipNear(const ClipCorner in[3], float near, ClipCorner out[4]) {
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    const ClipCorner& a = in[i];
    const ClipCorner& b = in[(i + 1) % 3];
    bool aIn = a.c.z >= near, bIn = b.c.z >= near;
    if (aIn) out[n++] = a;
    if (aIn != bIn) out[n++] = Between(a, b, (near - a.c.z) / (b.c.z - a.c.z));
  }
  return n;
}

struct Target {
  int32_t side = 0;
  std::vector<uint8_t> rgba;
  std::vector<float> depth;  // 1 / camera depth; 0 where nothing was drawn
};

struct Surface {
  const SceneImage* image = nullptr;  // null: a flat colour
  float red = 1.0f, green = 1.0f, blue = 1.0f;
  float light = 1.0f;
};

int32_t Wrap(int32_t i, int32_t n) {
  int32_t r = i % n;
  return r < 0 ? r + n : r;
}

// The texel at (u, v), or -1 for a flat surface. Coordinates beyond the
// image repeat it; 1.0 is the far edge, which belongs to the next
// repetition.
int64_t TexelAt(const Surface& surface, float u, float v) {
  if (!surface.image) return -1;
  const SceneImage& image = *surface.image;
  int32_t x = Wrap(static_cast<int32_t>(std::floor(u * static_cast<float>(image.width))), image.width);
  int32_t y = Wrap(static_cast<int32_t>(std::floor(v * static_cast<float>(image.height))), image.height);
  return static_cast<int64_t>(y) * image.width + x;
}

// A texel where the game draws nothing (nor hides what lies behind it).
bool Transparent(const Surface& surface, int64_t texel) {
  return texel >= 0 && !surface.image->alpha.empty() && surface.image->alpha[static_cast<size_t>(texel)] == 0;
}

void Sample(const Surface& surface, int64_t texel, uint8_t* pixel) {
  float r = surface.red, g = surface.green, b = surface.blue;
  if (texel >= 0) {
    const uint8_t* rgb = &surface.image->rgb[static_cast<size_t>(texel) * 3];
    r = rgb[0] / 255.0f;
    g = rgb[1] / 255.0f;
    b = rgb[2] / 255.0f;
  }
  pixel[0] = static_cast<uint8_t>(std::min(255.0f, r * surface.light * 255.0f + 0.5f));
  pixel[1] = static_cast<uint8_t>(std::min(255.0f, g * surface.light * 255.0f + 0.5f));
  pixel[2] = static_cast<uint8_t>(std::min(255.0f, b * surface.light * 255.0f + 0.5f));
  pixel[3] = 255;
}

float Edge(const ClipCorner& a, const ClipCorner& b, float x, float y) {
  return (b.sx - a.sx) * (y - a.sy) - (b.sy - a.sy) * (x - a.sx);
}

// Edge functions over the triangle's bounding box, sampled at pixel centres.
void FillTriangle(Target& target, const ClipCorner& a, const ClipCorner& b, const ClipCorner& c, const Surface& surface) {
  float area = Edge(a, b, c.sx, c.sy);
  if (!(std::fabs(area) > 1e-12f)) return;
  float side = static_cast<float>(target.side);
  float minX = std::max(0.0f, std::floor(std::min({a.sx, b.sx, c.sx})));
  float maxX = std::min(side - 1.0f, std::ceil(std::max({a.sx, b.sx, c.sx})));
  float minY = std::max(0.0f, std::floor(std::min({a.sy, b.sy, c.sy})));
  float maxY = std::min(side - 1.0f, std::ceil(std::max({a.sy, b.sy, c.sy})));
  if (!(minX <= maxX && minY <= maxY)) return;
  for (int32_t y = static_cast<int32_t>(minY); y <= static_cast<int32_t>(maxY); ++y) {
    float py = static_cast<float>(y) + 0.5f;
    for (int32_t x = static_cast<int32_t>(minX); x <= static_cast<int32_t>(maxX); ++x) {
      float px = static_cast<float>(x) + 0.5f;
      float la = Edge(b, c, px, py) / area;
      float lb = Edge(c, a, px, py) / area;
      float lc = Edge(a, b, px, py) / area;
      if (la < 0.0f || lb < 0.0f || lc < 0.0f) continue;
      float w = la * a.w + lb * b.w + lc * c.w;
      size_t i = static_cast<size_t>(y) * static_cast<size_t>(target.side) + static_cast<size_t>(x);
      if (!(w > target.depth[i])) continue;
      float u = (la * a.u * a.w + lb * b.u * b.w + lc * c.u * c.w) / w;
      float v = (la * a.v * a.w + lb * b.v * b.w + lc * c.v * c.w) / w;
      int64_t texel = TexelAt(surface, u, v);
      if (Transparent(surface, texel)) continue;
      target.depth[i] = w;
      Sample(surface, texel, &target.rgba[i * 4]);
    }
  }
}

// Looks at the centre of the points that faces use from the view's angles,
// far enough that the model's bounding sphere is wholly in front, and
// scales the projection so that the model fills the frame less a margin.
Camera PlaceCamera(const Scene& scene, const ViewAngles& view, int32_t side) {
  Vec3 low = {0.0f, 0.0f, 0.0f}, high = {0.0f, 0.0f, 0.0f};
  bool any = false;
  for (const SceneNode& node : scene.nodes)
    for (const ScenePrimitive& primitive : node.primitives)
      for (const SceneTriangle& t : primitive.triangles)
        for (const SceneCorner& corner : t.corners) {
          Vec3 p = scene.points[static_cast<size_t>(corner.point)];
          if (!any) low = high = p;
          any = true;
          low = Vec3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
          high = Vec3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
  Vec3 centre = Scale(Add(low, high), 0.5f);
  float radius = std::sqrt(Dot(Sub(high, centre), Sub(high, centre)));
  if (!(radius > 0.0f)) radius = 1.0f;

  float yaw = view.yawDegrees * kPi / 180.0f;
  float pitch = std::max(-90.0f, std::min(90.0f, view.pitchDegrees)) * kPi / 180.0f;
  Vec3 towardEye = {std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
  float distance = radius / std::sin(kFieldOfViewDegrees * kPi / 360.0f);
  Camera camera;
  camera.eye = Add(centre, Scale(towardEye, distance));
  camera.forward = Scale(towardEye, -1.0f);
  // Right follows the yaw alone, so that a view from straight above or
  // below still has one.
  camera.right = Vec3{std::cos(yaw), 0.0f, -std::sin(yaw)};
  camera.up = Normalised(Cross(camera.right, camera.forward));
  camera.near = (distance - radius) * 0.5f;
  // From above the viewer's left shoulder.
  camera.light = Normalised(Add(Add(Scale(camera.right, -0.45f), Scale(camera.up, 0.6f)), Scale(camera.forward, -0.65f)));

  float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
  any = false;
  for (const SceneNode& node : scene.nodes)
    for (const ScenePrimitive& primitive : node.primitives)
      for (const SceneTriangle& t : primitive.triangles)
        for (const SceneCorner& corner : t.corners) {
          Vec3 c = ToCamera(camera, scene.points[static_cast<size_t>(corner.point)]);
          if (!(c.z >= camera.near)) continue;
          float x = c.x / c.z, y = c.y / c.z;
          if (!any) {
            minX = maxX = x;
            minY = maxY = y;
          }
          any = true;
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
  float extent = std::max(maxX - minX, maxY - minY);
  camera.half = static_cast<float>(side) * 0.5f;
  camera.scale = extent > 0.0f ? static_cast<float>(side) * (1.0f - 2.0f * kMargin) / extent : 1.0f;
  camera.centreX = (minX + maxX) * 0.5f;
  camera.centreY = (minY + maxY) * 0.5f;
  return camera;
}

void Project(const Camera& camera, ClipCorner& corner) {
  corner.w = 1.0f / corner.c.z;
  corner.sx = camera.half + (corner.c.x * corner.w - camera.centreX) * camera.scale;
  corner.sy = camera.half - (corner.c.y * corner.w - camera.centreY) * camera.scale;
}

void DrawScene(const Scene& scene, const Camera& camera, Target& target) {
  for (const SceneNode& node : scene.nodes)
    for (const ScenePrimitive& primitive : node.primitives) {
      const SceneMaterial& material = scene.materials[static_cast<size_t>(primitive.material)];
      Surface surface;
      if (material.image >= 0) {
        const SceneImage& image = scene.images[static_cast<size_t>(material.image)];
        const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
        if (image.width > 0 && image.height > 0 && image.rgb.size() == pixels * 3 &&
            (image.alpha.empty() || image.alpha.size() == pixels))
          surface.image = &image;
      } else {
        surface.red = material.red / 255.0f;
        surface.green = material.green / 255.0f;
        surface.blue = material.blue / 255.0f;
      }
      for (const SceneTriangle& t : primitive.triangles) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) p[k] = scene.points[static_cast<size_t>(t.corners[k].point)];
        // Counter-clockwise seen from the front: the normal points to the front.
        Vec3 normal = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
        if (!(Dot(normal, Sub(camera.eye, p[0])) > 0.0f)) continue;
        surface.light = kAmbient + kDiffuse * std::max(0.0f, Dot(Normalised(normal), camera.light));
        ClipCorner in[3];
        for (int k = 0; k < 3; ++k) {
          in[k].c = ToCamera(camera, p[k]);
          in[k].u = t.corners[k].u;
          in[k].v = t.corners[k].v;
        }
        ClipCorner clipped[4];
        int n = ClipNear(in, camera.near, clipped);
        for (int k = 0; k < n; ++k) Project(camera, clipped[k]);
        for (int k = 2; k < n; ++k) FillTriangle(target, clipped[0], clipped[k - 1], clipped[k], surface);
      }
    }
}

// Each output pixel is the mean of its samples, colours weighed by how
// much of the pixel they cover.
void Downsample(const Target& target, int32_t factor, Picture& out) {
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int32_t sy = 0; sy < factor; ++sy)
        for (int32_t sx = 0; sx < factor; ++sx) {
          size_t i = (static_cast<size_t>(y * factor + sy) * static_cast<size_t>(target.side) +
                      static_cast<size_t>(x * factor + sx)) * 4;
          uint32_t alpha = target.rgba[i + 3];
          for (int c = 0; c < 3; ++c) sum[c] += target.rgba[i + static_cast<size_t>(c)] * alpha;
          sum[3] += alpha;
        }
      uint8_t* pixel = &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 4];
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(sum[3] ? (sum[c] + sum[3] / 2) / sum[3] : 0);
      uint32_t samples = static_cast<uint32_t>(factor * factor);
      pixel[3] = static_cast<uint8_t>((sum[3] + samples / 2) / samples);
    }
}

}  // namespace

bool RenderScene(const Scene& scene, int32_t size, const ViewAngles& view, Picture& out, std::string& error) {
  if (size < kMinPictureSize || size > kMaxPictureSize) {
    error = "a picture size of " + std::to_string(size) + " pixels is outside " + std::to_string(kMinPictureSize) +
            " to " + std::to_string(kMaxPictureSize);
    return false;
  }
  // Four samples a pixel smooth the edges; the largest pictures take one,
  // which keeps the buffers of a 32-bit process small.
  const int32_t factor = size <= 1024 ? 2 : 1;
  Target target;
  target.side = size * factor;
  size_t pixels = 0, outBytes = 0;
  if (!CheckedMulAdd(static_cast<uint64_t>(target.side), static_cast<uint64_t>(target.side), 0, 0x10000000u, pixels) ||
      !CheckedMulAdd(static_cast<uint64_t>(size) * static_cast<uint64_t>(size), 4, 0, 0x10000000u, outBytes)) {
    error = "the picture is too large";
    return false;
  }
  try {
    target.rgba.assign(pixels * 4, 0);
    target.depth.assign(pixels, 0.0f);
    out.width = out.height = size;
    out.rgba.assign(outBytes, 0);
  } catch (const std::bad_alloc&) {
    error = "out of memory for a picture of " + std::to_string(size) + " pixels";
    return false;
  }
  if (SceneTriangleCount(scene) > 0) DrawScene(scene, PlaceCamera(scene, view, target.side), target);
  Downsample(target, factor, out);
  return true;
}
