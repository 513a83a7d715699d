// Writers of small game data files for the tests and the fuzzers' seeds,
// in the layouts the public descriptions of the formats give (the
// Descent Developer Network's HAM/HXM pages, the open-source engines'
// loaders): Descent 2 HAM files of versions 2 and 3, Vertigo's add-on HAM,
// mission HXM files, and registered Descent 1 PIG files of the PC and the
// Macintosh edition. What they hold is described by poftool/archive/game_data.h's
// GameData; the tables that structure leaves out are written with records
// of filler bytes, in the numbers GameDataFill gives. Each record is
// checked against its size in the descriptions as it is written.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "dll/common/byte_reader.h"
#include "dll/pof/bytecode_walk.h"
#include "poftool/archive/game_data.h"
#include "poftool/archive/hxm_writer.h"
#include "poftool/archive/palette.h"
#include "poftool/archive/pof_file.h"
#include "testing/archive_builder.h"
#include "testing/samples.h"

namespace game_data_builder {

// A record of `bytes` started at `start` must end where `b` ends now.
inline void EndRecord(const Bytes& b, size_t start, size_t bytes) {
  if (b.size() != start + bytes) std::abort();
}

inline void PutVector(Bytes& b, const FixVector& v) {
  PutI32(b, v.x);
  PutI32(b, v.y);
  PutI32(b, v.z);
}

// Filler bytes that differ from record to record and field to field, so
// that a reader that strays reads nonsense rather than zeros.
inline void PutFiller(Bytes& b, size_t n, uint32_t seed) {
  for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>((seed * 37 + i * 11 + 5) & 0xFF));
}

// The polymodel header (734 bytes); its bytecode goes elsewhere.
inline void PutPolymodel(Bytes& b, const PolygonModel& m) {
  const size_t start = b.size();
  ::PutPolymodel(b, m, 0x5EB0C0DE);  // a pointer the readers never read
  EndRecord(b, start, 734);
}

inline void PutJointLists(Bytes& b, const RobotType& r) {
  for (const auto& gun : r.animationStates)
    for (const JointList& l : gun) {
      PutI16(b, l.count);
      PutI16(b, l.offset);
    }
}

// Descent 2 (480 bytes).
inline void PutRobot(Bytes& b, const RobotType& r, uint32_t seed) {
  const size_t start = b.size();
  PutI32(b, r.model);
  for (const FixVector& v : r.gunPoints) PutVector(b, v);
  for (uint8_t s : r.gunSubmodels) PutU8(b, s);
  PutFiller(b, 8 + 2, seed);  // explosion clips and sounds; weapon types
  PutU8(b, static_cast<uint8_t>(r.gunCount));
  PutFiller(b, 4 + 1 + 4 + 16 + 6 * 5 * 4 + 2 * 5 + 2 + 4 + 8 + 4 + 4, seed + 1);
  PutJointLists(b, r);
  PutI32(b, 0xABCD);
  EndRecord(b, start, 480);
}

// Descent 1 (486 bytes): the gun count is an int32 after the model.
inline void PutDescent1Robot(Bytes& b, const RobotType& r, uint32_t seed) {
  const size_t start = b.size();
  PutI32(b, r.model);
  PutI32(b, r.gunCount);
  for (const FixVector& v : r.gunPoints) PutVector(b, v);
  for (uint8_t s : r.gunSubmodels) PutU8(b, s);
  PutFiller(b, 8 + 2 + 4 + 4 + 16 + 7 * 5 * 4 + 2 * 5 + 3 + 3, seed);
  PutJointLists(b, r);
  PutI32(b, 0xABCD);
  EndRecord(b, start, 486);
}

inline void PutJoint(Bytes& b, const RobotJoint& j) {
  PutI16(b, j.submodel);
  PutI16(b, j.angles.pitch);
  PutI16(b, j.angles.bank);
  PutI16(b, j.angles.heading);
}

// Descent 2: 125 bytes, version 2 of the HAM 118.
inline void PutWeapon(Bytes& b, const WeaponType& w, int32_t hamVersion, uint32_t seed) {
  const size_t start = b.size();
  PutU8(b, static_cast<uint8_t>(w.renderType));
  PutU8(b, 1);  // persistence
  PutI16(b, w.model);
  PutI16(b, w.innerModel);
  PutFiller(b, 4 + 4 + 4 + 4 + 4, seed);  // clips, sounds, flags .. after-burner size
  if (hamVersion >= 3) PutU8(b, 0xFF);    // children
  PutFiller(b, 8, seed + 1);              // energy, fire wait
  if (hamVersion >= 3) PutI32(b, kFixedOne);
  PutFiller(b, 2 + 12 + 40 + 28 + 2, seed + 2);  // bitmap .. picture
  if (hamVersion >= 3) PutI16(b, 7);             // high-resolution picture
  EndRecord(b, start, hamVersion >= 3 ? 125 : 118);
}

