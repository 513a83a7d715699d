#include "poftool/archive/game_data.h"

#include <algorithm>
#include <cstring>

#include "dll/common/byte_reader.h"
#include "dll/common/checked_size.h"
#include "poftool/archive/pig.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

namespace {

// ---- Record sizes, field by field ----

const uint32_t kVectorBytes = 12;
const uint32_t kAngleBytes = 6;
const uint32_t kDifficultyLevels = 5;

constexpr uint32_t kPolymodelBytes =
    4 + 4 + 4 + kMaxSubmodels * (4 + 3 * kVectorBytes + 4 + 1 + 2 * kVectorBytes) + 2 * kVectorBytes + 4 + 1 + 2 + 1;
static_assert(kPolymodelBytes == 734, "a polymodel header is 734 bytes");

constexpr uint32_t kJointListsBytes = (kMaxRobotGuns + 1) * kAnimationStates * 4;
// model; guns; submodels; explosion clips and sounds; weapon; contents;
// score; lighting, strength, mass, drag; field of view, firing wait, turn
// time, fire power, shield, maximum speed, circle distance (per level);
// rapid fire, evasion (per level); cloak, attack, boss; three sounds.
constexpr uint32_t kDescent1RobotBytes = 4 + 4 + kMaxRobotGuns * kVectorBytes + kMaxRobotGuns + 8 + 2 + 4 + 4 + 16 +
                                         7 * kDifficultyLevels * 4 + 2 * kDifficultyLevels + 3 + 3 + kJointListsBytes +
                                         4;
static_assert(kDescent1RobotBytes == 486, "a Descent 1 robot is 486 bytes");
// model; guns; submodels; explosion clips and sounds; two weapons, gun
// count, contents (4), kamikaze; score, badass, drain; lighting, strength,
// mass, drag; field of view, two firing waits, turn time, maximum speed,
// circle distance (per level); rapid fire, evasion (per level); cloak,
// attack; four sounds; boss .. death roll (8); flags and padding (4);
// death roll sound, glow, behaviour, aim.
constexpr uint32_t kDescent2RobotBytes = 4 + kMaxRobotGuns * kVectorBytes + kMaxRobotGuns + 8 + 3 + 5 + 4 + 16 +
                                         6 * kDifficultyLevels * 4 + 2 * kDifficultyLevels + 2 + 4 + 8 + 4 + 4 +
                                         kJointListsBytes + 4;
static_assert(kDescent2RobotBytes == 480, "a Descent 2 robot is 480 bytes");
// Where the animation states start in a robot record.
const uint32_t kDescent1JointListsAt = kDescent1RobotBytes - 4 - kJointListsBytes;
const uint32_t kDescent2JointListsAt = kDescent2RobotBytes - 4 - kJointListsBytes;

constexpr uint32_t kJointBytes = 2 + kAngleBytes;
static_assert(kJointBytes == 8, "a joint is 8 bytes");

// render type, model, inner model, persistence, flash clip; flash sound;
// robot hit clip, sound; wall hit clip, sound; fire count, ammunition, clip,
// destroyable, matter, bounce, homing; three spare; energy, fire wait;
// bitmap; blob, flash, impact sizes; strength, speed (per level); mass,
// drag, thrust, length ratio, light, lifetime, damage radius; picture.
constexpr uint32_t kDescent1WeaponBytes =
    5 + 2 + 1 + 2 + 1 + 2 + 7 + 3 + 8 + 2 + 12 + 2 * kDifficultyLevels * 4 + 7 * 4 + 2;
static_assert(kDescent1WeaponBytes == 115, "a Descent 1 weapon is 115 bytes");
// render type, persistence, model, inner model; flash and robot hit clips,
// flash sound; wall hit clip, fire count, robot hit sound; ammunition,
// clip, wall hit sound; destroyable .. homing (4); speed variance .. after-
// burner size (4); energy, fire wait; bitmap; sizes (3); strength, speed
// (per level); seven fixes; picture. Version 3 adds the children (a byte
// after the after-burner size), the multiplayer damage scale (a fix after
// the fire wait) and the high-resolution picture (last).
constexpr uint32_t kDescent2Weapon2Bytes = 6 + 4 + 4 + 4 + 4 + 4 + 8 + 2 + 12 + 2 * kDifficultyLevels * 4 + 7 * 4 + 2;
constexpr uint32_t kDescent2WeaponBytes = kDescent2Weapon2Bytes + 1 + 4 + 2;
static_assert(kDescent2Weapon2Bytes == 118 && kDescent2WeaponBytes == 125, "Descent 2 weapons are 118 and 125 bytes");

constexpr uint32_t kPlayerShipBytes = 4 + 4 + 7 * 4 + kPlayerShipGuns * kVectorBytes;
static_assert(kPlayerShipBytes == 132, "the player ship is 132 bytes");
constexpr uint32_t kReactorBytes = 4 + 4 + 2 * kMaxReactorGuns * kVectorBytes;
static_assert(kReactorBytes == 200, "a reactor is 200 bytes");

const uint32_t kPowerupBytes = 16;
const uint32_t kVclipBytes = 82;
const uint32_t kEclipBytes = 130;
const uint32_t kDescent1WclipBytes = 66;
const uint32_t kDescent2WclipBytes = 126;
const uint32_t kDescent1TmapInfoBytes = 26;
const uint32_t kDescent2TmapInfoBytes = 20;

// ---- Descent 1: the fixed tables ----

const uint32_t kD1Textures = 800;
const uint32_t kD1Sounds = 250;
const uint32_t kD1Vclips = 70;
const uint32_t kD1Eclips = 60;
const uint32_t kD1Wclips = 30;
const uint32_t kD1Robots = 30;
const uint32_t kD1Joints = 600;
const uint32_t kD1Weapons = 30;
const uint32_t kD1Powerups = 29;
const uint32_t kD1Models = 85;
const uint32_t kD1Gauges = 80;
const uint32_t kD1MacGauges = 85;
const uint32_t kD1ObjectBitmaps = 210;
const uint32_t kD1Cockpits = 4;
const uint32_t kD1ObjectTypes = 100;
const uint32_t kD1ReactorGuns = 4;
const uint32_t kD1BitmapTranslations = 1800;
// What follows the gauges, up to the bitmap translations.
constexpr uint32_t kD1TablesAfterGauges = 2 * kD1Models * 4 + 2 * kD1ObjectBitmaps * 2 + kPlayerShipBytes + 4 +
                                          kD1Cockpits * 2 + 2 * kD1Sounds + 4 + kD1ObjectTypes * (1 + 1 + 4) + 4 + 4 +
                                          2 * kD1ReactorGuns * kVectorBytes + 4 + 4;

// Everything before the models' headers.
constexpr uint32_t kD1TablesBeforeModels =
    4 + 4 + kD1Textures * (2 + kDescent1TmapInfoBytes) + 2 * kD1Sounds + 4 + kD1Vclips * kVclipBytes + 4 +
    kD1Eclips * kEclipBytes + 4 + kD1Wclips * kDescent1WclipBytes + 4 + kD1Robots * kDescent1RobotBytes + 4 +
    kD1Joints * kJointBytes + 4 + kD1Weapons * kDescent1WeaponBytes + 4 + kD1Powerups * kPowerupBytes + 4;
// The engines load DESCENT.PIG 1.4's exit model, model 41, from byte 91848:
// 41 headers after the first.
static_assert(kD1TablesBeforeModels + 41 * kPolymodelBytes == 91848, "the models of DESCENT.PIG 1.4");
// The game data of a PIG without a single model.
constexpr uint32_t kD1LeastTables = kD1TablesBeforeModels + kD1Gauges * 2 + kD1TablesAfterGauges;

const int8_t kD1ObjectReactor = 4;
const int8_t kD1ObjectClutter = 6;

// ---- Descent 2 ----

const uint32_t kD2Version = 3;
const uint32_t kD2DemoVersion = 2;
// The full game's counts, where an add-on HAM's records begin.
const uint32_t kD2Weapons = 62;
const uint32_t kD2Robots = 66;
const uint32_t kD2Joints = 1145;
const uint32_t kD2Models = 166;
const uint32_t kD2ObjectBitmaps = 422;
const uint32_t kD2ObjectBitmapPointers = 502;
// The game's tables, which add-ons and HXM files must fit.
const uint32_t kD2MaxWeapons = 70;
const uint32_t kD2MaxRobots = 85;
const uint32_t kD2MaxJoints = 1600;
const uint32_t kD2MaxModels = 200;
const uint32_t kD2MaxObjectBitmaps = 600;

FixVector ReadVector(ByteReader& in) {
  FixVector v;
  in.ReadInt32(v.x);
  in.ReadInt32(v.y);
  in.ReadInt32(v.z);
  return v;
}

AngleVector ReadAngles(ByteReader& in) {
  AngleVector a;
  in.ReadInt16(a.pitch);
  in.ReadInt16(a.bank);
  in.ReadInt16(a.heading);
  return a;
}

// Each record is read from a view of exactly its bytes, so that a field
// list that falls short of the record can never shift the next one.
void ReadPolymodel(ByteReader in, PolygonModel& m) {
  int32_t unusedPointer = 0;
  in.ReadInt32(m.submodelCount);
  in.ReadInt32(m.bytecodeSize);
  in.ReadInt32(unusedPointer);
  for (int32_t& p : m.submodelPointers) in.ReadInt32(p);
  for (FixVector& v : m.submodelOffsets) v = ReadVector(in);
  for (FixVector& v : m.submodelNormals) v = ReadVector(in);
  for (FixVector& v : m.submodelPoints) v = ReadVector(in);
  for (int32_t& r : m.submodelRadii) in.ReadInt32(r);
  in.ReadBytes(m.submodelParents, kMaxSubmodels);
  for (FixVector& v : m.submodelMins) v = ReadVector(in);
  for (FixVector& v : m.submodelMaxs) v = ReadVector(in);
  m.mins = ReadVector(in);
  m.maxs = ReadVector(in);
  in.ReadInt32(m.radius);
  in.ReadUInt8(m.textureCount);
  in.ReadUInt16(m.firstTexture);
  in.ReadUInt8(m.simplerModel);
  m.present = true;
}

void ReadRobot(ByteReader in, bool descent1, RobotType& r) {
  r.record.assign(in.data, in.data + in.size);
  in.ReadInt32(r.model);
  if (descent1) in.ReadInt32(r.gunCount);
  for (FixVector& v : r.gunPoints) v = ReadVector(in);
  in.ReadBytes(r.gunSubmodels, kMaxRobotGuns);
  if (!descent1) {
    uint8_t guns = 0;
    in.Skip(8 + 2);  // explosion clips and sounds, two weapon types
    in.ReadUInt8(guns);
    r.gunCount = guns;
  }
  in.Seek(descent1 ? kDescent1JointListsAt : kDescent2JointListsAt);
  for (auto& gun : r.animationStates)
    for (JointList& list : gun) {
      in.ReadInt16(list.count);
      in.ReadInt16(list.offset);
    }
  r.present = true;
}

void ReadJoint(ByteReader in, RobotJoint& j) {
  in.ReadInt16(j.submodel);
  j.angles = ReadAngles(in);
  j.present = true;
}

void ReadWeapon(ByteReader in, bool descent1, WeaponType& w) {
  uint8_t render = 0;
  in.ReadUInt8(render);
  // The game reads the render type as a signed byte: 255 is "none".
  w.renderType = static_cast<int8_t>(render);
  if (descent1) {
    uint8_t model = 0, inner = 0;
    in.ReadUInt8(model);
    in.ReadUInt8(inner);
    w.model = static_cast<int8_t>(model);
    w.innerModel = static_cast<int8_t>(inner);
  } else {
    int16_t model = 0, inner = 0;
    in.Skip(1);  // persistence
    in.ReadInt16(model);
    in.ReadInt16(inner);
    w.model = model;
    w.innerModel = inner;
  }
  w.present = true;
}

void ReadPlayerShip(ByteReader in, PlayerShip& s) {
  in.ReadInt32(s.model);
  in.Skip(4 + 7 * 4);  // explosion clip; mass, drag, thrusts, brakes, wiggle, rotation
  for (FixVector& v : s.gunPoints) v = ReadVector(in);
  s.present = true;
}

void ReadReactor(ByteReader in, Reactor& r) {
  in.ReadInt32(r.model);
  in.ReadInt32(r.gunCount);
  for (FixVector& v : r.gunPoints) v = ReadVector(in);
  for (FixVector& v : r.gunDirections) v = ReadVector(in);
  r.present = true;
}

// Reads the tables of one file in order; the first failure stops it with
// its message, saying which table and at which byte.
struct TableReader {
  ByteReader in;
  std::string& error;

