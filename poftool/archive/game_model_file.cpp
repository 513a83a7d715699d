#include "poftool/archive/game_model_file.h"

#include <cstdio>

#include "dll/pof/bytecode_walk.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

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
      out.warnings.push_back(Format(_("gun %d of robot type %d sits on submodel %d, which the model lacks (it has %u): "
                                      "the file puts it on submodel 0"),
                                    g, robot, submodel, file.submodels.size()));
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

std::string Rgb15Text(uint16_t rgb15) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(rgb15));
  return Format(_("%s (red %d, green %d, blue %d of 31)"), hex, (rgb15 >> 10) & 31, (rgb15 >> 5) & 31, rgb15 & 31);
}

// Every flat polygon the walk meets (the plug-in's walk, which every model
// file of the game's satisfies) gets the 15-bit colour of its palette
// index; without a table they are only counted.
void ConvertFlatColours(const FlatColourTable* table, bool macintosh, GameModelFile& out) {
  std::vector<uint8_t>& code = out.file.bytecode;
  ByteReader stream(code.data(), static_cast<uint32_t>(code.size()));
  PofInstruction instruction;
  std::vector<uint32_t> unreached(256, 0), beyond;
  while (NextInstruction(stream, instruction)) {
    if (instruction.opcode != kOpFlatPolygon) continue;
    ByteReader body = instruction.body;
    uint16_t index = 0;
    if (!body.Skip(kPofPolygonUnreadBytes) || !body.ReadUInt16(index)) continue;  // a whole polygon holds both
    if (!table) {
      ++out.flatPaletteIndices;
      continue;
    }
    if (index > 255) {
      beyond.push_back(instruction.position);
      continue;
    }
    const uint8_t entry = macintosh && (index == 0 || index == 255) ? static_cast<uint8_t>(255 - index)
                                                                     : static_cast<uint8_t>(index);
    const size_t at = static_cast<size_t>(body.data - code.data()) + kPofPolygonUnreadBytes;
    code[at] = static_cast<uint8_t>(table->rgb15[entry] & 0xFF);
    code[at + 1] = static_cast<uint8_t>(table->rgb15[entry] >> 8);
    if (!table->reached[entry]) ++unreached[entry];
  }
  for (uint32_t e = 0; e < 256; ++e)
    if (unreached[e] > 0)
      out.warnings.push_back(Format(TranslatePlural("%u flat polygon(s) of palette entry %u, which no 15-bit colour of "
                                                    "a model file gives (the game matches every colour to another "
                                                    "entry): the file holds the nearest, %s, which the game draws as "
                                                    "entry %u",
                                                    "%u flat polygon(s) of palette entry %u, which no 15-bit colour of "
                                                    "a model file gives (the game matches every colour to another "
                                                    "entry): the file holds the nearest, %s, which the game draws as "
                                                    "entry %u",
                                                    unreached[e]),
                                    unreached[e], e, Rgb15Text(table->rgb15[e]), table->drawnAs[e]));
  for (uint32_t position : beyond)
    out.warnings.push_back(Format(
        _("the flat polygon at byte %u of the bytecode holds a colour beyond the palette's 256 entries: left as it is"),
        position));
}

}  // namespace

bool FlatColoursArePaletteIndices(GameDataLayout layout) {
  return layout == kGameDataDescent1Pig || layout == kGameDataDescent1MacPig;
}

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
                       std::string& error, TextureNameRule rule, const FlatColourTable* flatColours) {
  out = GameModelFile();
  error.clear();
  if (model.number < 0 || static_cast<size_t>(model.number) >= data.models.size() ||
      !data.models[static_cast<size_t>(model.number)].present) {
    error = Format(_("there is no model %d"), model.number);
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
  if (FlatColoursArePaletteIndices(data.layout))
    ConvertFlatColours(flatColours, data.layout == kGameDataDescent1MacPig, out);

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
    error = Format(_("its model file would break a rule: %s"), problem);
    return false;
  }
  return true;
}
