#include "poftool/game_data_files.h"

#include <cstring>

#include "dll/common/byte_reader.h"

#include "dll/texture/texture_slots.h"
#include "poftool/archive/game_model_file.h"
#include "poftool/archive/hog.h"
#include "poftool/archive/name_match.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

namespace {

bool StartsWith(const uint8_t* data, uint32_t size, const char* text) {
  const size_t n = std::strlen(text);
  return size >= n && std::memcmp(data, text, n) == 0;
}

// Why texture `number` of a model maps to no bitmap, and the name it gets.
std::string UnmappedTexture(const ModelTexture& t, uint32_t number, const std::string& pigPath) {
  std::string why;
  if (t.objectBitmap < 0)
    why = Format(_("its object bitmap pointer %d names no object bitmap of the data"), t.pointer);
  else if (t.bitmapNumber == 0)
    why = Format(_("its object bitmap %d is the game's bogus bitmap 0"), t.objectBitmap);
  else if (t.nameRefused && t.refusedName.empty())
    why = Format(_("its object bitmap %d is bitmap %d, to which %s gives an empty name"), t.objectBitmap,
                 t.bitmapNumber, pigPath);
  else if (t.nameRefused)
    why = Format(_("its object bitmap %d is bitmap %d, which %s names \"%s\", a name the plug-in never searches for "
                   "(it holds a folder separator or drive colon)"),
                 t.objectBitmap, t.bitmapNumber, pigPath, t.refusedName);
  else
    why =
        Format(_("its object bitmap %d is bitmap %d, which %s does not hold"), t.objectBitmap, t.bitmapNumber, pigPath);
  // TRANSLATORS: the second value is one of the reasons "its object bitmap ...".
  return Format(_("texture %d: %s, so the file names it %s and the plug-in shows its placeholder"), number, why,
                GameTextureName(t, number));
}

// An overlay's refusal names the base it does not fit.
std::string OverBase(const std::string& error, const std::string& basePath) {
  return basePath.empty() ? error : Format(_("%s; the base is %s"), error, basePath);
}

// Every file of `paths` over `data` (read from `basePath`), in order.
bool ApplyOverlayFiles(GameData& data, const std::string& basePath, const std::vector<std::string>& paths,
                       std::string& errorFile, std::string& error) {
  for (const std::string& path : paths) {
    InputFile file;
    GameData overlay;
    if (!ReadInputFile(path, file, error) || !ReadGameDataFile(file, overlay, error)) {
      errorFile = path;
      data = GameData();
      return false;
    }
    if (!ApplyGameDataOverlay(data, overlay, error)) {
      errorFile = path;
      error = OverBase(error, basePath);
      data = GameData();
      return false;
    }
  }
  return true;
}

}  // namespace

GameFileKind KindOfGameFile(const uint8_t* data, uint32_t size, PigFile& pig) {
  pig = PigFile();
  if (StartsWith(data, size, "DHF")) return kGameFileHog;
  if (StartsWith(data, size, "HAM!")) return kGameFileHam;
  if (StartsWith(data, size, "MAHX") || StartsWith(data, size, "HXM!")) return kGameFileOverlay;
  std::string error;
  if (!ReadPig(data, size, pig, error)) return kGameFileUnknown;
  return pig.layout == kPigDescent1Registered ? kGameFileRegisteredPig : kGameFileBitmapPig;
}