  TableReader(const uint8_t* data, uint32_t size, std::string& e) : in(data, size), error(e) {}

  bool ranShort = false;  // the first failure: the bytes ran out (rather than a value no file has)

  bool Fail(const std::string& what) {
    if (error.empty()) error = what;
    in.Fail();
    return false;
  }
  bool Short(const std::string& what) {
    if (error.empty()) ranShort = true;
    return Fail(what);
  }

  // A count the game keeps but never needs: any value will do.
  bool Ignored(const char* table) {
    int32_t unused = 0;
    uint32_t at = in.position;
    if (!in.ReadInt32(unused))
      return Short(Format(_("the file ends inside its count of %s (at byte %u)"), Translate(table), at));
    return true;
  }
  bool Count(const char* table, int32_t& n) {
    uint32_t at = in.position;
    if (!in.ReadInt32(n))
      return Short(Format(_("the file ends inside the count of its %s (at byte %u)"), Translate(table), at));
    if (n < 0) return Fail(Format(_("its count of %s is negative (%d)"), Translate(table), n));
    return true;
  }
  // A fixed table of Descent 1: its count must not pass the records it holds.
  bool FixedCount(const char* table, uint32_t records, int32_t& n) {
    if (!Count(table, n)) return false;
    if (static_cast<uint32_t>(n) > records)
      return Fail(Format(_("its count of %s (%u) is more than the %u records its table holds"), Translate(table),
                         static_cast<uint32_t>(n), records));
    return true;
  }
  // The view of `count` records of `bytes` each; the reader moves past them.
  bool Records(const char* table, uint32_t count, uint32_t bytes, ByteReader& view) {
    size_t total = 0;
    uint32_t at = in.position;
    if (!CheckedMulAdd(count, bytes, 0, in.Remaining(), total))
      return Short(Format(_("its %u %s (%u bytes each) do not fit in the %u bytes that remain at byte %u"), count,
                          Translate(table), bytes, in.Remaining(), at));
    in.Sub(static_cast<uint32_t>(total), view);
    return true;
  }
  bool Skip(const char* table, uint32_t count, uint32_t bytes) {
    ByteReader unused;
    return Records(table, count, bytes, unused);
  }
  // A counted table whose records are not needed.
  bool SkipCounted(const char* table, uint32_t bytes) {
    int32_t n = 0;
    return Count(table, n) && Skip(table, static_cast<uint32_t>(n), bytes);
  }
  bool Record(const char* table, uint32_t bytes, ByteReader& view) { return Records(table, 1, bytes, view); }
  bool Int32(const char* what, int32_t& v) {
    uint32_t at = in.position;
    if (!in.ReadInt32(v)) return Short(Format(_("the file ends inside its %s (at byte %u)"), Translate(what), at));
    return true;
  }
  bool UInt16s(const char* table, uint32_t count, std::vector<int32_t>& out, size_t at = 0) {
    ByteReader view;
    if (!Records(table, count, 2, view)) return false;
    if (out.size() < at + count) out.resize(at + count, -1);
    for (uint32_t i = 0; i < count; ++i) {
      uint16_t v = 0;
      view.ReadUInt16(v);
      out[at + i] = v;
    }
    return true;
  }
  bool Int32s(const char* table, uint32_t count, std::vector<int32_t>& out) {
    ByteReader view;
    if (!Records(table, count, 4, view)) return false;
    out.assign(count, -1);
    for (int32_t& v : out) view.ReadInt32(v);
    return true;
  }

