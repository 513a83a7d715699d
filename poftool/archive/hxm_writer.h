// A mission's HXM file (poftool/archive/game_data.h gives its layout) that
// replaces polygon models of a Descent 2 HAM with model files, as the game
// applies it over the HAM. Pure: data in, bytes out.
//
// What goes into it, for each model replaced:
//   the model     its header from the file's OHDR and SOBJ (each submodel's
//                 box from the points its code defines first, as the
//                 game's own converter works them out), the bytecode, and
//                 the base's dying and dead models. Its simpler model stays
//                 only when that one is replaced too: the base's would show
//                 the old model from afar.
//   textures      texture i is object bitmap pointer [first texture + i],
//                 which names an object bitmap, a bitmap number of the PIG.
//                 Every name must be a bitmap of the PIG (an animation by its
//                 name: its first frame, or an object bitmap that already
//                 holds one of its frames, which the game animates).
//   robot types   every robot type of the model: the base's record with
//                 the file's gun points and submodels, and its animation
//                 as joints of its own, grouped as the game's converter
//                 groups them (each submodel but the body in the list of
//                 the gun whose submodel it leads to, else the body's).
//
// Slots. The game replaces only what exists: robot types, joints and models
// below the base's counts, object bitmaps and their pointers below its 600.
// Slots that something the HXM leaves alone uses are never written:
//   pointers      those of every model not replaced (a model and its lower-
//                 detail or dying version often share theirs) and the 16 of
//                 the ship's team colours (two from the first multiplayer
//                 bitmap for each of 8 players). A model keeps its first
//                 texture when its textures fit there: each slot free, or
//                 already naming the bitmap. Otherwise it takes the lowest
//                 run of slots that fit; with none, it is refused, saying how
//                 many it needs and the longest run there is.
//   object bitmaps  a texture names an object bitmap that holds its bitmap
//                 already; else a new one: the lowest that no kept pointer
//                 names and that holds nothing (bitmap 0 or unfilled).
//   joints        those of the robot types not rewritten stay. The robot
//                 types of a model replaced, posed alike, share one set:
//                 their own joints first, then those no robot type uses,
//                 each list a run; with too few the model is refused,
//                 saying how many it needs and how many are free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "poftool/archive/game_data.h"
#include "poftool/archive/pig.h"
#include "poftool/archive/pof_file.h"

// A model of the base and the file that replaces it.
struct HxmModel {
  // Its number ("7"), or its name as `poftool list` gives it ("robot07" or
  // "robot07.pof", in any case).
  std::string name;
  PofFile file;
};

// A line about one of the models (`model`: its index in the list given),
// or about the base (`model` -1), or about the PIG (`pig`).
struct HxmLine {
  int32_t model = -1;
  bool pig = false;
  std::string what;
};

// What the engines need of a model file (engine_rules.h's
// CheckEngineLimits): empty when it is met, else what breaks.
// A polygon model's header as the HAM and HXM store it (734 bytes), with
// `dataPointer` where the game keeps the bytecode's address once loaded.
void PutPolymodel(std::vector<uint8_t>& b, const PolygonModel& m, int32_t dataPointer);

typedef std::string (*HxmEngineLimits)(const PofFile& file);

// The HXM of `models` over `base` (a Descent 2 HAM), naming textures by the
// bitmaps of `pig`; every model file must meet `limits` (may be null).
// `notes` gets what the user should know (guns that have no place in the
// data, a simpler model let go). False, with `refusal` and `file` empty,
// for a model the HXM cannot replace as the game would apply it.
bool WriteHxm(const GameData& base, const PigFile& pig, const std::vector<HxmModel>& models, HxmEngineLimits limits,
              std::vector<uint8_t>& file, std::vector<HxmLine>& notes, HxmLine& refusal);
