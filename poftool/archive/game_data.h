// The game data that holds the models of the games people own: the tables
// of polygon models (each a header and bytecode, the very bytes of a POF
// file's IDTA chunk), robot types, joints, weapons, object bitmaps, the
// player ship and reactors. Four layouts, every number little-endian on
// every platform (the Macintosh edition included), vectors as three int32
// (16.16 fixed point), angles as three int16 (pitch, bank, heading):
//
// Descent 1, registered PIG (version 1.4 and later): tables of a fixed
// number of records each, before the bitmap table of poftool/archive/pig.h.
//   int32 offset of the bitmap table        int32 texture count
//   uint16 textures[800]                    tmap info[800], 26 bytes each
//   uint8 sounds[250], alternate sounds[250]
//   int32 count, vclip[70] (82 bytes)       int32 count, eclip[60] (130)
//   int32 count, wclip[30] (66)             int32 count, robot[30] (486)
//   int32 count, joint[600] (8)             int32 count, weapon[30] (115)
//   int32 count, powerup[29] (16)
//   int32 model count N, polymodel[N] (734), then the N bytecodes
//   uint16 gauges[80] (the Macintosh edition: 85, its one difference in
//     size; its bitmaps also store palette indices 0 and 255 swapped)
//   int32 dying model[85], dead model[85]
//   uint16 object bitmaps[210], object bitmap pointers[210]
//   player ship (132)                       int32 count, uint16 cockpits[4]
//   uint8 sounds[250], alternate sounds[250]
//   int32 object type count; int8 type[100]; uint8 id[100]; int32 strength[100]
//     (type 4 is a reactor, 6 clutter, 7 the exit: their id is a model)
//   int32 first multiplayer bitmap
//   int32 reactor gun count, vector points[4], directions[4]
//   int32 exit model, destroyed exit model
//   uint16 bitmap translations[1800], up to the bitmap table
// Descent 2 HAM: "HAM!", int32 version: 3 (DESCENT2.HAM) or 2 (the demo's
//   D2DEMO.HAM), then tables of the counts they give:
//   version 2: int32 offset of its sound data
//   int32 n, uint16 textures[n], tmap info[n] (20 bytes each)
//   int32 n, uint8 sounds[n], alternate sounds[n]
//   int32 n, vclip[n] (82)                  int32 n, eclip[n] (130)
//   int32 n, wclip[n] (126)                 int32 n, robot[n] (480)
//   int32 n, joint[n] (8)                   int32 n, weapon[n] (125; version 2: 118)
//   int32 n, powerup[n] (16)
//   int32 n, polymodel[n] (734), the n bytecodes, int32 dying[n], dead[n]
//   int32 n, uint16 gauges[n], high-resolution gauges[n]
//   int32 n, uint16 object bitmaps[n], object bitmap pointers[n]
//   player ship (132)                       int32 n, uint16 cockpits[n]
//   int32 first multiplayer bitmap          int32 n, reactor[n] (200)
//   int32 marker model
//   version 2: int32 exit model, destroyed exit model (version 3 has none);
//     at its sound data offset int32 n, n sound headers (name[8], int32
//     length, data length, offset from the end of the headers), the data
// Vertigo's add-on HAM (D2X.HAM): "MAHX" (the game's 'XHAM'), int32
//   version, then records that continue the full game's tables at fixed
//   numbers: int32 n, weapon[n] (125) from weapon 62; int32 n, robot[n]
//   from robot type 66; int32 n, joint[n] from joint 1145; int32 n,
//   polymodel[n], bytecodes, dying[n], dead[n] from model 166; int32 n,
//   uint16 object bitmaps[n] from 422; int32 n, uint16 pointers[n] from 502.
// A mission's HXM: "HXM!", int32 version (1 or later), then replacements,
//   each after the int32 number it replaces: int32 n, n x (number, robot);
//   int32 n, n x (number, joint); int32 n, n x (number, polymodel, its
//   bytecode, int32 dying, int32 dead); int32 n, n x (number, uint16 object
//   bitmap); int32 n, n x (number, uint16 object bitmap pointer).
//
// Records (byte offsets of what is read):
//   polymodel (734): int32 submodel count @0, bytecode size @4, (a pointer
//     @8); then for the ten submodels in turn int32 bytecode offsets @12,
//     vector offsets @52, normals @172, points @292, int32 radii @412,
//     uint8 parents @452 (255: none), vector minima @462, maxima @582; the
//     model's vector minimum @702, maximum @714, int32 radius @726, uint8
//     texture count @730, uint16 first texture @731, uint8 simpler model
//     number + 1 @733.
//   robot, Descent 2 (480): int32 model @0, 8 gun points @4, uint8 gun
//     submodels[8] @100, uint8 gun count @118, joint lists @296 (per gun
//     and the body, 9, per animation state, 5: int16 count, int16 offset
//     into the joints), int32 0xABCD @476.
//   robot, Descent 1 (486): int32 model @0, int32 gun count @4, gun points
//     @8, gun submodels @104, joint lists @302, 0xABCD @482.
//   joint (8): int16 submodel, angles.
//   weapon, Descent 1 (115): uint8 render type @0 (2: a model), int8 model
//     @1, int8 inner model @2. Descent 2 (125, version 2: 118): uint8 render
//     type @0, int16 model @2, int16 inner model @4.
//   player ship (132): int32 model @0, 8 gun points @36.
//   reactor (200): int32 model @0, int32 gun count @4, 8 gun points @8,
//     8 directions @104.
//   The rest are skipped by their sizes: tmap info, vclip, eclip, wclip,
//   powerup, gauges, cockpits, sounds.
//
// Bitmap numbers (object bitmaps, textures) count the game's bogus bitmap
// as 0: number k is the (k-1)-th bitmap of the PIG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum GameDataLayout { kGameDataDescent1Pig, kGameDataDescent1MacPig, kGameDataHam, kGameDataAddOnHam, kGameDataHxm };
// The layout's name for messages, in the user's language.
const char* GameDataLayoutName(GameDataLayout layout);