  // `count` records of `bytes` each into into[first ...], each read from
  // a view of its own bytes by read(view, record, number).
  template <typename T, typename Read>
  bool Each(const char* table, uint32_t count, uint32_t bytes, std::vector<T>& into, size_t first, Read read) {
    ByteReader view;
    if (!Records(table, count, bytes, view)) return false;
    if (into.size() < first + count) into.resize(first + count);
    for (uint32_t i = 0; i < count; ++i) {
      ByteReader one;
      view.Sub(bytes, one);
      if (!read(one, into[first + i], first + i)) return false;
    }
    return true;
  }

  // `count` polymodel headers into models[first ...], then their bytecodes.
  bool Models(uint32_t count, std::vector<PolygonModel>& models, size_t first) {
    if (!Each(N_("polygon models"), count, kPolymodelBytes, models, first, [](ByteReader in, PolygonModel& m, size_t) {
          ReadPolymodel(in, m);
          return true;
        }))
      return false;
    for (uint32_t i = 0; i < count; ++i)
      if (!Bytecode(models[first + i], first + i)) return false;
    return true;
  }
  // A model's bytecode, after its header.
  bool Bytecode(PolygonModel& m, size_t number) {
    if (m.submodelCount < 1 || m.submodelCount > static_cast<int32_t>(kMaxSubmodels))
      return Fail(
          Format(_("model %u claims %d submodels (a model has 1 to %u)"), number, m.submodelCount, kMaxSubmodels));
    if (m.bytecodeSize < 0) return Fail(Format(_("model %u's bytecode size is negative (%d)"), number, m.bytecodeSize));
    if (static_cast<uint32_t>(m.bytecodeSize) > in.Remaining())
      return Short(Format(_("model %u's bytecode of %d bytes does not fit in the %u bytes that remain at byte %u"),
                          number, m.bytecodeSize, in.Remaining(), in.position));
    m.bytecode.assign(in.data + in.position, in.data + in.position + m.bytecodeSize);
    in.Skip(static_cast<uint32_t>(m.bytecodeSize));
    return true;
  }
  // Tables of `records` entries (`count` unless the table has a fixed
  // size), the first `count` of them for models[first ...].
  bool DyingAndDead(std::vector<PolygonModel>& models, size_t first, uint32_t count, uint32_t records = 0) {
    std::vector<int32_t> dying, dead;
    if (records == 0) records = count;
    if (!Int32s(N_("dying models"), records, dying) || !Int32s(N_("dead models"), records, dead)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      models[first + i].dyingModel = dying[i];
      models[first + i].deadModel = dead[i];
    }
    return true;
  }
  bool Robots(uint32_t count, bool descent1, std::vector<RobotType>& robots, size_t first) {
    return Each(N_("robot types"), count, descent1 ? kDescent1RobotBytes : kDescent2RobotBytes, robots, first,
                [&](ByteReader in, RobotType& r, size_t number) {
                  ReadRobot(in, descent1, r);
                  if (r.gunCount >= 0 && r.gunCount <= static_cast<int32_t>(kMaxRobotGuns)) return true;
                  return Fail(Format(_("robot type %u claims %d guns (a robot has 0 to %u)"), number, r.gunCount,
                                     kMaxRobotGuns));
                });
  }
  bool Joints(uint32_t count, std::vector<RobotJoint>& joints, size_t first) {
    return Each(N_("robot joints"), count, kJointBytes, joints, first, [](ByteReader in, RobotJoint& j, size_t) {
      ReadJoint(in, j);
      return true;
    });
  }
  bool Weapons(uint32_t count, uint32_t bytes, bool descent1, std::vector<WeaponType>& weapons, size_t first) {
    return Each(N_("weapons"), count, bytes, weapons, first, [&](ByteReader in, WeaponType& w, size_t) {
      ReadWeapon(in, descent1, w);
      return true;
    });
  }
  bool PlayerShipRecord(PlayerShip& ship) {
    ByteReader view;
    if (!Record(N_("player ship"), kPlayerShipBytes, view)) return false;
    ReadPlayerShip(view, ship);
    return true;
  }
};

// ---- Descent 1 ----

// Everything up to the models' bytecode, the same in both editions.
bool ReadDescent1Models(TableReader& t, GameData& out) {
  t.in.Skip(4);
  if (!t.Ignored(N_("textures")) || !t.Skip(N_("textures"), kD1Textures, 2 + kDescent1TmapInfoBytes) ||
      !t.Skip(N_("sounds"), 2 * kD1Sounds, 1) || !t.Ignored(N_("vclips")) ||
      !t.Skip(N_("vclips"), kD1Vclips, kVclipBytes) || !t.Ignored(N_("eclips")) ||
      !t.Skip(N_("eclips"), kD1Eclips, kEclipBytes) || !t.Ignored(N_("wclips")) ||
      !t.Skip(N_("wclips"), kD1Wclips, kDescent1WclipBytes))
    return false;
  int32_t robots = 0, joints = 0, weapons = 0, models = 0;
  if (!t.FixedCount(N_("robot types"), kD1Robots, robots) ||
      !t.Robots(static_cast<uint32_t>(robots), true, out.robots, 0) ||
      !t.Skip(N_("robot types"), kD1Robots - static_cast<uint32_t>(robots), kDescent1RobotBytes) ||
      !t.FixedCount(N_("robot joints"), kD1Joints, joints) || !t.Joints(static_cast<uint32_t>(joints), out.joints, 0) ||
      !t.Skip(N_("robot joints"), kD1Joints - static_cast<uint32_t>(joints), kJointBytes) ||
      !t.FixedCount(N_("weapons"), kD1Weapons, weapons) ||
      !t.Weapons(static_cast<uint32_t>(weapons), kDescent1WeaponBytes, true, out.weapons, 0) ||
      !t.Skip(N_("weapons"), kD1Weapons - static_cast<uint32_t>(weapons), kDescent1WeaponBytes) ||
      !t.Ignored(N_("powerups")) || !t.Skip(N_("powerups"), kD1Powerups, kPowerupBytes) ||
      !t.FixedCount(N_("polygon models"), kD1Models, models) || !t.Models(static_cast<uint32_t>(models), out.models, 0))
    return false;
  return true;
}

// From the gauges on, which the Macintosh edition has five more of.
bool ReadDescent1Rest(TableReader& t, bool macintosh, GameData& out) {
  out.layout = macintosh ? kGameDataDescent1MacPig : kGameDataDescent1Pig;
  if (!t.Skip(N_("gauges"), macintosh ? kD1MacGauges : kD1Gauges, 2)) return false;
  if (!t.DyingAndDead(out.models, 0, static_cast<uint32_t>(out.models.size()), kD1Models)) return false;
  if (!t.UInt16s(N_("object bitmaps"), kD1ObjectBitmaps, out.objectBitmaps) ||
      !t.UInt16s(N_("object bitmap pointers"), kD1ObjectBitmaps, out.objectBitmapPointers) ||
      !t.PlayerShipRecord(out.playerShip) || !t.Ignored(N_("cockpits")) || !t.Skip(N_("cockpits"), kD1Cockpits, 2) ||
      !t.Skip(N_("sounds"), 2 * kD1Sounds, 1))
    return false;
  int32_t objectTypes = 0;
  ByteReader types, ids;
  if (!t.FixedCount(N_("object types"), kD1ObjectTypes, objectTypes) ||
      !t.Records(N_("object types"), kD1ObjectTypes, 1, types) ||
      !t.Records(N_("object ids"), kD1ObjectTypes, 1, ids) || !t.Skip(N_("object strengths"), kD1ObjectTypes, 4))
    return false;
  for (int32_t i = 0; i < objectTypes; ++i) {
    uint8_t type = 0, id = 0;
    types.ReadUInt8(type);
    ids.ReadUInt8(id);
    if (static_cast<int8_t>(type) == kD1ObjectReactor) {
      Reactor r;
      r.present = true;
      r.model = id;
      out.reactors.push_back(r);
    } else if (static_cast<int8_t>(type) == kD1ObjectClutter) {
      out.clutterModels.push_back(id);
    }
  }
  int32_t reactorGuns = 0;
  ByteReader guns;
  if (!t.Int32(N_("first multiplayer bitmap"), out.firstMultiplayerBitmap) ||
      !t.Int32(N_("reactor gun count"), reactorGuns) ||
      !t.Records(N_("reactor guns"), 2 * kD1ReactorGuns, kVectorBytes, guns) ||
      !t.Int32(N_("exit model"), out.exitModel) || !t.Int32(N_("destroyed exit model"), out.destroyedExitModel))
    return false;
  if (reactorGuns < 0 || reactorGuns > static_cast<int32_t>(kD1ReactorGuns))
    return t.Fail(Format(_("its reactor claims %d guns (it has 0 to %u)"), reactorGuns, kD1ReactorGuns));
  if (!out.reactors.empty()) {
    Reactor& r = out.reactors.front();
    r.gunCount = reactorGuns;
    for (uint32_t i = 0; i < kD1ReactorGuns; ++i) r.gunPoints[i] = ReadVector(guns);
    for (uint32_t i = 0; i < kD1ReactorGuns; ++i) r.gunDirections[i] = ReadVector(guns);
  }
  return true;
}

bool ReadDescent1Pig(const uint8_t* data, uint32_t size, GameData& out, std::string& error) {
  ByteReader file(data, size);
  uint32_t tablesEnd = 0;
  if (!file.ReadUInt32(tablesEnd)) {
    error = Format(TranslatePlural("not game data: too short for a registered Descent 1 PIG (%u bytes)",
                                   "not game data: too short for a registered Descent 1 PIG (%u bytes)", size),
                   size);
    return false;
  }
  if (tablesEnd < kD1LeastTables) {
    PigFile pig;
    std::string pigError;
    if (ReadPig(data, size, pig, pigError) && pig.layout == kPigDescent1Shareware) {
      error = _(
          "a Descent 1 PIG of the shareware layout, which holds bitmaps only: its models are .pof entries of its HOG");
      return false;
    }
    error = Format(
        _("not game data: no HAM (\"HAM!\"), add-on HAM (\"MAHX\") or HXM (\"HXM!\"), and no registered Descent 1 "
          "PIG either, whose first number, the offset of its bitmap table after the game data, is at least %u (here "
          "%u)"),
        kD1LeastTables, tablesEnd);
    return false;
  }
  if (tablesEnd > size) {
    error = Format(TranslatePlural("not game data, or a registered Descent 1 PIG cut short: its first number puts its "
                                   "bitmap table at byte %u, past its end (%u bytes)",
                                   "not game data, or a registered Descent 1 PIG cut short: its first number puts its "
                                   "bitmap table at byte %u, past its end (%u bytes)",
                                   size),
                   tablesEnd, size);
    return false;
  }
  // The game data lies before the bitmap table; nothing of it may run
  // into the table.
  TableReader t(data, tablesEnd, error);
  if (!ReadDescent1Models(t, out)) return false;
  // What follows the models has one size in each edition, and the game
  // writes its bitmap translations right after it: the edition whose
  // tables end there is the file's; a file that fits neither (its
  // translations cut short, say) is taken for the PC edition's. Should
  // that reading fail, the other edition's is tried: a Macintosh file
  // whose translations lost 10 bytes ends where a PC file would.
  const uint64_t rest = static_cast<uint64_t>(t.in.position) + kD1TablesAfterGauges + kD1BitmapTranslations * 2;
  const bool pcFits = rest + kD1Gauges * 2 == tablesEnd;
  const bool macFits = rest + kD1MacGauges * 2 == tablesEnd;
  const ByteReader models = t.in;
  const GameData common = out;
  if (ReadDescent1Rest(t, macFits, out)) return true;
  const std::string firstError = error;
  const bool firstRanShort = t.ranShort;
  error.clear();
  t.ranShort = false;
  t.in = models;
  out = common;
  if (ReadDescent1Rest(t, !macFits, out)) return true;
  // The edition the file's size tells says best what is wrong; of a file
  // that fits neither, most likely cut short, a reading that ran out of
  // bytes does.
  if (pcFits || macFits || firstRanShort || !t.ranShort) error = firstError;
  return false;
}

// ---- Descent 2 ----

// The demo HAM's sounds, which the models do not need: what of them its
// sound table says the file holds and it does not.
std::string DemoSoundsShortfall(const uint8_t* data, uint32_t size, int32_t soundOffset) {
  const uint32_t kSoundHeaderBytes = 20;
  ByteReader in(data, size);
  int32_t n = 0;
  if (soundOffset < 0 || !in.Seek(static_cast<uint32_t>(soundOffset)) || !in.ReadInt32(n))
    return Format(_("the file ends at byte %u, before the sound data it places at byte %d: it is cut short after its "
                    "tables"),
                  size, soundOffset);
  size_t headers = 0;
  if (n < 0 || !CheckedMulAdd(static_cast<uint32_t>(n), kSoundHeaderBytes, 0, in.Remaining(), headers))
    return Format(TranslatePlural("its sound table of %d sounds at byte %d does not fit in the file's %u bytes: it is "
                                  "cut short",
                                  "its sound table of %d sounds at byte %d does not fit in the file's %u bytes: it is "
                                  "cut short",
                                  size),
                  n, soundOffset, size);
  const uint64_t start = in.position + static_cast<uint64_t>(headers);
  uint64_t end = start;
  for (int32_t i = 0; i < n; ++i) {
    uint8_t name[8];
    int32_t length = 0, dataLength = 0, offset = 0;
    in.ReadBytes(name, sizeof name);
    in.ReadInt32(length);
    in.ReadInt32(dataLength);
    in.ReadInt32(offset);
    if (offset >= 0 && dataLength >= 0)
      end = std::max<uint64_t>(end, start + static_cast<uint64_t>(offset) + static_cast<uint64_t>(dataLength));
  }
  if (end <= size) return "";
  return Format(TranslatePlural("its sound table says its sounds end at byte %u, but the file has %u bytes: it is cut "
                                "short",
                                "its sound table says its sounds end at byte %u, but the file has %u bytes: it is cut "
                                "short",
                                size),
                end, size);
}

bool ReadHam(const uint8_t* data, uint32_t size, GameData& out, std::string& error) {
  TableReader t(data, size, error);
  t.in.Skip(4);
  if (!t.Int32(N_("version"), out.version)) return false;
  if (out.version != static_cast<int32_t>(kD2Version) && out.version != static_cast<int32_t>(kD2DemoVersion))
    return t.Fail(Format(_("a HAM file of version %d (versions 2 and 3 are known)"), out.version));
  const bool demo = out.version == static_cast<int32_t>(kD2DemoVersion);
  int32_t soundOffset = 0, n = 0;
  if (demo && !t.Int32(N_("sound data offset"), soundOffset)) return false;
  int32_t robots = 0, joints = 0, weapons = 0, models = 0, objectBitmaps = 0, reactors = 0;
  if (!t.Count(N_("textures"), n) || !t.Skip(N_("textures"), static_cast<uint32_t>(n), 2 + kDescent2TmapInfoBytes) ||
      !t.Count(N_("sounds"), n) || !t.Skip(N_("sounds"), static_cast<uint32_t>(n), 2) ||
      !t.SkipCounted(N_("vclips"), kVclipBytes) || !t.SkipCounted(N_("eclips"), kEclipBytes) ||
      !t.SkipCounted(N_("wclips"), kDescent2WclipBytes) || !t.Count(N_("robot types"), robots) ||
      !t.Robots(static_cast<uint32_t>(robots), false, out.robots, 0) || !t.Count(N_("robot joints"), joints) ||
      !t.Joints(static_cast<uint32_t>(joints), out.joints, 0) || !t.Count(N_("weapons"), weapons) ||
      !t.Weapons(static_cast<uint32_t>(weapons), demo ? kDescent2Weapon2Bytes : kDescent2WeaponBytes, false,
                 out.weapons, 0) ||
      !t.SkipCounted(N_("powerups"), kPowerupBytes) || !t.Count(N_("polygon models"), models) ||
      !t.Models(static_cast<uint32_t>(models), out.models, 0) ||
      !t.DyingAndDead(out.models, 0, static_cast<uint32_t>(models)) || !t.Count(N_("gauges"), n) ||
      !t.Skip(N_("gauges"), static_cast<uint32_t>(n), 4) || !t.Count(N_("object bitmaps"), objectBitmaps) ||
      !t.UInt16s(N_("object bitmaps"), static_cast<uint32_t>(objectBitmaps), out.objectBitmaps) ||
      !t.UInt16s(N_("object bitmap pointers"), static_cast<uint32_t>(objectBitmaps), out.objectBitmapPointers) ||
      !t.PlayerShipRecord(out.playerShip) || !t.Count(N_("cockpits"), n) ||
      !t.Skip(N_("cockpits"), static_cast<uint32_t>(n), 2) ||
      !t.Int32(N_("first multiplayer bitmap"), out.firstMultiplayerBitmap) || !t.Count(N_("reactors"), reactors))
    return false;
  if (!t.Each(N_("reactors"), static_cast<uint32_t>(reactors), kReactorBytes, out.reactors, 0,
              [&](ByteReader in, Reactor& r, size_t number) {
                ReadReactor(in, r);
                if (r.gunCount >= 0 && r.gunCount <= static_cast<int32_t>(kMaxReactorGuns)) return true;
                return t.Fail(Format(_("reactor %u claims %d guns (a reactor has 0 to %u)"), number, r.gunCount,
                                     kMaxReactorGuns));
              }))
    return false;
  if (!t.Int32(N_("marker model"), out.markerModel)) return false;
  if (demo &&
      (!t.Int32(N_("exit model"), out.exitModel) || !t.Int32(N_("destroyed exit model"), out.destroyedExitModel)))
    return false;
  out.layout = kGameDataHam;
  if (demo) out.shortfall = DemoSoundsShortfall(data, size, soundOffset);
  return true;
}

// A count of records that continue a table at `first`, within the game's `max`.
bool AddOnCount(TableReader& t, const char* table, uint32_t first, uint32_t max, int32_t& n) {
  if (!t.Count(table, n)) return false;
  if (static_cast<uint64_t>(first) + static_cast<uint32_t>(n) >= max)
    return t.Fail(Format(_("its %u %s after the full game's %u are more than the game holds (%u)"),
                         static_cast<uint32_t>(n), Translate(table), first, max - 1));
  return true;
}

bool ReadAddOnHam(const uint8_t* data, uint32_t size, GameData& out, std::string& error) {
  TableReader t(data, size, error);
  t.in.Skip(4);
  int32_t weapons = 0, robots = 0, joints = 0, models = 0, bitmaps = 0, pointers = 0;
  if (!t.Int32(N_("version"), out.version) || !AddOnCount(t, N_("weapons"), kD2Weapons, kD2MaxWeapons, weapons) ||
      !t.Weapons(static_cast<uint32_t>(weapons), kDescent2WeaponBytes, false, out.weapons, kD2Weapons) ||
      !AddOnCount(t, N_("robot types"), kD2Robots, kD2MaxRobots, robots) ||
      !t.Robots(static_cast<uint32_t>(robots), false, out.robots, kD2Robots) ||
      !AddOnCount(t, N_("robot joints"), kD2Joints, kD2MaxJoints, joints) ||
      !t.Joints(static_cast<uint32_t>(joints), out.joints, kD2Joints) ||
      !AddOnCount(t, N_("polygon models"), kD2Models, kD2MaxModels, models) ||
      !t.Models(static_cast<uint32_t>(models), out.models, kD2Models) ||
      !t.DyingAndDead(out.models, kD2Models, static_cast<uint32_t>(models)) ||
      !AddOnCount(t, N_("object bitmaps"), kD2ObjectBitmaps, kD2MaxObjectBitmaps, bitmaps) ||
      !t.UInt16s(N_("object bitmaps"), static_cast<uint32_t>(bitmaps), out.objectBitmaps, kD2ObjectBitmaps) ||
      !AddOnCount(t, N_("object bitmap pointers"), kD2ObjectBitmapPointers, kD2MaxObjectBitmaps, pointers) ||
      !t.UInt16s(N_("object bitmap pointers"), static_cast<uint32_t>(pointers), out.objectBitmapPointers,
                 kD2ObjectBitmapPointers))
    return false;
  out.layout = kGameDataAddOnHam;
  return true;
}

// The number an HXM record replaces, within the game's `max`.
bool HxmNumber(TableReader& t, const char* what, uint32_t max, uint32_t& number) {
  int32_t n = 0;
  if (!t.Int32(what, n)) return false;
  if (n < 0 || static_cast<uint32_t>(n) >= max)
    return t.Fail(Format(_("it replaces %s %d, outside the game's 0 to %u at byte %u"), Translate(what), n, max - 1,
                         t.in.position));
  number = static_cast<uint32_t>(n);
  return true;
}

// A count of HXM records of `bytes` each after their number, bounded by
// the bytes that remain before anything is read.
bool HxmCount(TableReader& t, const char* table, uint32_t bytes, int32_t& n) {
  if (!t.Count(table, n)) return false;
  size_t total = 0;
  if (!CheckedMulAdd(static_cast<uint32_t>(n), 4 + static_cast<uint64_t>(bytes), 0, t.in.Remaining(), total))
    return t.Short(Format(_("its %u replaced %s do not fit in the %u bytes that remain at byte %u"),
                          static_cast<uint32_t>(n), Translate(table), t.in.Remaining(), t.in.position));
  return true;
}

bool ReadHxm(const uint8_t* data, uint32_t size, GameData& out, std::string& error) {
  TableReader t(data, size, error);
  t.in.Skip(4);
  if (!t.Int32(N_("version"), out.version)) return false;
  if (out.version < 1) return t.Fail(Format(_("an HXM file of version %d (1 or later is known)"), out.version));
  int32_t n = 0;
  uint32_t number = 0;
  if (!HxmCount(t, N_("robot types"), kDescent2RobotBytes, n)) return false;
  for (int32_t i = 0; i < n; ++i)
    if (!HxmNumber(t, N_("robot type"), kD2MaxRobots, number) || !t.Robots(1, false, out.robots, number)) return false;
  if (!HxmCount(t, N_("robot joints"), kJointBytes, n)) return false;
  for (int32_t i = 0; i < n; ++i)
    if (!HxmNumber(t, N_("joint"), kD2MaxJoints, number) || !t.Joints(1, out.joints, number)) return false;
  if (!HxmCount(t, N_("polygon models"), kPolymodelBytes + 8, n)) return false;
  for (int32_t i = 0; i < n; ++i)
    if (!HxmNumber(t, N_("model"), kD2MaxModels, number) || !t.Models(1, out.models, number) ||
        !t.Int32(N_("dying model"), out.models[number].dyingModel) ||
        !t.Int32(N_("dead model"), out.models[number].deadModel))
      return false;
  const char* tables[] = {N_("object bitmaps"), N_("object bitmap pointers")};
  std::vector<int32_t>* targets[] = {&out.objectBitmaps, &out.objectBitmapPointers};
  for (int k = 0; k < 2; ++k) {
    if (!HxmCount(t, tables[k], 2, n)) return false;
    for (int32_t i = 0; i < n; ++i)
      if (!HxmNumber(t, k == 0 ? N_("object bitmap") : N_("object bitmap pointer"), kD2MaxObjectBitmaps, number) ||
          !t.UInt16s(tables[k], 1, *targets[k], number))
        return false;
  }
  out.layout = kGameDataHxm;
  return true;
}

template <typename T>
void CopyPresent(const std::vector<T>& from, std::vector<T>& to) {
  if (to.size() < from.size()) to.resize(from.size());
  for (size_t i = 0; i < from.size(); ++i)
    if (from[i].present) to[i] = from[i];
}

void CopyFilled(const std::vector<int32_t>& from, std::vector<int32_t>& to) {
  if (to.size() < from.size()) to.resize(from.size(), -1);
  for (size_t i = 0; i < from.size(); ++i)
    if (from[i] >= 0) to[i] = from[i];
}

template <typename T>
size_t LastPresent(const std::vector<T>& v) {
  size_t n = v.size();
  while (n > 0 && !v[n - 1].present) --n;
  return n;
}

}  // namespace

