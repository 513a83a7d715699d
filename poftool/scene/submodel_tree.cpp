#include "poftool/scene/submodel_tree.h"

#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

#include <cmath>

namespace {

// A file vector (16.16 fixed point) in model units, rounded as the
// plug-in rounds its offsets, then in the output axes.
Vec3 OutputVector(const PofVector& v, float scale) {
  const double kModelUnitsPerFixed = 1.0 / 65536.0 * 50.0;
  return OutputPoint(static_cast<float>(v.x * kModelUnitsPerFixed), static_cast<float>(v.y * kModelUnitsPerFixed),
                     static_cast<float>(v.z * kModelUnitsPerFixed), scale);
}

// The shortest turn that takes +Z to the direction of `d`; false for no
// direction at all.
bool TurnFromFront(const PofVector& d, Quaternion& turn) {
  // Mirrored into the output axes as every point is; the length is of no
  // account.
  double x = -static_cast<double>(d.x), y = d.y, z = d.z;
  double length = std::sqrt(x * x + y * y + z * z);
  if (length == 0.0) return false;
  x /= length, y /= length, z /= length;
  // (cross(+Z, d), 1 + dot(+Z, d)), normalised; straight backwards it has
  // no axis, and a half turn about +Y (up) is the one that keeps up.
  Quaternion q;
  q.x = -y;
  q.y = x;
  q.z = 0.0;
  q.w = 1.0 + z;
  double n = std::sqrt(q.x * q.x + q.y * q.y + q.w * q.w);
  if (n < 1e-9) {
    turn = Quaternion{0.0, 1.0, 0.0, 0.0};
    return true;
  }
  turn = Quaternion{q.x / n, q.y / n, 0.0, q.w / n};
  return true;
}

// The game's names of its robots' animation states, in the order of the
// file's states; a state behind them is called "state N".
std::string AnimationStateName(size_t state) {
  // The game's robot states (AS_REST ... AS_FLINCH), in its order.
  static const char* const kNames[] = {"rest", "alert", "fire", "recoil", "flinch"};
  if (state < sizeof kNames / sizeof kNames[0]) return kNames[state];
  return "state " + std::to_string(state);
}

}  // namespace

std::string TablesLeftOut(const std::string& why) {
  return Format(_("the model file's submodels, guns and animation states are left out (%s); every group stays at the "
                  "top level, placed as the host received it"),
                why);
}

std::vector<std::string> PlaceSubmodels(Scene& scene, const PofFile& model) {
  std::vector<std::string> warnings;
  scene.submodels.clear();
  scene.guns.clear();
  scene.poses.clear();
  for (SceneNode& node : scene.nodes) node.submodel = -1;

  // The tree: parents that lead to the top, each a submodel of the table.
  const std::string problem = CheckPofFile(model);
  if (!problem.empty()) {
    warnings.push_back(TablesLeftOut(problem));
    return warnings;
  }
  const size_t count = model.submodels.size();
  scene.submodels.resize(count);
  std::vector<bool> placed(count, false);
  for (size_t i = 0; i < count; ++i) {
    SceneSubmodel& s = scene.submodels[i];
    s.parent = model.submodels[i].parent;
    s.offset = OutputVector(model.submodels[i].offset, scene.scale);
  }
  // Origins from the top down, summed as a reader composes the
  // translations of the tree: the parent's first.
  for (size_t round = 0; round < count; ++round)
    for (size_t i = 0; i < count; ++i) {
      SceneSubmodel& s = scene.submodels[i];
      if (placed[i] || (s.parent >= 0 && !placed[static_cast<size_t>(s.parent)])) continue;
      Vec3 base = s.parent >= 0 ? scene.submodels[static_cast<size_t>(s.parent)].origin : Vec3{0.0f, 0.0f, 0.0f};
      s.origin = Vec3{base.x + s.offset.x, base.y + s.offset.y, base.z + s.offset.z};
      placed[i] = true;
    }

  // Each group the host received, tied to its submodel as the plug-in's
  // interpreter tied it. The groups stand first among the nodes, in their
  // numbers' order.
  std::vector<PofGroup> groups = GroupsOfBytecode(model);
  std::vector<SceneNode*> groupNodes;
  for (SceneNode& node : scene.nodes)
    if (node.group >= 1) groupNodes.push_back(&node);
  bool same = groups.size() == groupNodes.size();
  for (size_t k = 0; same && k < groups.size(); ++k) same = groups[k].points == groupNodes[k]->points;
  if (!same) {
    // Not the file the plug-in read (it changed since), or not the walk it
    // made: nothing can be tied.
    if (!groupNodes.empty())
      warnings.push_back(
          _("the groups the host received are not those of the model file's bytecode; every group "
            "stays at the top level, placed as the host received it"));
  } else {
    for (size_t k = 0; k < groups.size(); ++k) {
      if (groups[k].submodel >= 0) {
        groupNodes[k]->submodel = groups[k].submodel;
        continue;
      }
      // TRANSLATORS: the first value is a group's name ("group 3").
      warnings.push_back(Format(_("%s begins at byte %d of the bytecode, where no submodel's code begins; it stays at "
                                  "the top level, placed as the host received it"),
                                groupNodes[k]->name, groups[k].position));
    }
  }

  for (const PofGun& gun : model.guns) {
    SceneGun g;
    g.id = gun.id;
    g.submodel = gun.submodel;
    g.point = OutputVector(gun.point, scene.scale);
    g.aimed = TurnFromFront(gun.direction, g.turn);
    scene.guns.push_back(g);
  }

  for (size_t state = 0; state < model.animation.size(); ++state) {
    ScenePose pose;
    pose.name = AnimationStateName(state);
    pose.turns.resize(count);
    // Submodel 0 is the body, which the game never turns.
    for (size_t m = 1; m < count; ++m) {
      const PofAngles& a = model.animation[state][m];
      GameAngles angles;
      angles.pitch = a.pitch;
      angles.bank = a.bank;
      angles.heading = a.heading;
      pose.turns[m] = QuaternionFromGameAngles(angles);
    }
    scene.poses.push_back(std::move(pose));
  }
  return warnings;
}

std::vector<std::string> PlaceModelFile(Scene& scene, const uint8_t* data, uint32_t size) {
  PofFile model;
  std::string error;
  if (!ReadPofFile(data, size, model, error)) return {TablesLeftOut(error)};
  return PlaceSubmodels(scene, model);
}
