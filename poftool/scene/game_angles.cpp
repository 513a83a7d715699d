#include "poftool/scene/game_angles.h"

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

// The rotation by `radians` about one axis (0 x, 1 y, 2 z).
Quaternion AboutAxis(int axis, double radians) {
  Quaternion q;
  double s = std::sin(radians / 2.0);
  q.w = std::cos(radians / 2.0);
  (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = s;
  return q;
}

}  // namespace

Quaternion Product(const Quaternion& a, const Quaternion& b) {
  Quaternion q;
  q.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
  q.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
  q.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
  q.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
  return q;
}

// The game takes its sines and cosines from a table of 256 steps a turn,
// interpolated; the exact values differ from them by less than 1/16384.
double RadiansOfGameAngle(int16_t angle) { return static_cast<double>(angle) * 2.0 * kPi / 65536.0; }

Quaternion QuaternionFromGameAngles(const GameAngles& angles) {
  Quaternion heading = AboutAxis(1, -RadiansOfGameAngle(angles.heading));
  Quaternion pitch = AboutAxis(0, RadiansOfGameAngle(angles.pitch));
  Quaternion bank = AboutAxis(2, -RadiansOfGameAngle(angles.bank));
  Quaternion q = Product(heading, Product(pitch, bank));
  // Of the two quaternions of a rotation, the one whose w is not negative.
  if (q.w < 0.0) {
    q.x = -q.x;
    q.y = -q.y;
    q.z = -q.z;
    q.w = -q.w;
  }
  return q;
}