const char* GameDataLayoutName(GameDataLayout layout) {
  switch (layout) {
    case kGameDataDescent1Pig:
      return _("Descent 1 PIG (registered)");
    case kGameDataDescent1MacPig:
      return _("Descent 1 PIG (registered, Macintosh)");
    case kGameDataHam:
      return _("Descent 2 HAM");
    case kGameDataAddOnHam:
      return _("Descent 2 add-on HAM");
    case kGameDataHxm:
      return _("Descent 2 HXM");
  }
  return "";
}

bool ReadGameData(const uint8_t* data, uint32_t size, GameData& out, std::string& error) {
  out = GameData();
  error.clear();
  bool ok = false;
  if (size >= 4 && std::memcmp(data, "HAM!", 4) == 0)
    ok = ReadHam(data, size, out, error);
  else if (size >= 4 && std::memcmp(data, "MAHX", 4) == 0)
    ok = ReadAddOnHam(data, size, out, error);
  else if (size >= 4 && std::memcmp(data, "HXM!", 4) == 0)
    ok = ReadHxm(data, size, out, error);
  else if (size >= 4 && std::memcmp(data, "PPIG", 4) == 0)
    error = _("a Descent 2 PIG, which holds bitmaps only: its models are in a HAM file");
  else if (size >= 3 && std::memcmp(data, "DHF", 3) == 0)
    error = _("a HOG archive, not game data: its models are its .pof entries");
  else
    ok = ReadDescent1Pig(data, size, out, error);
  if (!ok) out = GameData();
  return ok;
}

