// A picture of the scene, drawn by a small software rasteriser: a camera
// that looks at the model's centre from a yaw and a pitch with the model
// fitted to the frame, back faces culled, near-plane clipping, a z-buffer,
// perspective-correct texturing from the host's pixels (nearest texel,
// the texture repeated beyond 0..1 at every lookup, so that a face whose
// corners lie in different texture cells shows the texture repeated),
// with nothing drawn where a texel is transparent, flat colours and one
// directional light. The background is transparent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "poftool/scene/scene.h"

// Three-quarters from the front and a little from above: a ship shows its
// nose and its left side (the side toward +X in the scene's axes).
const float kDefaultYawDegrees = 35.0f;
const float kDefaultPitchDegrees = 25.0f;
const int32_t kDefaultPictureSize = 256;
const int32_t kMinPictureSize = 16;
const int32_t kMaxPictureSize = 4096;

struct ViewAngles {
  // Yaw turns the camera about the vertical axis from the front (0) toward
  // the model's left for positive degrees; pitch raises it above the model
  // (at most 90).
  float yawDegrees = kDefaultYawDegrees;
  float pitchDegrees = kDefaultPitchDegrees;
};

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;  // rows top-down
};

// A square picture `size` pixels wide (kMinPictureSize to kMaxPictureSize).
// False, with `error`, for a size outside them or when memory runs short.
bool RenderScene(const Scene& scene, int32_t size, const ViewAngles& view, Picture& out, std::string& error);