// Descent 1 (115 bytes): model numbers of a byte.
inline void PutDescent1Weapon(Bytes& b, const WeaponType& w, uint32_t seed) {
  const size_t start = b.size();
  PutU8(b, static_cast<uint8_t>(w.renderType));
  PutU8(b, static_cast<uint8_t>(w.model));
  PutU8(b, static_cast<uint8_t>(w.innerModel));
  PutFiller(b, 115 - 3, seed);
  EndRecord(b, start, 115);
}

inline void PutPlayerShip(Bytes& b, const PlayerShip& s) {
  const size_t start = b.size();
  PutI32(b, s.model);
  PutI32(b, 3);  // explosion clip
  PutFiller(b, 7 * 4, 9);
  for (const FixVector& v : s.gunPoints) PutVector(b, v);
  EndRecord(b, start, 132);
}

inline void PutReactor(Bytes& b, const Reactor& r) {
  const size_t start = b.size();
  PutI32(b, r.model);
  PutI32(b, r.gunCount);
  for (const FixVector& v : r.gunPoints) PutVector(b, v);
  for (const FixVector& v : r.gunDirections) PutVector(b, v);
  EndRecord(b, start, 200);
}

}  // namespace game_data_builder

// How many records the tables GameData leaves out get.
struct GameDataFill {
  uint32_t textures = 3, sounds = 4, vclips = 2, eclips = 2, wclips = 1, powerups = 2, gauges = 3, cockpits = 2;
};

// A file built, with where each of its counts stands (by table name:
// "robot types", "polygon models" ...), so that tests can change them.
struct BuiltGameData {
  Bytes bytes;
  std::vector<std::pair<std::string, size_t>> counts;

  size_t CountAt(const std::string& table) const {
    for (const auto& c : counts)
      if (c.first == table) return c.second;
    std::abort();
  }
};

// A HAM of `version` (2 or 3) holding `d`'s tables: every model's
// bytecodeSize must be its bytecode's size (SetBytecode does both).
inline BuiltGameData BuildHam(const GameData& d, int32_t version, const GameDataFill& fill = GameDataFill()) {
  using namespace game_data_builder;
  BuiltGameData out;
  Bytes& b = out.bytes;
  auto count = [&](const char* table, size_t n) {
    out.counts.push_back({table, b.size()});
    PutI32(b, static_cast<int32_t>(n));
  };
  PutText(b, "HAM!");
  PutI32(b, version);
  const size_t soundOffsetAt = b.size();
  if (version < 3) PutI32(b, 0);  // where its sounds are: set at the end
  count("textures", fill.textures);
  PutFiller(b, fill.textures * 2, 1);
  PutFiller(b, fill.textures * 20, 2);
  count("sounds", fill.sounds);
  PutFiller(b, fill.sounds * 2, 3);
  count("vclips", fill.vclips);
  PutFiller(b, fill.vclips * 82, 4);
  count("eclips", fill.eclips);
  PutFiller(b, fill.eclips * 130, 5);
  count("wclips", fill.wclips);
  PutFiller(b, fill.wclips * 126, 6);
  count("robot types", d.robots.size());
  for (size_t i = 0; i < d.robots.size(); ++i) PutRobot(b, d.robots[i], static_cast<uint32_t>(i));
  count("robot joints", d.joints.size());
  for (const RobotJoint& j : d.joints) PutJoint(b, j);
  count("weapons", d.weapons.size());
  for (size_t i = 0; i < d.weapons.size(); ++i) PutWeapon(b, d.weapons[i], version, static_cast<uint32_t>(i));
  count("powerups", fill.powerups);
  PutFiller(b, fill.powerups * 16, 7);
  count("polygon models", d.models.size());
  for (const PolygonModel& m : d.models) PutPolymodel(b, m);
  for (const PolygonModel& m : d.models) PutBytes(b, m.bytecode);
  for (const PolygonModel& m : d.models) PutI32(b, m.dyingModel);
  for (const PolygonModel& m : d.models) PutI32(b, m.deadModel);
  count("gauges", fill.gauges);
  PutFiller(b, fill.gauges * 4, 8);
  count("object bitmaps", d.objectBitmaps.size());
  for (int32_t v : d.objectBitmaps) PutI16(b, v);
  for (size_t i = 0; i < d.objectBitmaps.size(); ++i)
    PutI16(b, i < d.objectBitmapPointers.size() ? d.objectBitmapPointers[i] : 0);
  PutPlayerShip(b, d.playerShip);
  count("cockpits", fill.cockpits);
  PutFiller(b, fill.cockpits * 2, 9);
  PutI32(b, d.firstMultiplayerBitmap);
  count("reactors", d.reactors.size());
  for (const Reactor& r : d.reactors) PutReactor(b, r);
  PutI32(b, d.markerModel);
  if (version < 3) {
    PutI32(b, d.exitModel);
    PutI32(b, d.destroyedExitModel);
  }
  PutFiller(b, 64, 10);  // the start of the bitmap translations, which the readers leave
  if (version < 3) {
    // The demo's sounds: one of 8 bytes.
    SetI32At(b, soundOffsetAt, static_cast<int32_t>(b.size()));
    PutI32(b, 1);
    PutText(b, std::string("sound00\0", 8));  // name, length, data length, offset
    PutI32(b, 8);
    PutI32(b, 8);
    PutI32(b, 0);
    PutFiller(b, 8, 11);
  }
  return out;
}