bool ApplyGameDataOverlay(GameData& base, const GameData& overlay, std::string& error) {
  if (base.layout != kGameDataHam) {
    error =
        Format(_("an add-on HAM or HXM applies over a Descent 2 HAM, not over a %s"), GameDataLayoutName(base.layout));
    return false;
  }
  if (overlay.layout == kGameDataAddOnHam) {
    const struct {
      const char* table;
      size_t has, needs;
    } needs[] = {{N_("weapons"), base.weapons.size(), kD2Weapons},
                 {N_("robot types"), base.robots.size(), kD2Robots},
                 {N_("robot joints"), base.joints.size(), kD2Joints},
                 {N_("polygon models"), base.models.size(), kD2Models}};
    for (const auto& n : needs)
      if (n.has < n.needs) {
        error = Format(_("the add-on HAM continues the full game's %u %s, but its base has %u (it needs DESCENT2.HAM)"),
                       n.needs, Translate(n.table), n.has);
        return false;
      }
    // The game drops what a previous add-on added, then adds its own.
    base.weapons.resize(std::max<size_t>(kD2Weapons, overlay.weapons.size()));
    base.robots.resize(std::max<size_t>(kD2Robots, overlay.robots.size()));
    base.joints.resize(std::max<size_t>(kD2Joints, overlay.joints.size()));
    base.models.resize(std::max<size_t>(kD2Models, overlay.models.size()));
  } else if (overlay.layout == kGameDataHxm) {
    const struct {
      const char* what;
      size_t last, has;
    } fits[] = {{N_("robot type"), LastPresent(overlay.robots), base.robots.size()},
                {N_("joint"), LastPresent(overlay.joints), base.joints.size()},
                {N_("model"), LastPresent(overlay.models), base.models.size()}};
    for (const auto& f : fits)
      if (f.last > f.has) {
        error = Format(_("the HXM replaces %s %u, but its base has only %u (0 to %d)"), Translate(f.what), f.last - 1,
                       f.has, static_cast<int64_t>(f.has) - 1);
        return false;
      }
  } else {
    error = Format(_("a %s does not apply over another file"), GameDataLayoutName(overlay.layout));
    return false;
  }
  CopyPresent(overlay.weapons, base.weapons);
  CopyPresent(overlay.robots, base.robots);
  CopyPresent(overlay.joints, base.joints);
  CopyPresent(overlay.models, base.models);
  CopyFilled(overlay.objectBitmaps, base.objectBitmaps);
  CopyFilled(overlay.objectBitmapPointers, base.objectBitmapPointers);
  return true;
}
