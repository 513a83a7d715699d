// What the models of game data (poftool/archive/game_data.h) are: who uses each,
// the stable name it goes by, the PIG bitmaps its texture numbers map to,
// and the joint angles a robot type poses it with.
//
// Names. The data holds no file names, so every model is named after what
// it is, from its roles, always the same for the same data:
//   robotNN          the model of robot type NN (two digits or more, the
//                    game's 0-based number; robot07: robot type 7)
//   pship            the player ship
//   reactorN         reactor N (Descent 2: its number in the reactor table;
//                    Descent 1: the N-th reactor of the object types)
//   marker           the marker
//   exit, exit-destroyed   the exit model and its destroyed version
//   weaponNN, weaponNN-inner   weapon type NN's model and its inner model
//   clutterN         the N-th clutter of Descent 1's object types
//   X-dying, X-dead, X-simpler   the dying, dead or lower-detail version of
//                    the model named X (pship-dying, robot07-simpler ...)
//   modelNNN         any other model, by its number (three digits or more)
// A model with several roles is named after the first of them in the order
// above (of two robot types, the lower number); a role of its own (robot,
// ship ...) goes before a version of another model (dying, dead, simpler).
// A model that is only a version of itself, or of a chain that leads back
// to it, is modelNNN. Every listing keeps the model number beside the name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "poftool/archive/game_data.h"
#include "poftool/archive/pig.h"

// In the order that decides the name.
enum ModelRoleKind {
  kRoleRobot,
  kRolePlayerShip,
  kRoleReactor,
  kRoleMarker,
  kRoleExit,
  kRoleDestroyedExit,
  kRoleWeapon,
  kRoleWeaponInner,
  kRoleClutter,
  kRoleDying,
  kRoleDead,
  kRoleSimpler,
};

struct ModelRole {
  ModelRoleKind kind;
  // The robot type, reactor, weapon or clutter number; for dying, dead
  // and simpler the number of the model this one is a version of; 0 else.
  int32_t number;
};

// "robot type 7", "player ship", "dying version of model 23" ...
std::string ModelRoleText(const ModelRole& role);

struct GameModel {
  int32_t number = 0;            // in GameData::models
  std::string name;              // without ".pof"
  std::vector<ModelRole> roles;  // in the order above; empty for a model nothing uses
};

// Every present model of `data`, by number, with its roles and name.
// References to models the data does not hold are left out.
std::vector<GameModel> DescribeGameModels(const GameData& data);

// One texture of a model: texture i is object bitmap pointer
// [first texture + i], which names an object bitmap, whose bitmap number k
// is the PIG's bitmap k - 1 (0 is the game's bogus bitmap).
struct ModelTexture {
  int32_t pointer = -1;               // first texture + i
  int32_t objectBitmap = -1;          // -1: the pointer lies outside its table or is not filled
  int32_t bitmapNumber = -1;          // -1 likewise for the object bitmap
  const PigBitmap* bitmap = nullptr;  // null when the PIG has no bitmap of that number, or none of a usable name
  // The bitmap's name as the PIG names it (for a frame of an animation the
  // animation's name: the plug-in finds all its frames by it); empty when
  // there is no bitmap.
  std::string name;
  bool animated = false;  // the bitmap is frame `frame` of an animation
  uint8_t frame = 0;
  // The PIG holds the bitmap, but under a name no texture can go by (empty,
  // or one the name rule refuses): `bitmap` is null, as for a bitmap the PIG
  // lacks, and this is that name.
  bool nameRefused = false;
  std::string refusedName;
};

// The rule a bitmap's name must pass to name a texture: the plug-in's
// IsSearchableTextureName (dll/texture/texture_slots.h), which this library
// does not link, for it holds nothing of the plug-in; its users pass it.
// Null: every name but the empty one passes.
typedef bool (*TextureNameRule)(const char* name);

// The textures of model `model` in order, one per texture number; `pig`
// may be null (then every bitmap is null and every name empty). Empty for
// a model number the data does not hold. A bitmap whose name is empty or
// fails `rule` counts as none (nameRefused).
std::vector<ModelTexture> ModelTextures(const GameData& data, int32_t model, const PigFile* pig,
                                        TextureNameRule rule = nullptr);

// The Macintosh edition's PIG stores palette indices 0 and 255 swapped
// (the order of its system's palette); the game swaps them back in every
// bitmap it decodes from it, raw or run-length coded, before it uses the
// palette all editions share. `pixels` as DecodePigBitmap gives them.
void SwapMacintoshPaletteIndices(std::vector<uint8_t>& pixels);

// The joint angles of robot type `robot`, per animation state and
// submodel, as the game poses it: each gun's joint lists and the body's
// name the submodels they turn; a submodel no list names stays unturned
// (`named` false). False, with `error`, when a list reaches outside the
// joints or a joint names a submodel beyond the ten.
struct RobotPose {
  AngleVector angles[kAnimationStates][kMaxSubmodels];
  bool named[kAnimationStates][kMaxSubmodels] = {};
};
bool RobotAnimationPose(const GameData& data, int32_t robot, RobotPose& pose, std::string& error);