namespace {

// What poftool says of a file that is no archive or game data it reads:
// why it is none of them.
std::string NotAGameFileReason(const uint8_t* data, uint32_t size) {
  // Files of the other kinds poftool takes, told by their content: say
  // which command takes them rather than all that they are not.
  if (StartsWith(data, size, "PSPO"))
    return _(
        "a model file (.pof), not an archive or game data: poftool convert and render show what the host "
        "receives of it, prepare readies it beside its textures");
  if (StartsWith(data, size, "BM") && size >= 54)
    return _(
        "a bitmap (.bmp), not an archive or game data: a texture image of the plug-in; convert and render "
        "find a model's in the folder --textures names");
  Palette palette;
  std::string paletteError;
  // The game's palettes: 768 bytes of 6-bit colours, with or without the
  // fading tables behind them.
  if (size >= kPaletteBytes && size <= kPaletteBytes + 64 * 256 && ReadPalette(data, size, palette, paletteError))
    return _("a palette (.256), not an archive or game data: prepare and textures take it with --palette");
  PigFile pig;
  GameData d;
  std::string pigError, dataError;
  ReadPig(data, size, pig, pigError);
  ReadGameData(data, size, d, dataError);
  return Format(_("neither a HOG archive (no \"DHF\" at its start) nor a PIG file nor game data: %s; %s"), pigError,
                dataError);
}

}  // namespace

namespace {

std::string PigWhat(const PigFile& pig) { return Format(_("a %s PIG"), PigLayoutName(pig.layout)); }

}  // namespace

std::string PigMismatch(const PigFile& pig, const std::string& dataPath, const std::string& dataWhat) {
  if (pig.layout == kPigDescent2) return "";
  // TRANSLATORS: a PIG ("a Descent 1 PIG"), a file and what it is ("a Descent 2 HAM").
  return Format(_("%s, but %s is %s, whose textures are the bitmaps of a Descent 2 PIG (GROUPA.PIG; the demo's "
                  "D2DEMO.PIG)"),
                PigWhat(pig), dataPath, dataWhat);
}

std::string HogMismatch(const std::vector<HogEntry>& hog, const std::string& hogPath, const PigFile& pig) {
  const bool descent2Palette = FindHogEntry(hog, "groupa.256") != nullptr;
  const bool descent1Palette = FindHogEntry(hog, "palette.256") != nullptr;
  if (descent2Palette && pig.layout != kPigDescent2)
    return Format(_("%s, but %s is a Descent 2 HOG (it holds groupa.256): a Descent 2 PIG goes with it (GROUPA.PIG; "
                    "the demo's D2DEMO.PIG)"),
                  PigWhat(pig), hogPath);
  if (descent1Palette && !descent2Palette && pig.layout == kPigDescent2)
    return Format(_("%s, but %s is a Descent 1 HOG (it holds palette.256, no groupa.256): a Descent 1 PIG goes with "
                    "it (DESCENT.PIG)"),
                  PigWhat(pig), hogPath);
  return "";
}

std::string PigShortfall(const PigFile& pig, const uint8_t* data, uint32_t size) {
  size_t beyond = 0;
  std::string first;
  uint64_t firstEnd = 0;
  for (const PigBitmap& b : pig.bitmaps) {
    uint64_t end = static_cast<uint64_t>(b.dataOffset) + static_cast<uint64_t>(b.width) * b.height;
    if (b.flags & kPigFlagRle) {
      // A run-length coded bitmap starts with the int32 of its stored size.
      ByteReader in(data, size);
      int32_t stored = 0;
      end = static_cast<uint64_t>(b.dataOffset) + 4;
      if (in.Seek(b.dataOffset) && in.ReadInt32(stored) && stored >= 0)
        end = static_cast<uint64_t>(b.dataOffset) + static_cast<uint64_t>(stored);
    }
    if (end <= size) continue;
    if (beyond++ == 0) {
      first = b.name;
      firstEnd = end;
    }
  }
  if (beyond == 0) return "";
  return Format(TranslatePlural("%d of its bitmaps lie beyond its end (the first, %s, runs to byte %d of its %d): it "
                                "is cut short, and they cannot be written",
                                "%d of its bitmaps lie beyond its end (the first, %s, runs to byte %d of its %d): it "
                                "is cut short, and they cannot be written",
                                beyond),
                beyond, first, firstEnd, size);
}