// Vertigo's add-on: `d`'s records from weapon 62, robot type 66, joint
// 1145, model 166, object bitmap 422 and object bitmap pointer 502 on
// (those before are not written).
inline BuiltGameData BuildAddOnHam(const GameData& d, int32_t version = 1) {
  using namespace game_data_builder;
  BuiltGameData out;
  Bytes& b = out.bytes;
  auto count = [&](const char* table, size_t n, size_t first) {
    out.counts.push_back({table, b.size()});
    PutI32(b, static_cast<int32_t>(n > first ? n - first : 0));
  };
  PutText(b, "MAHX");
  PutI32(b, version);
  count("weapons", d.weapons.size(), 62);
  for (size_t i = 62; i < d.weapons.size(); ++i) PutWeapon(b, d.weapons[i], 3, static_cast<uint32_t>(i));
  count("robot types", d.robots.size(), 66);
  for (size_t i = 66; i < d.robots.size(); ++i) PutRobot(b, d.robots[i], static_cast<uint32_t>(i));
  count("robot joints", d.joints.size(), 1145);
  for (size_t i = 1145; i < d.joints.size(); ++i) PutJoint(b, d.joints[i]);
  count("polygon models", d.models.size(), 166);
  for (size_t i = 166; i < d.models.size(); ++i) PutPolymodel(b, d.models[i]);
  for (size_t i = 166; i < d.models.size(); ++i) PutBytes(b, d.models[i].bytecode);
  for (size_t i = 166; i < d.models.size(); ++i) PutI32(b, d.models[i].dyingModel);
  for (size_t i = 166; i < d.models.size(); ++i) PutI32(b, d.models[i].deadModel);
  count("object bitmaps", d.objectBitmaps.size(), 422);
  for (size_t i = 422; i < d.objectBitmaps.size(); ++i) PutI16(b, d.objectBitmaps[i]);
  count("object bitmap pointers", d.objectBitmapPointers.size(), 502);
  for (size_t i = 502; i < d.objectBitmapPointers.size(); ++i) PutI16(b, d.objectBitmapPointers[i]);
  return out;
}

// A mission's HXM: every present robot type, joint and model of `d` and
// every filled object bitmap and pointer, each after its number.
inline BuiltGameData BuildHxm(const GameData& d, int32_t version = 1) {
  using namespace game_data_builder;
  BuiltGameData out;
  Bytes& b = out.bytes;
  auto count = [&](const char* table, size_t n) {
    out.counts.push_back({table, b.size()});
    PutI32(b, static_cast<int32_t>(n));
  };
  auto present = [](const auto& v) {
    size_t n = 0;
    for (const auto& e : v) n += e.present ? 1 : 0;
    return n;
  };
  auto filled = [](const std::vector<int32_t>& v) {
    size_t n = 0;
    for (int32_t e : v) n += e >= 0 ? 1 : 0;
    return n;
  };
  PutText(b, "HXM!");
  PutI32(b, version);
  count("robot types", present(d.robots));
  for (size_t i = 0; i < d.robots.size(); ++i)
    if (d.robots[i].present) {
      PutI32(b, static_cast<int32_t>(i));
      PutRobot(b, d.robots[i], static_cast<uint32_t>(i));
    }
  count("robot joints", present(d.joints));
  for (size_t i = 0; i < d.joints.size(); ++i)
    if (d.joints[i].present) {
      PutI32(b, static_cast<int32_t>(i));
      PutJoint(b, d.joints[i]);
    }
  count("polygon models", present(d.models));
  for (size_t i = 0; i < d.models.size(); ++i)
    if (d.models[i].present) {
      PutI32(b, static_cast<int32_t>(i));
      PutPolymodel(b, d.models[i]);
      PutBytes(b, d.models[i].bytecode);
      PutI32(b, d.models[i].dyingModel);
      PutI32(b, d.models[i].deadModel);
    }
  count("object bitmaps", filled(d.objectBitmaps));
  for (size_t i = 0; i < d.objectBitmaps.size(); ++i)
    if (d.objectBitmaps[i] >= 0) {
      PutI32(b, static_cast<int32_t>(i));
      PutI16(b, d.objectBitmaps[i]);
    }
  count("object bitmap pointers", filled(d.objectBitmapPointers));
  for (size_t i = 0; i < d.objectBitmapPointers.size(); ++i)
    if (d.objectBitmapPointers[i] >= 0) {
      PutI32(b, static_cast<int32_t>(i));
      PutI16(b, d.objectBitmapPointers[i]);
    }
  return out;
}

