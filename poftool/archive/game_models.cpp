#include "poftool/archive/game_models.h"

#include <algorithm>
#include <cstdio>

#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

namespace {

std::string Padded(const char* stem, int32_t number, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%0*d", stem, digits, static_cast<int>(number));
  return text;
}

// The name a role of its own gives; empty for a version of another model.
std::string DirectName(const ModelRole& r) {
  switch (r.kind) {
    case kRoleRobot:
      return Padded("robot", r.number, 2);
    case kRolePlayerShip:
      return "pship";
    case kRoleReactor:
      return Padded("reactor", r.number, 1);
    case kRoleMarker:
      return "marker";
    case kRoleExit:
      return "exit";
    case kRoleDestroyedExit:
      return "exit-destroyed";
    case kRoleWeapon:
      return Padded("weapon", r.number, 2);
    case kRoleWeaponInner:
      return Padded("weapon", r.number, 2) + "-inner";
    case kRoleClutter:
      return Padded("clutter", r.number, 1);
    case kRoleDying:
    case kRoleDead:
    case kRoleSimpler:
      break;
  }
  return "";
}

const char* VersionSuffix(ModelRoleKind kind) {
  return kind == kRoleDying ? "-dying" : kind == kRoleDead ? "-dead" : "-simpler";
}

bool RoleBefore(const ModelRole& a, const ModelRole& b) {
  return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
}

}  // namespace

std::string ModelRoleText(const ModelRole& r) {
  const std::string n = std::to_string(r.number);
  switch (r.kind) {
    case kRoleRobot:
      return "robot type " + n;
    case kRolePlayerShip:
      return "player ship";
    case kRoleReactor:
      return "reactor " + n;
    case kRoleMarker:
      return "marker";
    case kRoleExit:
      return "exit";
    case kRoleDestroyedExit:
      return "destroyed exit";
    case kRoleWeapon:
      return "weapon " + n;
    case kRoleWeaponInner:
      return "inner model of weapon " + n;
    case kRoleClutter:
      return "clutter " + n;
    case kRoleDying:
      return "dying version of model " + n;
    case kRoleDead:
      return "dead version of model " + n;
    case kRoleSimpler:
      return "simpler version of model " + n;
  }
  return "";
}

