/*
 * Builds an HXM that replaces models of a Descent 2 HAM, together with the robot records, joints
 * and object bitmap entries they need. WriteHxm first settles which models are replaced, then
 * marks what the remaining models and robots still use, and then fits in the new models one by
 * one: PlaceTextures finds pointer slots, PlanJoints finds joints, RobotRecord patches the robot
 * types. These steps share the taken flags, so earlier models in the list choose first. The bytes
 * are written after the last model has found its place, and a refusal leaves the output empty.
 */
#include "poftool/archive/hxm_writer.h"

#include <algorithm>
#include <map>

#include "dll/common/byte_reader.h"
#include "poftool/archive/game_models.h"
#include "poftool/archive/name_match.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

namespace {

// The game's tables.
const size_t kObjectBitmapSlots = 600;  // object bitmaps and their pointers
const size_t kModelTextures = 100;      // the texture list a model is drawn with
const uint32_t kTeamColourPointers = 2 * 8;
const size_t kRobotRecordBytes = 480;
// Where the fields a model file gives lie in a Descent 2 robot record.
const size_t kGunPointsAt = 4;
// A gun point takes 12 bytes, so the 96 bytes from 4 to here hold eight of them.
const size_t kGunSubmodelsAt = 100;
const size_t kGunCountAt = 118;
// A list takes 4 bytes, ordered by gun and then by state: with five states, gun 2's list for state
// 3 lies at 296 + 4 * (2 * 5 + 3) = 348.
const size_t kJointListsAt = 296;

// Parents are stored in one unsigned byte, so a negative parent is written as this value.
const uint8_t kNoParent = 255;

void PutU8(std::vector<uint8_t>& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
// Low byte first: 0x1234 becomes 34 12. Higher bits are dropped, so a negative 16-bit value
// converted to unsigned keeps its two's complement form.
void PutU16(std::vector<uint8_t>& b, uint32_t v) {
  PutU8(b, v & 0xFF);
  PutU8(b, (v >> 8) & 0xFF);
}
void PutI32(std::vector<uint8_t>& b, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  PutU16(b, u & 0xFFFF);
  PutU16(b, u >> 16);
}
void PutVector(std::vector<uint8_t>& b, const FixVector& v) {
  PutI32(b, v.x);
  PutI32(b, v.y);
  PutI32(b, v.z);
}
// Overwrites four bytes in place, low byte first, and does not grow the vector: at + 4 must not
// exceed its size. WriteHxm checks the record length before RobotRecord gets here.
void SetI32At(std::vector<uint8_t>& b, size_t at, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(u >> (8 * k));
}
void SetU16At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

FixVector Fix(const PofVector& v) { return {v.x, v.y, v.z}; }


// The box of the points a submodel's code defines first (DEFPOINTS or
// DEFPSTART at its code offset), as the game's converter finds it; zero
// when its code starts otherwise.
void SubmodelBox(const std::vector<uint8_t>& code, int32_t at, FixVector& min, FixVector& max) {
  // The early returns below leave this zero box as the result.
  min = max = FixVector();
  if (at < 0 || static_cast<size_t>(at) >= code.size()) return;
  ByteReader in(code.data(), static_cast<uint32_t>(code.size()));
  uint16_t op = 0, n = 0;
  in.Seek(static_cast<uint32_t>(at));
  if (!in.ReadUInt16(op) || (op != 1 && op != 7) || !in.ReadUInt16(n) || n == 0) return;
  if (op == 7) in.Skip(4);  // first point number, padding
  for (uint16_t i = 0; i < n; ++i) {
    FixVector p;
    // When the code ends in the middle of the points, the box of those read so far stands.
    if (!in.ReadInt32(p.x) || !in.ReadInt32(p.y) || !in.ReadInt32(p.z)) return;
    // The first point has to seed both corners. Starting from the zero box would pull the origin
    // in: points at x = 5 and x = 8 would give 0 to 8 instead of 5 to 8.
    if (i == 0) {
      min = max = p;
      continue;
    }
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
  }
}

// The model a user names: its number, or its name with or without ".pof".
int32_t FindModel(const GameData& base, const std::vector<GameModel>& named, const std::string& name) {
  // Up to four digits are taken as a number, which also keeps stoi in range. A number the base has
  // no model for gives -1 at once and is not tried as a name.
  if (!name.empty() && name.size() <= 4 && name.find_first_not_of("0123456789") == std::string::npos) {
    const int32_t n = std::stoi(name);
    return static_cast<size_t>(n) < base.models.size() && base.models[static_cast<size_t>(n)].present ? n : -1;
  }
  for (const GameModel& m : named)
    if (SameNameIgnoringCase(m.name, name) || SameNameIgnoringCase(m.name + ".pof", name)) return m.number;
  return -1;
}

// The lowest run of `count` slots below `end` where ok(slot, k) holds for
// the k-th of each; -1 for none.
template <typename Ok>
int32_t LowestRun(size_t count, size_t end, Ok ok) {
  // With slots 0 and 2 of 5 refused, a run of 2 starts at 3. A count above `end` gives -1 without
  // a single test, and a count of 0 would give 0, so both callers leave before asking for an empty
  // run.
  for (size_t start = 0; start + count <= end; ++start) {
    size_t k = 0;
    while (k < count && ok(start + k, k)) ++k;
    if (k == count) return static_cast<int32_t>(start);
  }
  return -1;
}

// Counts free slots only, for the refusal text of PlaceTextures: free, free, taken, free gives 2.
// Taken slots that could be shared are not part of it.
size_t LongestRun(const std::vector<bool>& taken) {
  size_t best = 0, run = 0;
  for (bool t : taken) {
    run = t ? 0 : run + 1;
    best = std::max(best, run);
  }
  return best;
}

// The state of the object bitmap tables as the HXM leaves them.
struct TextureSlots {
  // A slot in `pointers` holds an index into `bitmaps`, and an entry there holds a PIG bitmap
  // number counted from 1. The two flag lists follow the same indices, and their entries go from
  // false to true and not back.
  std::vector<int32_t> bitmaps, pointers;  // 600 each; -1 where the base fills none
  std::vector<bool> pointerTaken;          // used by what stays, or by a model already placed
  std::vector<bool> bitmapTaken;           // named by a taken pointer
};

// True when the slot already leads to one of `numbers`. The index is checked first, since a slot
// may hold -1. Any frame of an animation counts as a match, not just the first.
bool Matches(const TextureSlots& t, size_t slot, const std::vector<int32_t>& numbers) {
  const int32_t e = t.pointers[slot];
  if (e < 0 || static_cast<size_t>(e) >= kObjectBitmapSlots) return false;
  return std::find(numbers.begin(), numbers.end(), t.bitmaps[static_cast<size_t>(e)]) != numbers.end();
}

// Texture i of the model at pointer slot first + i, by the bitmap numbers
// of its name (every frame of an animation; the first is the one to write).
bool PlaceTextures(TextureSlots& t, uint16_t& first, const std::vector<std::vector<int32_t>>& numbers,
                   const std::vector<std::string>& names, std::string& error) {
  const size_t k = numbers.size();
  if (k == 0) return true;
  // A taken slot can still serve if it already shows the wanted bitmap, for then it is shared and
  // not changed.
  auto fits = [&](size_t slot, size_t i) { return !t.pointerTaken[slot] || Matches(t, slot, numbers[i]); };
  int32_t start = -1;
  // The model's old place is tried first, where pointers may already match and then need no entry
  // in the file.
  if (first + k <= kObjectBitmapSlots) {
    size_t i = 0;
    while (i < k && fits(first + i, i)) ++i;
    if (i == k) start = first;
  }
  if (start < 0) start = LowestRun(k, kObjectBitmapSlots, fits);
  if (start < 0) {
    error = Format(_("its textures need %u object bitmap pointers in a row, and the game's %u have at most %u free in "
                     "a row (an HXM replaces pointers, it adds none)"),
                   k, kObjectBitmapSlots, LongestRun(t.pointerTaken));
    return false;
  }
  // A slot that does not match is a free one, as `fits` lets no other through, so the rewriting
  // below leaves the pointers of other models alone.
  for (size_t i = 0; i < k; ++i) {
    const size_t slot = static_cast<size_t>(start) + i;
    if (!Matches(t, slot, numbers[i])) {
      int32_t entry = -1;
      // An entry that already holds one of the frames is reused, whether it is taken or not, since
      // its value does not change.
      for (size_t e = 0; e < kObjectBitmapSlots && entry < 0; ++e)
        if (std::find(numbers[i].begin(), numbers[i].end(), t.bitmaps[e]) != numbers[i].end())
          entry = static_cast<int32_t>(e);
      // Otherwise an entry is filled that no taken pointer names and that holds no bitmap (0 or
      // -1). An unused entry with a real bitmap number is left as it is.
      for (size_t e = 0; e < kObjectBitmapSlots && entry < 0; ++e)
        if (!t.bitmapTaken[e] && t.bitmaps[e] <= 0) {
          entry = static_cast<int32_t>(e);
          t.bitmaps[e] = numbers[i].front();
        }
      if (entry < 0) {
        error = Format(_("no object bitmap is free for its texture %u, %s (the game's %u are in use)"), i, names[i],
                       kObjectBitmapSlots);
        return false;
      }
      t.pointers[slot] = entry;
    }
    // Both marks are set at once, so that later textures and models neither move this pointer nor
    // refill its entry.
    t.pointerTaken[slot] = true;
    t.bitmapTaken[static_cast<size_t>(t.pointers[slot])] = true;
  }
  first = static_cast<uint16_t>(start);
  return true;
}

// The joint lists of robot type `r` that the game reads: each gun's and
// the body's.
template <typename Each>
void EachJoint(const RobotType& r, size_t joints, Each each) {
  // The gun count is held between 0 and the maximum, and the body's list comes after the guns': a
  // robot without guns has list 0 alone. Joints outside the table are skipped without an error.
  const int32_t lists = std::min<int32_t>(std::max<int32_t>(r.gunCount, 0), static_cast<int32_t>(kMaxRobotGuns)) + 1;
  for (int32_t g = 0; g < lists; ++g)
    for (const JointList& l : r.animationStates[g])
      for (int32_t j = l.offset; j < l.offset + l.count; ++j)
        if (j >= 0 && static_cast<size_t>(j) < joints) each(static_cast<size_t>(j));
}

// Row g belongs to gun g and the row after the last gun to the body, the same order as in the
// robot record.
typedef JointList RobotLists[kMaxRobotGuns + 1][kAnimationStates];

// The joints that pose `file` for the robot types `robots` (all of one
// model, so posed alike by the same joints), and the lists that name them.
bool PlanJoints(const GameData& base, const std::vector<size_t>& robots, const PofFile& file,
                std::vector<bool>& jointTaken, std::map<size_t, RobotJoint>& joints, RobotLists& lists,
                std::string& error) {
  const size_t n = file.submodels.size();
  const int32_t gunCount = static_cast<int32_t>(file.guns.size());
  // Which list poses each submodel: the gun's whose submodel it leads to
  // through its parents, else the body's; the body itself never turns.
  std::vector<int32_t> list(n, gunCount);
  // No list has number -1, so submodel 0 gets no joint. The file must have a submodel, which
  // WriteHxm checks beforehand.
  list[0] = -1;
  for (const PofGun& g : file.guns) {
    int32_t s = g.submodel;
    // With gun 0 on submodel 2, whose parent is 1, list 0 poses both 2 and 1, while a submodel 3
    // off that path stays with the body. Where the paths of two guns meet, the later gun takes the
    // shared part. The step count ends the walk even if parents form a loop.
    for (size_t steps = 0; s > 0 && static_cast<size_t>(s) < n && steps < n; ++steps) {
      list[static_cast<size_t>(s)] = g.id;
      s = file.submodels[static_cast<size_t>(s)].parent;
    }
  }
  // `own` marks the joints these robot types used before, less those that a robot left alone or an
  // earlier model holds.
  std::vector<bool> own(jointTaken.size(), false);
  for (size_t r : robots) EachJoint(base.robots[r], jointTaken.size(), [&](size_t j) { own[j] = !jointTaken[j]; });
  size_t free = 0;
  for (bool t : jointTaken) free += t ? 0 : 1;
  for (auto& gun : lists)
    for (JointList& l : gun) l = JointList();
  // Each pair of list and state needs a run of its own, since a list is just an offset and a
  // count. A robot with 4 submodels needs 3 joints per state, 15 over five states, but not all in
  // one run.
  for (int32_t g = 0; g <= gunCount; ++g)
    for (uint32_t state = 0; state < kAnimationStates; ++state) {
      std::vector<size_t> submodels;
      for (size_t s = 1; s < n; ++s)
        if (list[s] == g) submodels.push_back(s);
      if (submodels.empty()) continue;
      const size_t count = submodels.size();
      // The robot's former joints come first, which leaves other free ones to later models; only
      // when they hold no such run is any free joint taken.
      int32_t start = LowestRun(count, jointTaken.size(), [&](size_t j, size_t) { return own[j] && !jointTaken[j]; });
      if (start < 0) start = LowestRun(count, jointTaken.size(), [&](size_t j, size_t) { return !jointTaken[j]; });
      if (start < 0) {
        error = Format(_("robot type %u needs %u joints (%u states of its %u moving submodels) in runs, and of the "
                         "base's %u joints %u are free for it (an HXM replaces joints, it adds none)"),
                       robots.front(), kAnimationStates * (n - 1), kAnimationStates, n - 1, jointTaken.size(), free);
        return false;
      }
      for (size_t k = 0; k < count; ++k) {
        const size_t j = static_cast<size_t>(start) + k;
        // Marked right away, or the next state would be given the same run.
        jointTaken[j] = true;
        RobotJoint joint;
        joint.present = true;
        joint.submodel = static_cast<int16_t>(submodels[k]);
        // A submodel the animation does not cover still gets its joint, with the angles a new
        // RobotJoint starts with.
        if (file.hasAnimation && state < file.animation.size() && submodels[k] < file.animation[state].size()) {
          const PofAngles& a = file.animation[state][submodels[k]];
          joint.angles = {a.pitch, a.bank, a.heading};
        }
        joints[j] = joint;
      }
      lists[g][state] = {static_cast<int16_t>(count), static_cast<int16_t>(start)};
    }
  return true;
}

// Robot type `r`'s record: the base's, with the guns of `file` (by number)
// and the joint lists that pose it.
std::vector<uint8_t> RobotRecord(const RobotType& r, const PofFile& file, const RobotLists& lists) {
  std::vector<PofGun> guns = file.guns;
  // The record knows a gun by its position alone, so the guns must stand in the order of their
  // ids.
  std::sort(guns.begin(), guns.end(), [](const PofGun& a, const PofGun& b) { return a.id < b.id; });
  std::vector<uint8_t> record = r.record;
  // All gun slots are written, so that guns of the base beyond the new count do not linger. Gun
  // 2's y lies at 4 + 24 + 4 = 32.
  for (size_t g = 0; g < kMaxRobotGuns; ++g) {
    const bool has = g < guns.size();
    const PofVector p = has ? guns[g].point : PofVector();
    SetI32At(record, kGunPointsAt + 12 * g, p.x);
    SetI32At(record, kGunPointsAt + 12 * g + 4, p.y);
    SetI32At(record, kGunPointsAt + 12 * g + 8, p.z);
    record[kGunSubmodelsAt + g] = has ? static_cast<uint8_t>(guns[g].submodel) : 0;
  }
  record[kGunCountAt] = static_cast<uint8_t>(guns.size());
  // The bound is inclusive because there is one more row than guns. Rows PlanJoints left empty are
  // written too and replace the base's old lists.
  for (size_t g = 0; g <= kMaxRobotGuns; ++g)
    for (uint32_t state = 0; state < kAnimationStates; ++state) {
      const size_t at = kJointListsAt + 4 * (g * kAnimationStates + state);
      SetU16At(record, at, static_cast<uint16_t>(lists[g][state].count));
      SetU16At(record, at + 2, static_cast<uint16_t>(lists[g][state].offset));
    }
  return record;
}

}  // namespace

// The order and width of the fields are the file format, so neither may change. The arrays are
// written at full length whatever submodelCount says, which gives each record the same size.
void PutPolymodel(std::vector<uint8_t>& b, const PolygonModel& m, int32_t dataPointer) {
  PutI32(b, m.submodelCount);
  PutI32(b, m.bytecodeSize);
  PutI32(b, dataPointer);
  for (int32_t p : m.submodelPointers) PutI32(b, p);
  for (const FixVector& v : m.submodelOffsets) PutVector(b, v);
  for (const FixVector& v : m.submodelNormals) PutVector(b, v);
  for (const FixVector& v : m.submodelPoints) PutVector(b, v);
  for (int32_t r : m.submodelRadii) PutI32(b, r);
  for (uint8_t p : m.submodelParents) PutU8(b, p);
  for (const FixVector& v : m.submodelMins) PutVector(b, v);
  for (const FixVector& v : m.submodelMaxs) PutVector(b, v);
  PutVector(b, m.mins);
  PutVector(b, m.maxs);
  PutI32(b, m.radius);
  PutU8(b, m.textureCount);
  PutU16(b, m.firstTexture);
  PutU8(b, m.simplerModel);
}

bool WriteHxm(const GameData& base, const PigFile& pig, const std::vector<HxmModel>& models, HxmEngineLimits limits,
              std::vector<uint8_t>& file, std::vector<HxmLine>& notes, HxmLine& refusal) {
  file.clear();
  notes.clear();
  refusal = HxmLine();
  // Returns false so that a caller can refuse in one statement. Model -1 means that the reason
  // concerns no single model.
  auto refuse = [&](int32_t model, const std::string& what) {
    refusal.model = model;
    refusal.what = what;
    file.clear();
    notes.clear();
    return false;
  };
  if (base.layout != kGameDataHam)
    return refuse(-1, Format(_("an HXM goes over a Descent 2 HAM, not over a %s"), GameDataLayoutName(base.layout)));
  if (pig.layout != kPigDescent2) {
    refuse(-1, Format(_("the textures of a Descent 2 HAM are the bitmaps of a Descent 2 PIG, not of a %s PIG"),
                      PigLayoutName(pig.layout)));
    // `refuse` does not touch this flag, so it is set after the call.
    refusal.pig = true;
    return false;
  }
  if (models.empty()) return refuse(-1, _("no model to replace"));
  const std::vector<GameModel> named = DescribeGameModels(base);

  // Which model each file replaces, and that its file fits the game.
  std::vector<int32_t> numbers;
  std::vector<bool> replaced(base.models.size(), false);
  for (size_t i = 0; i < models.size(); ++i) {
    const int32_t m = static_cast<int32_t>(i);
    const int32_t number = FindModel(base, named, models[i].name);
    if (number < 0)
      return refuse(m, Format(_("the base has no model %s (poftool list names its models)"), models[i].name));
    // Compared by number, so a model given once by number and once by name is noticed as well.
    if (replaced[static_cast<size_t>(number)]) return refuse(m, Format(_("model %d is replaced twice"), number));
    replaced[static_cast<size_t>(number)] = true;
    numbers.push_back(number);
    const PofFile& f = models[i].file;
    // The first problem found is the one reported; the later checks run only while `problem` is
    // empty.
    std::string problem = limits != nullptr ? limits(f) : "";
    if (problem.empty()) problem = CheckPofFile(f);
    if (problem.empty() && f.submodels.empty()) problem = _("no submodels");
    if (problem.empty() && f.textures.size() > kModelTextures)
      problem = Format(_("%u textures, the game draws a model with at most %u"), f.textures.size(), kModelTextures);
    if (problem.empty() && f.bytecode.size() > 0x7FFFFFFF) problem = _("its bytecode is too large");
    if (!problem.empty()) return refuse(m, problem);
  }

  // What the HXM leaves alone keeps its pointer slots and object bitmaps.
  TextureSlots slots;
  slots.bitmaps.assign(kObjectBitmapSlots, -1);
  slots.pointers.assign(kObjectBitmapSlots, -1);
  for (size_t e = 0; e < kObjectBitmapSlots && e < base.objectBitmaps.size(); ++e) slots.bitmaps[e] = base.objectBitmaps[e];
  for (size_t s = 0; s < kObjectBitmapSlots && s < base.objectBitmapPointers.size(); ++s)
    slots.pointers[s] = base.objectBitmapPointers[s];
  slots.pointerTaken.assign(kObjectBitmapSlots, false);
  slots.bitmapTaken.assign(kObjectBitmapSlots, false);
  auto take = [&](size_t from, size_t count) {
    for (size_t s = from; s < from + count && s < kObjectBitmapSlots; ++s) slots.pointerTaken[s] = true;
  };
  // Pointers of a replaced model become free, except those that a model left alone also uses.
  for (size_t i = 0; i < base.models.size(); ++i)
    if (base.models[i].present && !replaced[i]) take(base.models[i].firstTexture, base.models[i].textureCount);
  if (base.firstMultiplayerBitmap >= 0) take(static_cast<size_t>(base.firstMultiplayerBitmap), kTeamColourPointers);
  // This has to follow both kinds of take above, because an entry counts as used only through a
  // taken pointer.
  for (size_t s = 0; s < kObjectBitmapSlots; ++s) {
    const int32_t e = slots.pointers[s];
    if (slots.pointerTaken[s] && e >= 0 && static_cast<size_t>(e) < kObjectBitmapSlots)
      slots.bitmapTaken[static_cast<size_t>(e)] = true;
  }

  // The robot types rewritten: those of the models replaced.
  std::vector<bool> rewritten(base.robots.size(), false);
  for (size_t r = 0; r < base.robots.size(); ++r) {
    const RobotType& robot = base.robots[r];
    rewritten[r] = robot.present && robot.model >= 0 && static_cast<size_t>(robot.model) < replaced.size() &&
                   replaced[static_cast<size_t>(robot.model)];
  }
  // A joint shared by a rewritten robot and one left alone stays taken, or the other robot's pose
  // would change.
  std::vector<bool> jointTaken(base.joints.size(), false);
  for (size_t r = 0; r < base.robots.size(); ++r)
    if (base.robots[r].present && !rewritten[r])
      EachJoint(base.robots[r], jointTaken.size(), [&](size_t j) { jointTaken[j] = true; });

  // The maps are keyed by number, so the file lists each number once and in rising order, whatever
  // the order of `models`.
  std::map<size_t, PolygonModel> newModels;
  std::map<size_t, std::vector<uint8_t>> robots;
  std::map<size_t, RobotJoint> joints;
  for (size_t i = 0; i < models.size(); ++i) {
    const int32_t m = static_cast<int32_t>(i);
    const size_t number = static_cast<size_t>(numbers[i]);
    const PofFile& f = models[i].file;
    const PolygonModel& old = base.models[number];

    std::vector<std::vector<int32_t>> bitmapNumbers;
    for (size_t t = 0; t < f.textures.size(); ++t) {
      const PigTexture found = FindPigTexture(pig, f.textures[t]);
      if (found.frames.empty())
        return refuse(m, Format(_("texture %u, %s, is no bitmap of the PIG"), t, f.textures[t]));
      std::vector<int32_t> n;
      // The distance from the start of the PIG's bitmaps is the index, and numbers count from 1:
      // the third bitmap is 2 + 1 = 3.
      for (const PigBitmap* b : found.frames) n.push_back(static_cast<int32_t>(b - pig.bitmaps.data()) + 1);
      // Only the first frame's number can be written to an object bitmap, so it alone has to fit
      // 16 bits.
      if (n.front() > 0xFFFF)
        return refuse(
            m, Format(_("texture %u, %s, is bitmap %d of the PIG, beyond the 65535 an object bitmap can name"), t,
                      f.textures[t], n.front()));
      bitmapNumbers.push_back(n);
    }
    PolygonModel p;
    p.present = true;
    p.submodelCount = static_cast<int32_t>(f.submodels.size());
    p.bytecodeSize = static_cast<int32_t>(f.bytecode.size());
    p.bytecode = f.bytecode;
    for (size_t s = 0; s < f.submodels.size(); ++s) {
      const PofSubmodel& sub = f.submodels[s];
      p.submodelPointers[s] = sub.codeOffset;
      p.submodelOffsets[s] = Fix(sub.offset);
      p.submodelNormals[s] = Fix(sub.normal);
      p.submodelPoints[s] = Fix(sub.point);
      p.submodelRadii[s] = sub.radius;
      p.submodelParents[s] = sub.parent < 0 ? kNoParent : static_cast<uint8_t>(sub.parent);
      SubmodelBox(f.bytecode, sub.codeOffset, p.submodelMins[s], p.submodelMaxs[s]);
    }
    p.mins = Fix(f.min);
    p.maxs = Fix(f.max);
    p.radius = f.radius;
    p.textureCount = static_cast<uint8_t>(f.textures.size());
    // PlaceTextures takes this as its first choice and overwrites it with the place it finds.
    p.firstTexture = old.firstTexture;
    std::string error;
    if (!PlaceTextures(slots, p.firstTexture, bitmapNumbers, f.textures, error)) return refuse(m, error);
    const size_t simpler = old.simplerModel;
    // simplerModel counts from 1, so 5 means model 4 and replaced[4] is asked. The link is kept
    // only if that model is replaced in this file too, wherever it stands in the list.
    if (simpler > 0 && simpler - 1 < replaced.size() && replaced[simpler - 1]) {
      p.simplerModel = old.simplerModel;
    } else if (simpler > 0) {
      notes.push_back({m, false,
                       Format(_("model %u's simpler version, model %u, is let go: the game would draw the old model "
                                "from afar (replace that one too to keep a simpler version)"),
                              number, simpler - 1)});
    }
    p.dyingModel = old.dyingModel;
    p.deadModel = old.deadModel;
    newModels[number] = p;

    // Robot types that share the model also share one plan of joints, so the joints are claimed
    // once and each record names the same lists.
    std::vector<size_t> users;
    for (size_t r = 0; r < base.robots.size(); ++r)
      if (rewritten[r] && base.robots[r].model == numbers[i]) users.push_back(r);
    const bool robot = !users.empty();
    if (robot) {
      for (size_t r : users)
        if (base.robots[r].record.size() != kRobotRecordBytes)
          return refuse(m, Format(_("robot type %u's record is not that of a Descent 2 HAM"), r));
      if (f.guns.size() > kMaxRobotGuns)
        return refuse(m, Format(_("%u guns, and robot type %u holds %u"), f.guns.size(), users.front(), kMaxRobotGuns));
      RobotLists lists;
      if (!PlanJoints(base, users, f, jointTaken, joints, lists, error)) return refuse(m, error);
      for (size_t r : users) robots[r] = RobotRecord(base.robots[r], f, lists);
    }
    // A ship model of -1 turns into a huge number here and matches no model.
    const bool holdsGuns = number == static_cast<size_t>(base.playerShip.model) ||
                           std::any_of(base.reactors.begin(), base.reactors.end(), [&](const Reactor& r) {
                             return r.present && r.model == numbers[i];
                           });
    // Guns and animation that cannot be carried over give a note and not a refusal: the model
    // itself is still replaced.
    if (!robot && !f.guns.empty())
      notes.push_back({m, false,
                       holdsGuns
                           ? std::string(_("its guns stay as the base has them: an HXM replaces no player ship or "
                                           "reactor"))
                           : Format(_("its guns have no place in the data: no robot type uses model %u"), number)});
    if (!robot && f.hasAnimation)
      notes.push_back(
          {m, false, Format(_("its animation has no place in the data: no robot type uses model %u"), number)});
  }

  // No refusal follows from here on, so the file is either complete or empty.
  std::vector<uint8_t>& b = file;
  b = {'H', 'X', 'M', '!'};
  PutI32(b, 1);
  PutI32(b, static_cast<int32_t>(robots.size()));
  for (const auto& r : robots) {
    PutI32(b, static_cast<int32_t>(r.first));
    b.insert(b.end(), r.second.begin(), r.second.end());
  }
  PutI32(b, static_cast<int32_t>(joints.size()));
  for (const auto& j : joints) {
    PutI32(b, static_cast<int32_t>(j.first));
    PutU16(b, static_cast<uint16_t>(j.second.submodel));
    PutU16(b, static_cast<uint16_t>(j.second.angles.pitch));
    PutU16(b, static_cast<uint16_t>(j.second.angles.bank));
    PutU16(b, static_cast<uint16_t>(j.second.angles.heading));
  }
  PutI32(b, static_cast<int32_t>(newModels.size()));
  for (const auto& m : newModels) {
    PutI32(b, static_cast<int32_t>(m.first));
    PutPolymodel(b, m.second, 0);  // the game sets the bytecode pointer itself
    b.insert(b.end(), m.second.bytecode.begin(), m.second.bytecode.end());
    // These two numbers are not part of the polymodel record and follow the bytecode.
    PutI32(b, m.second.dyingModel);
    PutI32(b, m.second.deadModel);
  }
  // Only the entries that change.
  const std::vector<int32_t>* tables[] = {&base.objectBitmaps, &base.objectBitmapPointers};
  // Same order as `tables`: bitmaps first, then pointers, each with its own count in front.
  const std::vector<int32_t>* planned[] = {&slots.bitmaps, &slots.pointers};
  for (int k = 0; k < 2; ++k) {
    std::vector<size_t> changed;
    for (size_t e = 0; e < kObjectBitmapSlots; ++e) {
      // A base table shorter than 600 counts as -1 past its end, just as the slots were first
      // filled, so untouched entries there do not show up as changes.
      const int32_t was = e < tables[k]->size() ? (*tables[k])[e] : -1;
      if ((*planned[k])[e] != was) changed.push_back(e);
    }
    PutI32(b, static_cast<int32_t>(changed.size()));
    for (size_t e : changed) {
      PutI32(b, static_cast<int32_t>(e));
      // A changed entry holds a bitmap number checked against 65535 or an index below 600, so 16
      // bits lose nothing.
      PutU16(b, static_cast<uint32_t>((*planned[k])[e]));
    }
  }
  return true;
}