// A registered Descent 1 PIG: `d`'s tables (at most 30 robot types, 600
// joints, 30 weapons, 85 models, 210 object bitmaps; reactors, clutter and
// the exit as object types; the first reactor's guns, at most 4, as the
// reactor table) with the bitmaps of `bitmaps` after them. The Macintosh
// edition has 85 gauges where the PC one has 80.
inline BuiltGameData BuildDescent1Pig(const GameData& d, bool macintosh, PigBuilder bitmaps = PigBuilder()) {
  using namespace game_data_builder;
  BuiltGameData out;
  Bytes b;
  // The counts' offsets count from the file's start, 4 bytes before `b`.
  auto count = [&](const char* table, size_t n) {
    out.counts.push_back({table, 4 + b.size()});
    PutI32(b, static_cast<int32_t>(n));
  };
  auto fixedTable = [&](size_t used, size_t records, size_t bytes, uint32_t seed) {
    PutFiller(b, (records - used) * bytes, seed);
  };
  count("textures", 5);
  PutFiller(b, 800 * 2 + 800 * 26, 1);
  PutFiller(b, 2 * 250, 2);
  count("vclips", 3);
  PutFiller(b, 70 * 82, 3);
  count("eclips", 4);
  PutFiller(b, 60 * 130, 4);
  count("wclips", 2);
  PutFiller(b, 30 * 66, 5);
  count("robot types", d.robots.size());
  for (size_t i = 0; i < d.robots.size(); ++i) PutDescent1Robot(b, d.robots[i], static_cast<uint32_t>(i));
  fixedTable(d.robots.size(), 30, 486, 6);
  count("robot joints", d.joints.size());
  for (const RobotJoint& j : d.joints) PutJoint(b, j);
  fixedTable(d.joints.size(), 600, 8, 7);
  count("weapons", d.weapons.size());
  for (size_t i = 0; i < d.weapons.size(); ++i) PutDescent1Weapon(b, d.weapons[i], static_cast<uint32_t>(i));
  fixedTable(d.weapons.size(), 30, 115, 8);
  count("powerups", 6);
  PutFiller(b, 29 * 16, 9);
  count("polygon models", d.models.size());
  for (const PolygonModel& m : d.models) PutPolymodel(b, m);
  for (const PolygonModel& m : d.models) PutBytes(b, m.bytecode);
  PutFiller(b, (macintosh ? 85 : 80) * 2, 10);  // gauges
  for (size_t i = 0; i < 85; ++i) PutI32(b, i < d.models.size() ? d.models[i].dyingModel : -1);
  for (size_t i = 0; i < 85; ++i) PutI32(b, i < d.models.size() ? d.models[i].deadModel : -1);
  for (size_t i = 0; i < 210; ++i) PutI16(b, i < d.objectBitmaps.size() ? d.objectBitmaps[i] : 0);
  for (size_t i = 0; i < 210; ++i) PutI16(b, i < d.objectBitmapPointers.size() ? d.objectBitmapPointers[i] : 0);
  PutPlayerShip(b, d.playerShip);
  count("cockpits", 3);
  PutFiller(b, 4 * 2, 11);
  PutFiller(b, 2 * 250, 12);
  // Object types: a robot first (as in the game's table), then what has a model.
  std::vector<std::pair<int8_t, uint8_t>> types = {{1, 0}};
  for (const Reactor& r : d.reactors) types.push_back({4, static_cast<uint8_t>(r.model)});
  for (int32_t c : d.clutterModels) types.push_back({6, static_cast<uint8_t>(c)});
  if (d.exitModel >= 0) types.push_back({7, static_cast<uint8_t>(d.exitModel)});
  count("object types", types.size());
  for (size_t i = 0; i < 100; ++i) PutU8(b, i < types.size() ? static_cast<uint8_t>(types[i].first) : 0);
  for (size_t i = 0; i < 100; ++i) PutU8(b, i < types.size() ? types[i].second : 0);
  PutFiller(b, 100 * 4, 13);
  PutI32(b, d.firstMultiplayerBitmap);
  const Reactor reactor = d.reactors.empty() ? Reactor() : d.reactors.front();
  out.counts.push_back({"reactor guns", 4 + b.size()});
  PutI32(b, reactor.gunCount);
  for (size_t i = 0; i < 4; ++i) PutVector(b, reactor.gunPoints[i]);
  for (size_t i = 0; i < 4; ++i) PutVector(b, reactor.gunDirections[i]);
  PutI32(b, d.exitModel);
  PutI32(b, d.destroyedExitModel);
  PutFiller(b, 1800 * 2, 14);  // bitmap translations
  bitmaps.layout = PigBuilder::kDescent1Registered;
  bitmaps.registeredPrefix = b;
  out.bytes = bitmaps.Build();
  return out;
}