bool ReadGameDataFile(const InputFile& file, GameData& data, std::string& error) {
  PigFile pig;
  switch (KindOfGameFile(file.Data(), file.Size(), pig)) {
    case kGameFileHog:
      error = _("a HOG archive, whose models are its .pof entries (poftool extract writes them)");
      return false;
    case kGameFileBitmapPig:
      error = Format(_("a PIG of bitmaps only (%s): the models are the .pof entries of its HOG (Descent 1) or in its "
                       "HAM (Descent 2)"),
                     PigLayoutName(pig.layout));
      return false;
    case kGameFileUnknown:
      // A registered PIG cut inside its bitmap headers still has its game
      // data: what is wrong is then its bitmaps.
      if (ReadGameData(file.Data(), file.Size(), data, error)) {
        std::string pigError;
        ReadPig(file.Data(), file.Size(), pig, pigError);
        data = GameData();
        error = Format(_("its game data reads, but its bitmaps do not: %s"), pigError);
        return false;
      }
      error = NotAGameFileReason(file.Data(), file.Size());
      return false;
    case kGameFileRegisteredPig:
    case kGameFileHam:
    case kGameFileOverlay:
      break;
  }
  return ReadGameData(file.Data(), file.Size(), data, error);
}

bool ReadGameDataWithOverlays(const std::string& hamPath, const std::vector<std::string>& overlayPaths, GameData& data,
                              std::string& errorFile, std::string& error) {
  data = GameData();
  InputFile ham;
  if (!ReadInputFile(hamPath, ham, error) || !ReadGameDataFile(ham, data, error)) {
    errorFile = hamPath;
    return false;
  }
  if (data.layout != kGameDataHam) {
    errorFile = hamPath;
    error = Format(_("a %s, not a Descent 2 HAM (DESCENT2.HAM or D2DEMO.HAM)"), GameDataLayoutName(data.layout));
    return false;
  }
  return ApplyOverlayFiles(data, hamPath, overlayPaths, errorFile, error);
}

bool ReadModelsOfGameData(const std::string& hamPath, const std::vector<std::string>& overlayPaths,
                          const std::string& pigPath, const InputFile& pigFile, const PigFile& pig,
                          ModelsOfGameData& out, std::string& errorFile, std::string& error) {
  out = ModelsOfGameData();
  if (!hamPath.empty()) {
    if (!ReadGameDataWithOverlays(hamPath, overlayPaths, out.data, errorFile, error)) return false;
    const std::string mismatch = PigMismatch(pig, hamPath, _("a Descent 2 HAM"));
    if (!mismatch.empty()) {
      out = ModelsOfGameData();
      errorFile = pigPath;
      error = mismatch;
      return false;
    }
    out.path = hamPath;
  } else if (pig.layout == kPigDescent1Registered) {
    if (!ReadGameData(pigFile.Data(), pigFile.Size(), out.data, out.whyNone)) return true;
    out.path = pigPath;
    out.macintosh = out.data.layout == kGameDataDescent1MacPig;
  } else {
    return true;
  }
  out.has = true;
  out.models = GameModelsOf(out.data);
  return true;
}

std::string ModelSourceOf(const std::string& hamPath, const std::string& pigPath, const std::string& hogPath) {
  if (!hamPath.empty()) return hamPath;
  InputFile file;
  std::string error;
  PigFile pig;
  if (!pigPath.empty() && ReadInputFile(pigPath, file, error) &&
      KindOfGameFile(file.Data(), file.Size(), pig) == kGameFileRegisteredPig)
    return pigPath;
  return hogPath.empty() ? pigPath : hogPath;
}

std::vector<GameModel> GameModelsOf(const GameData& data, const GameData* file) {
  std::vector<GameModel> all = DescribeGameModels(data);
  if (!file) return all;
  std::vector<GameModel> held;
  for (const GameModel& m : all)
    if (static_cast<size_t>(m.number) < file->models.size() && file->models[static_cast<size_t>(m.number)].present)
      held.push_back(m);
  return held;
}

const GameModel* FindGameModel(const std::vector<GameModel>& models, const std::string& name) {
  for (const GameModel& m : models)
    if (SameNameIgnoringCase(m.name, name) || SameNameIgnoringCase(m.name + ".pof", name)) return &m;
  return nullptr;
}

