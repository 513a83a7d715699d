// The game's angle triples (an animation state's pose of a submodel in the
// ANIM chunk: pitch, bank, heading, in the file's order) as rotations in
// the scene's output axes.
//
// An angle is a signed 16-bit fixed-point fraction of a turn: 65536 units
// are 360 degrees, 0x4000 a quarter turn. The game makes a matrix of the
// three (vm_angles_2_matrix) whose rows are the submodel's right, up and
// forward axes in its parent's frame, and draws the submodel's points at
// parent = offset + rows^T * point. In the game's own axes (x right, y
// up, z forward) that rotation is
//   R = Ry(heading) * Rx(pitch) * Rz(bank)
// with the usual right-hand-rule matrices of column vectors: bank first,
// about the forward axis; then pitch, about the right axis (positive
// tips the forward axis down); then heading, about the up axis (positive
// turns the forward axis toward +x, the right). The output axes mirror x
// (scene.h), which keeps the rotation about x and reverses those about y
// and z: R' = Ry(-heading) * Rx(pitch) * Rz(-bank).
#pragma once

#include <cstdint>

struct GameAngles {
  int16_t pitch = 0;
  int16_t bank = 0;
  int16_t heading = 0;
};

// A unit quaternion in glTF's order of components (x, y, z, w).
struct Quaternion {
  double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

// a * b: the turn b first, then a.
Quaternion Product(const Quaternion& a, const Quaternion& b);

// Radians of a game angle.
double RadiansOfGameAngle(int16_t angle);

// The submodel's rotation relative to its parent, in the output axes.
Quaternion QuaternionFromGameAngles(const GameAngles& angles);