// A model of `bytecode` with its size set.
inline PolygonModel& SetBytecode(PolygonModel& m, const Bytes& bytecode) {
  m.bytecode = bytecode;
  m.bytecodeSize = static_cast<int32_t>(bytecode.size());
  return m;
}

// ---- Flat colours ----

// `code` with the colour field of every flat polygon (of the plug-in's walk)
// replaced by `colour(field)`: a 15-bit colour, or in Descent 1's game data
// a palette index.
template <typename ColourOf>
inline Bytes WithFlatColours(const Bytes& code, ColourOf colour) {
  Bytes out = code;
  ByteReader stream(out.data(), static_cast<uint32_t>(out.size()));
  PofInstruction instruction;
  while (NextInstruction(stream, instruction)) {
    ByteReader body = instruction.body;
    uint16_t field = 0;
    if (instruction.opcode != kOpFlatPolygon || !body.Skip(kPofPolygonUnreadBytes) || !body.ReadUInt16(field)) continue;
    const size_t at = static_cast<size_t>(body.data - out.data()) + kPofPolygonUnreadBytes;
    const uint16_t value = colour(field);
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
  }
  return out;
}

// The flat colour fields of `code`, in the walk's order.
inline std::vector<uint16_t> FlatColourFields(const Bytes& code) {
  std::vector<uint16_t> fields;
  WithFlatColours(code, [&](uint16_t field) {
    fields.push_back(field);
    return field;
  });
  return fields;
}

// A model file's bytecode as Descent 1's game data keeps it: each flat
// colour as the palette entry the game matches it to, the Macintosh
// edition's entries 0 and 255 swapped, as its palette holds them.
inline Bytes WithFlatPaletteIndices(const Bytes& code, const Palette& palette, bool macintosh) {
  return WithFlatColours(code, [&](uint16_t rgb15) {
    const uint8_t entry = GameEntryOfFlatColour(palette, rgb15);
    return static_cast<uint16_t>(macintosh && (entry == 0 || entry == 255) ? 255 - entry : entry);
  });
}

// Descent 1's game data as the Macintosh edition keeps it: the palette
// indices 0 and 255 of its flat colours swapped, as its palette holds
// those entries.
inline GameData AsMacintoshGameData(GameData d) {
  d.layout = kGameDataDescent1MacPig;
  for (PolygonModel& m : d.models)
    m.bytecode = WithFlatColours(m.bytecode, [](uint16_t i) { return i == 0 || i == 255 ? 255 - i : i; });
  return d;
}

inline Palette PaletteOf(const Bytes& file) {
  Palette palette = {};
  std::string error;
  ReadPalette(file.data(), static_cast<uint32_t>(file.size()), palette, error);
  return palette;
}

// ---- Model files and the game data made of them ----