const uint32_t kMaxSubmodels = 10;
const uint32_t kMaxRobotGuns = 8;
const uint32_t kAnimationStates = 5;
const uint32_t kPlayerShipGuns = 8;
const uint32_t kMaxReactorGuns = 8;  // Descent 1: 4

struct FixVector {
  int32_t x = 0, y = 0, z = 0;
};
struct AngleVector {
  int16_t pitch = 0, bank = 0, heading = 0;
};

// Entries whose `present` is false are slots that the file does not fill:
// those before an add-on HAM's first record or between an HXM's
// replacements. Every entry of a whole HAM or PIG is present.
struct PolygonModel {
  bool present = false;
  int32_t submodelCount = 0;                     // 1 to 10 in every present model
  int32_t bytecodeSize = 0;                      // bytes of `bytecode`
  int32_t submodelPointers[kMaxSubmodels] = {};  // where each submodel's code starts in the bytecode
  FixVector submodelOffsets[kMaxSubmodels];
  FixVector submodelNormals[kMaxSubmodels];
  FixVector submodelPoints[kMaxSubmodels];
  int32_t submodelRadii[kMaxSubmodels] = {};
  uint8_t submodelParents[kMaxSubmodels] = {};  // 255 for the root
  FixVector submodelMins[kMaxSubmodels];
  FixVector submodelMaxs[kMaxSubmodels];
  FixVector mins, maxs;
  int32_t radius = 0;
  uint8_t textureCount = 0;
  uint16_t firstTexture = 0;  // into the object bitmap pointers
  uint8_t simplerModel = 0;   // the model number of the lower-detail version plus one; 0: none
  int32_t dyingModel = -1;    // model numbers, -1 for none
  int32_t deadModel = -1;
  std::vector<uint8_t> bytecode;
};

struct JointList {
  int16_t count = 0;
  int16_t offset = 0;  // into GameData::joints
};