std::vector<GameModel> DescribeGameModels(const GameData& data) {
  const int32_t count = static_cast<int32_t>(data.models.size());
  std::vector<std::vector<ModelRole>> roles(data.models.size());
  auto add = [&](int32_t model, ModelRoleKind kind, int32_t number) {
    if (model >= 0 && model < count && data.models[static_cast<size_t>(model)].present)
      roles[static_cast<size_t>(model)].push_back({kind, number});
  };
  for (size_t i = 0; i < data.robots.size(); ++i)
    if (data.robots[i].present) add(data.robots[i].model, kRoleRobot, static_cast<int32_t>(i));
  if (data.playerShip.present) add(data.playerShip.model, kRolePlayerShip, 0);
  for (size_t i = 0; i < data.reactors.size(); ++i)
    if (data.reactors[i].present) add(data.reactors[i].model, kRoleReactor, static_cast<int32_t>(i));
  add(data.markerModel, kRoleMarker, 0);
  add(data.exitModel, kRoleExit, 0);
  add(data.destroyedExitModel, kRoleDestroyedExit, 0);
  for (size_t i = 0; i < data.weapons.size(); ++i) {
    const WeaponType& w = data.weapons[i];
    if (!w.present || w.renderType != kWeaponRenderModel) continue;
    add(w.model, kRoleWeapon, static_cast<int32_t>(i));
    add(w.innerModel, kRoleWeaponInner, static_cast<int32_t>(i));
  }
  for (size_t i = 0; i < data.clutterModels.size(); ++i)
    add(data.clutterModels[i], kRoleClutter, static_cast<int32_t>(i));
  for (int32_t m = 0; m < count; ++m) {
    const PolygonModel& p = data.models[static_cast<size_t>(m)];
    if (!p.present) continue;
    add(p.dyingModel, kRoleDying, m);
    add(p.deadModel, kRoleDead, m);
    add(static_cast<int32_t>(p.simplerModel) - 1, kRoleSimpler, m);
  }
  for (std::vector<ModelRole>& r : roles) std::sort(r.begin(), r.end(), RoleBefore);

  // Names of their own first; then each version after the model its first
  // role names, as far as the chain reaches a named model. The walk keeps
  // its own stack: chains of versions may be as long as the tables.
  enum { kUnseen, kOnPath, kDone };
  std::vector<std::string> names(data.models.size());
  std::vector<int> state(data.models.size(), kUnseen);
  for (size_t m = 0; m < roles.size(); ++m)
    if (!roles[m].empty() && !DirectName(roles[m].front()).empty()) {
      names[m] = DirectName(roles[m].front());
      state[m] = kDone;
    }
  std::vector<std::pair<size_t, size_t>> path;  // model, the role being tried
  for (size_t start = 0; start < roles.size(); ++start) {
    if (state[start] != kUnseen) continue;
    path.push_back({start, 0});
    state[start] = kOnPath;
    while (!path.empty()) {
      const size_t m = path.back().first;
      size_t& k = path.back().second;
      if (k >= roles[m].size()) {
        state[m] = kDone;
        path.pop_back();
        continue;
      }
      const ModelRole& r = roles[m][k];
      const size_t parent = static_cast<size_t>(r.number);
      if (state[parent] == kOnPath) {
        ++k;  // a chain back to itself names nothing
      } else if (state[parent] == kDone) {
        if (names[parent].empty()) {
          ++k;
        } else {
          names[m] = names[parent] + VersionSuffix(r.kind);
          state[m] = kDone;
          path.pop_back();
        }
      } else {
        state[parent] = kOnPath;
        path.push_back({parent, 0});
      }
    }
  }
  std::vector<GameModel> out;
  for (int32_t m = 0; m < count; ++m) {
    if (!data.models[static_cast<size_t>(m)].present) continue;
    GameModel g;
    g.number = m;
    g.roles = roles[static_cast<size_t>(m)];
    g.name = names[static_cast<size_t>(m)].empty() ? Padded("model", m, 3) : names[static_cast<size_t>(m)];
    out.push_back(g);
  }
  // The rules give every model a name of its own; should two ever meet,
  // the later one goes by its number, so that no file replaces another.
  for (size_t i = 0; i < out.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (out[j].name == out[i].name) {
        out[i].name = Padded("model", out[i].number, 3);
        break;
      }
  return out;
}

std::vector<ModelTexture> ModelTextures(const GameData& data, int32_t model, const PigFile* pig,
                                        TextureNameRule rule) {
  std::vector<ModelTexture> out;
  if (model < 0 || static_cast<size_t>(model) >= data.models.size() || !data.models[static_cast<size_t>(model)].present)
    return out;
  const PolygonModel& m = data.models[static_cast<size_t>(model)];
  for (uint32_t i = 0; i < m.textureCount; ++i) {
    ModelTexture t;
    t.pointer = static_cast<int32_t>(m.firstTexture + i);
    if (static_cast<size_t>(t.pointer) < data.objectBitmapPointers.size())
      t.objectBitmap = data.objectBitmapPointers[static_cast<size_t>(t.pointer)];
    if (t.objectBitmap >= 0 && static_cast<size_t>(t.objectBitmap) < data.objectBitmaps.size())
      t.bitmapNumber = data.objectBitmaps[static_cast<size_t>(t.objectBitmap)];
    else
      t.objectBitmap = -1;
    if (pig && t.bitmapNumber >= 1 && static_cast<size_t>(t.bitmapNumber) <= pig->bitmaps.size()) {
      const PigBitmap& b = pig->bitmaps[static_cast<size_t>(t.bitmapNumber) - 1];
      // An empty name is nothing to search for, and a PIG that names a
      // bitmap so is damaged: the texture goes by its number instead.
      if (b.name.empty() || (rule && !rule(b.name.c_str()))) {
        t.nameRefused = true;
        t.refusedName = b.name;
      } else {
        t.bitmap = &b;
        t.name = b.name;
        t.animated = b.animated;
        t.frame = b.frame;
      }
    }
    out.push_back(t);
  }
  return out;
}

bool RobotAnimationPose(const GameData& data, int32_t robot, RobotPose& pose, std::string& error) {
  pose = RobotPose();
  if (robot < 0 || static_cast<size_t>(robot) >= data.robots.size() ||
      !data.robots[static_cast<size_t>(robot)].present) {
    error = Format(_("there is no robot type %d"), robot);
    return false;
  }
  const RobotType& r = data.robots[static_cast<size_t>(robot)];
  const int32_t lists = std::min<int32_t>(r.gunCount, static_cast<int32_t>(kMaxRobotGuns)) + 1;
  for (int32_t g = 0; g < lists; ++g)
    for (uint32_t s = 0; s < kAnimationStates; ++s) {
      const JointList& list = r.animationStates[g][s];
      const int64_t end = static_cast<int64_t>(list.offset) + list.count;
      if (list.count < 0 || list.offset < 0 || end > static_cast<int64_t>(data.joints.size())) {
        error = Format(_("robot type %d's joints %d to %d lie outside its %u joints"), robot, list.offset, end - 1,
                       data.joints.size());
        return false;
      }
      for (int64_t j = list.offset; j < end; ++j) {
        const RobotJoint& joint = data.joints[static_cast<size_t>(j)];
        if (!joint.present || joint.submodel < 0 || joint.submodel >= static_cast<int32_t>(kMaxSubmodels)) {
          error = joint.present ? Format(_("robot type %d's joint %d turns submodel %d (a model has 10)"), robot, j,
                                         joint.submodel)
                                : Format(_("robot type %d's joint %d is not in the data"), robot, j);
          return false;
        }
        pose.angles[s][joint.submodel] = joint.angles;
        pose.named[s][joint.submodel] = true;
      }
    }
  return true;
}

void SwapMacintoshPaletteIndices(std::vector<uint8_t>& pixels) {
  for (uint8_t& p : pixels)
    if (p == 0 || p == 255) p = static_cast<uint8_t>(255 - p);
}