// A model file of one model of the data, written with the model file
// builder (OHDR, a SOBJ per submodel, TXTR of the names given, IDTA of its
// bytecode): what the plug-in should receive from the model.
inline Bytes PofOfGameModel(const PolygonModel& m, const std::vector<std::string>& textures) {
  Bytes header;
  PutI32(header, m.submodelCount);
  PutI32(header, m.radius);
  game_data_builder::PutVector(header, m.mins);
  game_data_builder::PutVector(header, m.maxs);
  PofBuilder pof(8);
  pof.Chunk("OHDR", header);
  for (int32_t s = 0; s < m.submodelCount; ++s) {
    Bytes c;
    PutI16(c, static_cast<int16_t>(s));
    PutI16(c, m.submodelParents[s] == 255 ? -1 : m.submodelParents[s]);
    game_data_builder::PutVector(c, m.submodelNormals[s]);
    game_data_builder::PutVector(c, m.submodelPoints[s]);
    game_data_builder::PutVector(c, m.submodelOffsets[s]);
    PutI32(c, m.submodelRadii[s]);
    PutI32(c, m.submodelPointers[s]);
    pof.Chunk("SOBJ", c);
  }
  pof.Textures(textures);
  pof.Bytecode(m.bytecode);
  return pof.file;
}

// What the game keeps of a model file in its data: the header and the
// bytecode, its textures from object bitmap pointer `firstTexture` on.
// (Submodel boxes, which the game works out itself, stay 0.)
inline PolygonModel PolygonModelOfPof(const PofFile& pof, uint16_t firstTexture) {
  PolygonModel m;
  m.present = true;
  m.submodelCount = static_cast<int32_t>(pof.submodels.size());
  SetBytecode(m, pof.bytecode);
  for (size_t s = 0; s < pof.submodels.size() && s < kMaxSubmodels; ++s) {
    const PofSubmodel& sub = pof.submodels[s];
    m.submodelPointers[s] = sub.codeOffset;
    m.submodelOffsets[s] = {sub.offset.x, sub.offset.y, sub.offset.z};
    m.submodelNormals[s] = {sub.normal.x, sub.normal.y, sub.normal.z};
    m.submodelPoints[s] = {sub.point.x, sub.point.y, sub.point.z};
    m.submodelRadii[s] = sub.radius;
    m.submodelParents[s] = sub.parent < 0 ? 255 : static_cast<uint8_t>(sub.parent);
  }
  m.mins = {pof.min.x, pof.min.y, pof.min.z};
  m.maxs = {pof.max.x, pof.max.y, pof.max.z};
  m.radius = pof.radius;
  m.textureCount = static_cast<uint8_t>(pof.textures.size());
  m.firstTexture = firstTexture;
  return m;
}

// A robot type of model `model` with the guns and animation of `pof`, as
// the game makes one from the model file: gun i (by its id) at its point on
// its submodel; every submodel but the body (0) posed in each state by a
// joint of its own, in the list of the gun whose submodel it is or leads
// to through its parents, else in the list of the body. The joints go to
// the end of `joints`.
inline RobotType RobotTypeOfPof(const PofFile& pof, int32_t model, std::vector<RobotJoint>& joints) {
  RobotType r;
  r.present = true;
  r.model = model;
  r.gunCount = static_cast<int32_t>(pof.guns.size());
  for (const PofGun& g : pof.guns) {
    r.gunPoints[g.id] = {g.point.x, g.point.y, g.point.z};
    r.gunSubmodels[g.id] = static_cast<uint8_t>(g.submodel);
  }
  const size_t n = pof.submodels.size();
  std::vector<int32_t> list(n, r.gunCount);  // whose list each submodel is in
  for (const PofGun& g : pof.guns)
    for (int32_t s = g.submodel; s > 0; s = pof.submodels[static_cast<size_t>(s)].parent) list[static_cast<size_t>(s)] = g.id;
  for (int32_t g = 0; g <= r.gunCount; ++g)
    for (uint32_t state = 0; state < kAnimationStates; ++state) {
      JointList& l = r.animationStates[g][state];
      l.offset = static_cast<int16_t>(joints.size());
      for (size_t s = 1; s < n; ++s) {
        if (list[s] != g) continue;
        RobotJoint j;
        j.present = true;
        j.submodel = static_cast<int16_t>(s);
        if (state < pof.animation.size()) {
          const PofAngles& a = pof.animation[state][s];
          j.angles = {a.pitch, a.bank, a.heading};
        }
        joints.push_back(j);
        ++l.count;
      }
    }
  return r;
}