struct RobotType {
  bool present = false;
  int32_t model = -1;
  int32_t gunCount = 0;
  FixVector gunPoints[kMaxRobotGuns];
  uint8_t gunSubmodels[kMaxRobotGuns] = {};
  // Per gun, then at [gunCount] the body (the submodels of no gun); per
  // animation state: the joints that pose those submodels.
  JointList animationStates[kMaxRobotGuns + 1][kAnimationStates];
  // The whole record as the file holds it (480 or 486 bytes), for a writer
  // that keeps what the fields above leave out.
  std::vector<uint8_t> record;
};

struct RobotJoint {
  bool present = false;
  int16_t submodel = 0;
  AngleVector angles;
};

const int32_t kWeaponRenderModel = 2;
struct WeaponType {
  bool present = false;
  int32_t renderType = -1;  // a model only when kWeaponRenderModel
  int32_t model = -1;
  int32_t innerModel = -1;
};

struct PlayerShip {
  bool present = false;
  int32_t model = -1;
  FixVector gunPoints[kPlayerShipGuns];
};

struct Reactor {
  bool present = false;
  int32_t model = -1;
  int32_t gunCount = 0;
  FixVector gunPoints[kMaxReactorGuns];
  FixVector gunDirections[kMaxReactorGuns];
};

// One structure for every layout. What differs:
// - Descent 1 PIG: no marker; reactors and clutter come from the object
//   type table (reactor gun points are the one reactor table's, on the
//   first reactor); the tables keep the counts the file gives (robots,
//   joints, weapons, models), the object bitmap tables all 210 entries.
// - HAM: version 3 has no exit models (the game loads them from elsewhere),
//   no clutter.
// - Add-on HAM and HXM: only weapons, robots, joints, models and object
//   bitmaps (with pointers), as entries at the numbers they take in the
//   game; everything else empty or -1. Applied over a HAM with
//   ApplyGameDataOverlay.
struct GameData {
  GameDataLayout layout = kGameDataHam;
  int32_t version = 0;  // of a HAM, add-on HAM or HXM; 0 for a PIG
  std::vector<PolygonModel> models;
  std::vector<RobotType> robots;
  std::vector<RobotJoint> joints;
  std::vector<WeaponType> weapons;
  std::vector<int32_t> objectBitmaps;         // bitmap numbers; -1 where the file fills no entry
  std::vector<int32_t> objectBitmapPointers;  // into objectBitmaps; -1 likewise
  PlayerShip playerShip;
  std::vector<Reactor> reactors;
  std::vector<int32_t> clutterModels;  // Descent 1
  int32_t markerModel = -1;
  int32_t exitModel = -1;
  int32_t destroyedExitModel = -1;
  int32_t firstMultiplayerBitmap = -1;  // the first object bitmap pointer of the ship's team colours
  // Where the file is shorter than its own tables say, though everything
  // the models need was there: what is missing (the demo HAM's sounds, which
  // follow its tables at the offset it gives); empty for a whole file.
  std::string shortfall;
};

// Reads any of the four layouts, told by content: "HAM!", "MAHX", "HXM!",
// and otherwise a registered Descent 1 PIG. Safe for any input: every
// count and size is checked against the bytes that remain before anything
// is allocated, and every table of an HXM or add-on HAM is bounded by the
// game's own limits. False, with `error` saying what is wrong and where,
// and `data` empty, for a file that fits none of them.
bool ReadGameData(const uint8_t* data, uint32_t size, GameData& out, std::string& error);

// An add-on HAM or HXM over `base` (a HAM, perhaps with an add-on applied),
// as the game applies it: an add-on first cuts the base's tables back to
// the full game's counts and then adds its records at their numbers; an
// HXM replaces robot types, joints and models the base has, and object
// bitmaps and their pointers within the game's 600. False, with `error`
// and `base` unchanged, when the overlay does not fit the base.
bool ApplyGameDataOverlay(GameData& base, const GameData& overlay, std::string& error);
