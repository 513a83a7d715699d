// The game data poftool takes models from (poftool/archive/game_data.h): a Descent
// 2 HAM with the add-on HAM and HXM files that go over it, or a registered
// Descent 1 PIG, which holds its models and its bitmaps. Every file is told
// by its content, not its name. The models come out as model files
// (poftool/archive/game_model_file.h) named after what they are (robot07.pof,
// pship.pof ...: poftool/archive/game_models.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "poftool/archive/game_data.h"
#include "poftool/archive/game_models.h"
#include "poftool/archive/hog.h"
#include "poftool/archive/palette.h"
#include "poftool/archive/pig.h"
#include "poftool/input_files.h"

// What a file of the game is, by its content.
enum GameFileKind {
  kGameFileHog,            // "DHF"
  kGameFileBitmapPig,      // a PIG of bitmaps only: Descent 1 shareware or Descent 2
  kGameFileRegisteredPig,  // a Descent 1 PIG that holds the game data too
  kGameFileHam,            // "HAM!"
  kGameFileOverlay,        // an add-on HAM ("MAHX") or an HXM ("HXM!"), which go over a HAM
  kGameFileUnknown,
};
// `pig` gets the PIG's bitmaps for the two kinds of PIG.
GameFileKind KindOfGameFile(const uint8_t* data, uint32_t size, PigFile& pig);

// Files of one game and of the other do not go together. Why the PIG does
// not go with the Descent 2 game data at `dataPath` (a HAM,
// add-on HAM or HXM: `dataWhat` says which), whose textures are the bitmaps
// of a Descent 2 PIG; empty when it does.
std::string PigMismatch(const PigFile& pig, const std::string& dataPath, const std::string& dataWhat);
// Why the PIG does not go with the HOG at `hogPath`: a HOG that holds
// groupa.256 is Descent 2's, one that holds palette.256 and not groupa.256
// Descent 1's (any other tells nothing). Empty when it does.
std::string HogMismatch(const std::vector<HogEntry>& hog, const std::string& hogPath, const PigFile& pig);

// Where a PIG is shorter than its bitmap headers say: how many of its
// bitmaps have data beyond its end, the first named; empty when none has.
// (Its models and headers read all the same; the bitmaps do not.)
std::string PigShortfall(const PigFile& pig, const uint8_t* data, uint32_t size);

// The file's game data. False, with `error` saying what is wrong.
bool ReadGameDataFile(const InputFile& file, GameData& data, std::string& error);

// The data of a HAM with every add-on HAM and HXM over it, applied in the
// order given. False, with `errorFile` and `error` naming the file that
// cannot be read or applied and what is wrong.
bool ReadGameDataWithOverlays(const std::string& hamPath, const std::vector<std::string>& overlayPaths,
                              GameData& data, std::string& errorFile, std::string& error);

// The game data a command takes its models from: that of the HAM
// (`hamPath`, with the add-on HAM and HXM files of `overlayPaths` over it)
// when one is given, or else that of a registered Descent 1 PIG (`pig`,
// read from `pigFile` at `pigPath`), which holds its own models.
struct ModelsOfGameData {
  bool has = false;  // false: the models come from elsewhere (a HOG's .pof entries)
  std::string path;  // the HAM or the PIG
  std::string whyNone;  // why a PIG of the registered layout gives none
  GameData data;
  std::vector<GameModel> models;
  bool macintosh = false;  // a Macintosh edition's PIG: its bitmaps swap palette indices 0 and 255
};
// False when the HAM or an overlay cannot be read: `errorFile` and `error`
// say why.
bool ReadModelsOfGameData(const std::string& hamPath, const std::vector<std::string>& overlayPaths,
                          const std::string& pigPath, const InputFile& pigFile, const PigFile& pig,
                          ModelsOfGameData& out, std::string& errorFile, std::string& error);

// The file a command's models come from, told as cheaply as can be before
// they are read: the HAM when one is given, else the PIG when its content
// is a registered Descent 1 PIG, else the HOG (the PIG when there is none).
std::string ModelSourceOf(const std::string& hamPath, const std::string& pigPath, const std::string& hogPath);

// The models of `data` by their names, or of them only those whose
// numbers `file` holds itself (an add-on HAM or HXM applied over `data`,
// or the base itself): named from all of `data`.
std::vector<GameModel> GameModelsOf(const GameData& data, const GameData* file = nullptr);

// A model named by MODEL as a user gives it: "robot07" or "robot07.pof",
// in any case. Null when none is.
const GameModel* FindGameModel(const std::vector<GameModel>& models, const std::string& name);

// How poftool names a model of game data in its lines: "model 12 (robot07.pof)".
std::string GameModelText(const GameModel& m);

// One model's file, made in memory.
struct GameModelOutput {
  std::string fileName;  // NAME.pof
  std::vector<uint8_t> bytes;
  std::vector<std::string> textures;  // the names of its TXTR, in order
  // Where the file holds other than the data says (a robot's gun on a
  // submodel the model lacks, a texture whose bitmap's name no texture can
  // go by), each a line saying why.
  std::vector<std::string> warnings;
  // The textures that map to no bitmap of the PIG, each a line saying why
  // and what the file names it.
  std::vector<std::string> unmapped;
  std::string error;  // why there is no file; empty when there is one
  // Descent 1's game data without `flatColours`: the flat polygons whose
  // palette indices no colour was given for (then there is no file).
  uint32_t flatPaletteIndices = 0;
};

// `pig` names the textures (its path `pigPath` for the warnings);
// `flatColours`, of the game's palette, gives Descent 1's flat polygons
// their colours (MakeGameModelFile): a model of such data that has flat
// polygons gets no file without it.
GameModelOutput MakeGameModelOutput(const GameData& data, const GameModel& model, const PigFile& pig,
                                    const std::string& pigPath, const FlatColourTable* flatColours = nullptr);

// The palette of the file at `palettePath` when one is given, or else the
// entry `entryName` (palette.256, groupa.256) of the HOG at `hogPath`,
// which must go with `pig` (at `pigPath`) when one is given (HogMismatch).
// False, with `errorFile` and `error`.
bool ReadGamePalette(const std::string& hogPath, const std::string& palettePath, const char* entryName,
                     Palette& palette, std::string& errorFile, std::string& error, const PigFile* pig = nullptr,
                     const std::string& pigPath = "");

// What a command says when Descent 1's flat colours need a palette it was
// not given.
extern const char kFlatColoursNeedAPalette[];

// The models of `file` (a HAM, add-on HAM, HXM or registered PIG) as they
// come out of it: those it holds, named and made from all the data they
// belong to. A HAM gets every overlay of `overlayPaths` over it; an add-on
// HAM or HXM goes over the HAM of `hamPath` (with those overlays first),
// or, without one, stands alone. False, with `errorFile` and `error`.
bool ReadModelsOfFile(const InputFile& file, const std::string& hamPath, const std::vector<std::string>& overlayPaths,
                      GameData& data, std::vector<GameModel>& models, std::string& errorFile, std::string& error);