std::string GameModelText(const GameModel& m) { return Format(_("model %d (%s)"), m.number, m.name + ".pof"); }

bool ReadGamePalette(const std::string& hogPath, const std::string& palettePath, const char* entryName,
                     Palette& palette, std::string& errorFile, std::string& error, const PigFile* pig,
                     const std::string& pigPath) {
  InputFile file;
  if (!palettePath.empty()) {
    errorFile = palettePath;
    return ReadInputFile(palettePath, file, error) && ReadPalette(file.Data(), file.Size(), palette, error);
  }
  errorFile = hogPath;
  std::vector<HogEntry> hog;
  if (!ReadInputFile(hogPath, file, error) || !ReadHog(file.Data(), file.Size(), hog, error)) return false;
  if (pig && !(error = HogMismatch(hog, hogPath, *pig)).empty()) {
    errorFile = pigPath;
    return false;
  }
  const HogEntry* entry = FindHogEntry(hog, entryName);
  if (!entry) {
    error = Format(_("holds no %s, the game's palette (give one with --palette)"), entryName);
    return false;
  }
  if (ReadPalette(file.Data() + entry->offset, entry->size, palette, error)) return true;
  error = entry->name + ": " + error;
  return false;
}

const char kFlatColoursNeedAPalette[] =
    N_("the flat polygons of Descent 1's game data hold palette indices, which a model file holds as 15-bit "
       "colours: give the game's palette with --palette (palette.256) or its HOG with --hog");

GameModelOutput MakeGameModelOutput(const GameData& data, const GameModel& model, const PigFile& pig,
                                    const std::string& pigPath, const FlatColourTable* flatColours) {
  GameModelOutput out;
  out.fileName = model.name + ".pof";
  GameModelFile made;
  if (!MakeGameModelFile(data, model, &pig, made, out.error, IsSearchableTextureName, flatColours) ||
      !WritePofFile(made.file, out.bytes, out.error)) {
    out.bytes.clear();
    return out;
  }
  // Never a file whose colours the game would take for other ones.
  if (made.flatPaletteIndices > 0) {
    out.flatPaletteIndices = made.flatPaletteIndices;
    out.error = Format(TranslatePlural("%d flat polygon(s): %s", "%d flat polygon(s): %s", made.flatPaletteIndices),
                       made.flatPaletteIndices, Translate(kFlatColoursNeedAPalette));
    out.bytes.clear();
    return out;
  }
  out.textures = made.file.textures;
  out.warnings = made.warnings;
  // A bitmap the PIG names so that no texture can go by it is damage in
  // the PIG, not a bitmap it lacks: said with the other warnings, which
  // every command shows.
  for (uint32_t i : made.unmapped)
    (made.textures[i].nameRefused ? out.warnings : out.unmapped)
        .push_back(UnmappedTexture(made.textures[i], i, pigPath));
  return out;
}

bool ReadModelsOfFile(const InputFile& file, const std::string& hamPath, const std::vector<std::string>& overlayPaths,
                      GameData& data, std::vector<GameModel>& models, std::string& errorFile, std::string& error) {
  data = GameData();
  models.clear();
  GameData own;
  if (!ReadGameDataFile(file, own, error)) {
    errorFile = file.path;
    return false;
  }
  const bool overlay = own.layout == kGameDataAddOnHam || own.layout == kGameDataHxm;
  if (overlay && !hamPath.empty()) {
    if (!ReadGameDataWithOverlays(hamPath, overlayPaths, data, errorFile, error)) return false;
    if (!ApplyGameDataOverlay(data, own, error)) {
      errorFile = file.path;
      error = OverBase(error, hamPath);
      data = GameData();
      return false;
    }
  } else {
    data = own;
    if (!overlay && !ApplyOverlayFiles(data, file.path, overlayPaths, errorFile, error)) return false;
  }
  models = GameModelsOf(data, &own);
  return true;
}
