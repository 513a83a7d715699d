#include "poftool/archive/game_model_file.h"

namespace {

const int32_t kFixOne = 0x10000;
const PofVector kForward = {0, 0, kFixOne};

PofVector Vector(const FixVector& v) { return {v.x, v.y, v.z}; }

PofGun Gun(size_t id, int16_t submodel, const FixVector& point, const PofVector& direction) {
  PofGun g;
  g.id = static_cast<int16_t>(id);
  g.submodel = submodel;
  g.point = Vector(point);
  g.direction = direction;
  return g;
}

// The first role that holds guns; null for a model of none.
const ModelRole* GunRole(const GameModel& model) {
  for (const ModelRole& r : model.roles)
    if (r.kind == kRoleRobot || r.kind == kRolePlayerShip || r.kind == kRoleReactor) return &r;
  return nullptr;
}

bool AddRobot(const GameData& data, int32_t robot, GameModelFile& out, std::string& error) {
  PofFile& file = out.file;
  const RobotType& r = data.robots[static_cast<size_t>(robot)];
  for (int32_t g = 0; g < r.gunCount && g < static_cast<int32_t>(kMaxRobotGuns); ++g) {
    int16_t submodel = r.gunSubmodels[g];
    if (static_cast<size_t>(submodel) >= file.submodels.size()) {
      out.warnings.push_back("gun " + std::to_string(g) + " of robot type " + std::to_string(robot) +
                             " sits on submodel " + std::to_string(submodel) + ", which the model lacks (it has " +
                             std::to_string(file.submodels.size()) + "): the file puts it on submodel 0");
      submodel = 0;
    }
    file.guns.push_back(Gun(static_cast<size_t>(g), submodel, r.gunPoints[g], kForward));
  }
  RobotPose pose;
  if (!RobotAnimationPose(data, robot, pose, error)) return false;
  file.hasAnimation = true;
  file.animation.assign(kAnimationStates, std::vector<PofAngles>(file.submodels.size()));
  for (uint32_t s = 0; s < kAnimationStates; ++s)
    for (size_t m = 0; m < file.submodels.size(); ++m) {
      const AngleVector& a = pose.angles[s][m];
      file.animation[s][m] = {a.pitch, a.bank, a.heading};
    }
  return true;
}

}  // namespace

std::string GameTextureName(const ModelTexture& texture, uint32_t number) {
  if (texture.bitmap == nullptr)
    return texture.bitmapNumber >= 0 ? "BITMAP" + std::to_string(texture.bitmapNumber)
                                     : "TEXTURE" + std::to_string(number);
  std::string name = texture.name;
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

bool MakeGameModelFile(const GameData& data, const GameModel& model, const PigFile* pig, GameModelFile& out,
                       std::string& error, TextureNameRule rule) {
  out = GameModelFile();
  error.clear();
  if (model.number < 0 || static_cast<size_t>(model.number) >= data.models.size() ||
      !data.models[static_cast<size_t>(model.number)].present) {
    error = "there is no model " + std::to_string(model.number);
    return false;
  }
  const PolygonModel& m = data.models[static_cast<size_t>(model.number)];
  PofFile& file = out.file;
  file.version = kGameModelFileVersion;
  file.radius = m.radius;
  file.min = Vector(m.mins);
  file.max = Vector(m.maxs);
  // The readers keep submodel counts within 1 to 10; a count outside would
  // be data no reader gave.
  const size_t submodels = m.submodelCount < 0 ? 0 : static_cast<size_t>(m.submodelCount);
  for (size_t s = 0; s < submodels && s < kMaxSubmodels; ++s) {
    PofSubmodel sub;
    sub.parent = m.submodelParents[s] == 255 ? static_cast<int16_t>(-1) : static_cast<int16_t>(m.submodelParents[s]);
    sub.normal = Vector(m.submodelNormals[s]);
    sub.point = Vector(m.submodelPoints[s]);
    sub.offset = Vector(m.submodelOffsets[s]);
    sub.radius = m.submodelRadii[s];
    sub.codeOffset = m.submodelPointers[s];
    file.submodels.push_back(sub);
  }
  out.textures = ModelTextures(data, model.number, pig, rule);
  for (uint32_t i = 0; i < out.textures.size(); ++i) {
    file.textures.push_back(GameTextureName(out.textures[i], i));
    if (out.textures[i].bitmap == nullptr) out.unmapped.push_back(i);
  }
  file.bytecode = m.bytecode;

  if (const ModelRole* role = GunRole(model)) {
    file.hasGuns = true;
    if (role->kind == kRoleRobot) {
      if (!AddRobot(data, role->number, out, error)) return false;
    } else if (role->kind == kRolePlayerShip) {
      for (uint32_t g = 0; g < kPlayerShipGuns; ++g)
        file.guns.push_back(Gun(g, 0, data.playerShip.gunPoints[g], kForward));
    } else {
      const Reactor& r = data.reactors[static_cast<size_t>(role->number)];
      for (int32_t g = 0; g < r.gunCount && g < static_cast<int32_t>(kMaxReactorGuns); ++g)
        file.guns.push_back(Gun(static_cast<size_t>(g), 0, r.gunPoints[g], Vector(r.gunDirections[g])));
    }
  }
  const std::string problem = CheckPofFile(file);
  if (!problem.empty()) {
    error = "its model file would break a rule: " + problem;
    return false;
  }
  return true;
}
