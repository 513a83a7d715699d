// One model of game data (poftool/archive/game_data.h) as a model file
// (poftool/archive/pof_file.h) that the plug-in and the game read: what the data
// holds of the model and of what uses it, in the chunks of the game's own
// model files.
//
//   version 8    every chunk at a 4-byte offset of the file, the layout of
//                the game's newest model files: the bytecode is read in
//                place by readers that map a file whole, and the gun
//                directions need version 7 or later
//   TXTR         texture i: the name of the PIG bitmap that texture number
//                i maps to (ModelTextures), in upper case as the game's
//                own model files name their textures; a frame of an
//                animation by the animation's name, as those files name
//                it and as `poftool prepare` writes its frames, NAME#NN.bmp.
//                A texture the PIG has no bitmap for is named after what
//                the data gives: BITMAPk for a bitmap number k outside the
//                PIG (0 is the game's bogus bitmap) or one whose name no
//                texture can go by (empty, or refused by the name rule),
//                TEXTUREi when the model's object bitmap pointer or object
//                bitmap is missing; the plug-in shows its placeholder for it.
//   OHDR, SOBJ   the model's radius and box; each submodel's parent,
//                normal, point, offset, radius and where its code starts
//   GUNS         for the model of a robot type (the lowest number of those
//                that use it), the player ship or a reactor, in that order
//                of precedence: a robot type's gun i on its gun submodel at
//                its gun point (a gun on a submodel the model lacks, which
//                the game takes for a submodel at the model's origin, on
//                submodel 0, with a warning); the ship's eight gun points and a
//                reactor's points and directions on submodel 0 (the data
//                names no submodel for them). The data holds no direction
//                for the guns of robots and of the ship: those point
//                forward, (0, 0, 1), as every robot gun of the game's own
//                files does.
//   ANIM         for a robot type's model: five animation states, each
//                submodel's angles from the joints that pose it
//                (RobotAnimationPose), 0 for a submodel no joint names
//                (the body, submodel 0, never turns)
//   IDTA         the bytecode, unchanged but for the flat colours of
//                Descent 1's game data: there a flat polygon's colour is a
//                palette index, where a model file holds a 15-bit colour
//                that the game matches to its palette as it loads the file
//                (poftool/archive/palette.h); each index becomes the colour
//                the game matches back to that entry (FlatColourTable). The
//                Macintosh edition's indices 0 and 255 are swapped, as in
//                its bitmaps: it keeps the palette in that order.
// Submodel boxes, the simpler model, dying and dead models have no chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "poftool/archive/game_data.h"
#include "poftool/archive/game_models.h"
#include "poftool/archive/palette.h"
#include "poftool/archive/pig.h"
#include "poftool/archive/pof_file.h"

const int16_t kGameModelFileVersion = 8;

struct GameModelFile {
  PofFile file;
  std::vector<ModelTexture> textures;  // one per texture number, as ModelTextures maps them
  // The texture numbers that map to no bitmap of the PIG (named BITMAPk or
  // TEXTUREi in the file).
  std::vector<uint32_t> unmapped;
  // Where the file holds other than the data says, and why.
  std::vector<std::string> warnings;
  // Descent 1's game data made without a palette: its flat polygons, whose
  // palette indices the file then holds as they are (no colour the game
  // would draw as the data does). 0 for every other file.
  uint32_t flatPaletteIndices = 0;
};

// The name texture `number` of a model gets in its file (see above).
std::string GameTextureName(const ModelTexture& texture, uint32_t number);

// The file of `model` (one of DescribeGameModels(data)); `pig` names the
// textures and may be null (then every texture is unmapped), `rule` is the
// name rule of ModelTextures, `flatColours` (of the game's palette) gives
// Descent 1's flat polygons their colours and may be null (then they keep
// their indices, counted in flatPaletteIndices). False, with `error`, when
// the data's model or its user does not make a sound model file
// (CheckPofFile): a robot's joints outside the data, submodels whose
// parents form no tree or whose code lies outside the bytecode.
bool MakeGameModelFile(const GameData& data, const GameModel& model, const PigFile* pig, GameModelFile& out,
                       std::string& error, TextureNameRule rule = nullptr,
                       const FlatColourTable* flatColours = nullptr);

// Whether the flat colours of `layout` are palette indices (Descent 1's
// registered PIG, both editions).
bool FlatColoursArePaletteIndices(GameDataLayout layout);