namespace samples {

// The name of bitmap number `number` (1 and up) in PigOfBitmapNumbers.
inline std::string BitmapNumberName(int32_t number) {
  std::string digits = std::to_string(number);
  return "bm" + std::string(digits.size() < 5 ? 5 - digits.size() : 0, '0') + digits;
}

// A Descent 2 PIG of small still bitmaps numbered 1 to `highest`, each named
// after its number (bm00001 ...): for game data whose own PIG is not at
// hand, so that every object bitmap names one.
inline PigBuilder PigOfBitmapNumbers(int32_t highest) {
  PigBuilder bitmaps(PigBuilder::kDescent2);
  for (int32_t b = 1; b <= highest; ++b) bitmaps.Still(BitmapNumberName(b), 8, 8, Bytes(64, static_cast<uint8_t>(b)));
  return bitmaps;
}

// A small game of the project's own, in the shape of the real ones:
//   model 0   robot types 0 and 2: two submodels (a gun arm on the body),
//             its simpler version model 1
//   model 2   the player ship, dying as model 3
//   model 4   a reactor (Descent 2: reactor 1; reactor 0 has no model),
//             dead as model 5
//   model 6   weapon 1, its inner model 7
//   model 8   the marker (Descent 1: clutter 0)
//   models 9, 10   the exit and the destroyed exit (not in HAM version 3)
//   model 11  used by nothing
// Robot type 1 has no model, as in the demo. Robot type 0's gun 0 turns
// submodel 1 in every animation state (joints 0 to 4). Texture numbers map
// through 8 object bitmap pointers to 8 object bitmaps of bitmaps 1 to 5,
// the bogus bitmap 0, bitmap 99 and bitmap 2.
inline GameData SampleGameData(bool descent1, bool exitModels = true, size_t models = 12) {
  GameData d;
  d.layout = descent1 ? kGameDataDescent1Pig : kGameDataHam;
  int32_t base = 0, top = 0;
  const Bytes twoParts = TwoPartsCode(&base, &top);
  d.models.resize(models);
  for (size_t i = 0; i < models; ++i) {
    PolygonModel& m = d.models[i];
    m.present = true;
    m.submodelCount = 1;
    SetBytecode(m, TexturedCubeCode());
    for (uint32_t s = 0; s < kMaxSubmodels; ++s) {
      const int32_t k = static_cast<int32_t>(i * 100 + s);
      m.submodelNormals[s] = {k, -k, 3 * k};
      m.submodelPoints[s] = {2 * k, k + 1, -k};
      m.submodelRadii[s] = kOne + k;
      m.submodelMins[s] = {-k, -k, -k};
      m.submodelMaxs[s] = {k, k, k};
    }
    m.submodelParents[0] = 255;
    m.mins = {-kOne, -kOne, -kOne};
    m.maxs = {kOne, kOne, kOne + static_cast<int32_t>(i)};
    m.radius = 2 * kOne + static_cast<int32_t>(i);
    m.textureCount = 1;
    m.firstTexture = static_cast<uint16_t>(i % 8);
  }
  if (models > 1) {
    PolygonModel& robot = d.models[0];
    robot.submodelCount = 2;
    // Descent 1's game data holds its flat colours as palette indices: here
    // of the ramp palette, the sample HOG's.
    SetBytecode(robot, descent1 ? WithFlatPaletteIndices(twoParts, PaletteOf(RampPaletteFile()), false) : twoParts);
    robot.submodelPointers[0] = base;
    robot.submodelPointers[1] = top;
    robot.submodelOffsets[1] = {0, 2 * kOne, 0};
    robot.submodelParents[1] = 0;
    robot.textureCount = 2;
    robot.firstTexture = 0;
    robot.simplerModel = 2;
  }
  if (models > 3) {
    d.models[2].textureCount = 3;
    d.models[2].firstTexture = 2;
    d.models[2].dyingModel = 3;
  }
  if (models > 5) d.models[4].deadModel = 5;

  d.robots.resize(3);
  for (size_t i = 0; i < d.robots.size(); ++i) {
    RobotType& r = d.robots[i];
    r.present = true;
    r.model = i == 1 ? -1 : 0;
    if (i == 1) continue;
    r.gunCount = 2;
    r.gunPoints[0] = {kOne, 0, static_cast<int32_t>(i)};
    r.gunPoints[1] = {-kOne, kOne / 2, 3};
    r.gunSubmodels[0] = 1;
    r.gunSubmodels[1] = 0;
    for (uint32_t s = 0; s < kAnimationStates; ++s) {
      r.animationStates[0][s] = {1, static_cast<int16_t>(s)};
      r.animationStates[1][s] = {0, 5};
      r.animationStates[2][s] = {0, 5};
    }
  }
  for (uint32_t s = 0; s < kAnimationStates; ++s) {
    RobotJoint j;
    j.present = true;
    j.submodel = 1;
    j.angles = {static_cast<int16_t>(1000 * s), static_cast<int16_t>(-200), static_cast<int16_t>(s + 7)};
    d.joints.push_back(j);
  }
  d.weapons.resize(3);
  for (size_t i = 0; i < d.weapons.size(); ++i) {
    d.weapons[i].present = true;
    d.weapons[i].renderType = i == 1 ? kWeaponRenderModel : 1;
  }
  d.weapons[1].model = 6;
  d.weapons[1].innerModel = 7;
  d.objectBitmaps = {1, 2, 3, 4, 5, 0, 99, 2};
  d.objectBitmapPointers = {0, 1, 2, 3, 4, 0, 5, 6};
  d.playerShip.present = true;
  d.playerShip.model = 2;
  d.playerShip.gunPoints[0] = {kOne, 2, 3};
  d.playerShip.gunPoints[7] = {-4, -5, -kOne};
  Reactor reactor;
  reactor.present = true;
  reactor.model = 4;
  reactor.gunCount = 2;
  reactor.gunPoints[0] = {1, 2, 3};
  reactor.gunPoints[1] = {4, 5, 6};
  reactor.gunDirections[0] = {0, 0, kOne};
  reactor.gunDirections[1] = {0, kOne, 0};
  if (descent1) {
    d.reactors = {reactor};
    d.clutterModels = {8};
  } else {
    Reactor none;
    none.present = true;
    d.reactors = {none, reactor};
    d.markerModel = 8;
  }
  if (exitModels) {
    d.exitModel = 9;
    d.destroyedExitModel = 10;
  }
  d.firstMultiplayerBitmap = 5;
  return d;
}

// A base of the full game's size: 62 weapons, 66 robot types, 1145
// joints, 166 models (and four more, which an add-on drops).
inline GameData FullSizeGameData() {
  GameData d = SampleGameData(false, false);
  d.version = 3;
  PolygonModel small;
  small.present = true;
  small.submodelCount = 1;
  small.submodelParents[0] = 255;
  SetBytecode(small, BytecodeBuilder().End().code);
  d.models.resize(170, small);
  RobotType noModel;
  noModel.present = true;
  d.robots.resize(66, noModel);
  RobotJoint joint;
  joint.present = true;
  d.joints.resize(1145, joint);
  WeaponType weapon;
  weapon.present = true;
  weapon.renderType = 1;
  d.weapons.resize(62, weapon);
  return d;
}

// What Vertigo adds: a weapon with a model, a robot type posed by its own
// joints, two models, object bitmaps and pointers.
inline GameData AddOnGameData() {
  GameData d;
  d.layout = kGameDataAddOnHam;
  d.version = 1;
  d.weapons.resize(63);
  d.weapons[62].present = true;
  d.weapons[62].renderType = kWeaponRenderModel;
  d.weapons[62].model = 167;
  d.robots.resize(67);
  RobotType& r = d.robots[66];
  r.present = true;
  r.model = 166;
  r.gunCount = 1;
  r.gunSubmodels[0] = 0;
  r.animationStates[1][2] = {1, 1145};
  d.joints.resize(1146);
  d.joints[1145].present = true;
  d.joints[1145].submodel = 0;
  d.joints[1145].angles = {1, 2, 3};
  GameData sample = SampleGameData(false, false, 2);
  d.models.resize(168);
  d.models[166] = sample.models[0];
  d.models[166].simplerModel = 168;  // model 167
  d.models[167] = sample.models[1];
  d.objectBitmaps.assign(422, -1);
  d.objectBitmaps.push_back(17);
  d.objectBitmapPointers.assign(502, -1);
  d.objectBitmapPointers.push_back(422);
  d.objectBitmapPointers.push_back(3);
  return d;
}

// A mission's replacements for the sample: robot type 2 of a new model in
// place of model 11, joint 3, object bitmap 6 and pointer 7 (beyond the
// base's 8, within the game's 600: pointer 20).
inline GameData ReplacementsGameData() {
  GameData base = SampleGameData(false, true);
  GameData d;
  d.layout = kGameDataHxm;
  d.version = 1;
  d.robots.resize(3);
  d.robots[2] = base.robots[0];
  d.robots[2].model = 11;
  d.robots[2].gunPoints[1] = {9, 9, 9};
  d.joints.resize(4);
  d.joints[3] = base.joints[3];
  d.joints[3].angles.bank = 4321;
  d.models.resize(12);
  d.models[11] = base.models[0];
  SetBytecode(d.models[11], TexturedCubeCode());
  d.models[11].submodelCount = 1;
  d.models[11].dyingModel = 3;
  d.objectBitmaps.assign(7, -1);
  d.objectBitmaps[6] = 3;
  d.objectBitmapPointers.assign(21, -1);
  d.objectBitmapPointers[7] = 2;
  d.objectBitmapPointers[20] = 1;
  return d;
}

}  // namespace samples
