#include "poftool/archive/pof_file.h"

#include <cstring>

#include "dll/common/byte_reader.h"
#include "dll/common/file_bytes.h"
#include "dll/common/checked_size.h"
#include "dll/pof/bytecode_walk.h"
#include "poftool/i18n/format.h"
#include "poftool/i18n/messages.h"

namespace {

const uint32_t kGunBytesVersion6 = 16;  // id, submodel, point
const uint32_t kGunBytes = 28;          // and the direction, from version 7 on
const uint32_t kAngleTripleBytes = 6;
const size_t kMaxTextureNameLength = kPofTextureNameCapacity - 1;
const size_t kMaxTableCount = 32767;  // the count fields are int16

std::string IdOf(const PofChunk& chunk) { return std::string(chunk.id, 4); }
uint32_t EndOf(const PofSpan& s) { return s.offset + s.size; }  // inside the file: never wraps

bool GunsHaveDirections(int16_t version) { return version >= 7; }

void ReadVector(ByteReader& r, PofVector& v) {
  r.ReadInt32(v.x);
  r.ReadInt32(v.y);
  r.ReadInt32(v.z);
}

// Collects the model from the walk; the first problem found is the one told.
class PofFileReader : public PofVisitor {
 public:
  PofFileReader(const uint8_t* data, PofFile& model) : data_(data), model_(model) {}

  const std::string& Error() const { return error_; }
  void Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
  }

  void Version(int16_t version) override { model_.version = version; }

  void Chunk(const PofChunk& chunk) override {
    FinishTextureTable();
    chunk_ = chunk;
    const std::string id = IdOf(chunk);
    if (static_cast<uint32_t>(chunk.length) > chunk.content.size) {
      Fail(Format(_("the %s chunk at byte %u runs past the end of the file (%d bytes, %u there)"), id, chunk.offset,
                  chunk.length, chunk.content.size));
      return;
    }
    if (IsPofChunk(chunk, "OHDR")) {
      Once(headerSeen_, chunk);
      RequireFields(chunk, kPofObjectHeaderBytes);
    } else if (IsPofChunk(chunk, "SOBJ")) {
      RequireFields(chunk, kPofSubmodelBytes);
    } else if (IsPofChunk(chunk, "TXTR")) {
      table_ = Table{true, chunk, 0, 0, chunk.content.offset + 2};
    } else if (IsPofChunk(chunk, "GUNS")) {
      Once(gunsSeen_, chunk);
      guns_ = chunk.content;
    } else if (IsPofChunk(chunk, "ANIM")) {
      Once(animationSeen_, chunk);
      animation_ = chunk.content;
    } else if (IsPofChunk(chunk, "IDTA")) {
      Once(bytecodeSeen_, chunk);
    }
  }

  void ObjectHeader(const PofObjectHeader& header) override {
    if (header.submodelCount < 0 || static_cast<uint32_t>(header.submodelCount) > kPofMaxSubmodels)
      Fail(Format(_("the OHDR chunk at byte %u counts %d submodels (0 to %u fit the game's table)"), chunk_.offset,
                  header.submodelCount, kPofMaxSubmodels));
    count_ = header.submodelCount;
    model_.radius = header.radius;
    model_.min = header.min;
    model_.max = header.max;
  }

  void Submodel(const PofSubmodelFields& s) override {
    if (s.number < 0 || static_cast<uint32_t>(s.number) >= kPofMaxSubmodels) {
      Fail(Format(_("the SOBJ chunk at byte %u is numbered %d (0 to %u fit the game's table)"), chunk_.offset, s.number,
                  kPofMaxSubmodels - 1));
      return;
    }
    const size_t n = static_cast<size_t>(s.number);
    if (submodelSeen_[n]) Fail(Format(_("a second SOBJ chunk numbered %u at byte %u"), n, chunk_.offset));
    submodelSeen_[n] = true;
    PofSubmodel& entry = submodels_[n];
    entry.parent = s.parent;
    entry.normal = s.normal;
    entry.point = s.point;
    entry.offset = s.offset;
    entry.radius = s.radius;
    entry.codeOffset = s.codeOffset;
  }

  void TextureCount(int16_t count) override {
    if (count < 0) Fail(Format(_("the TXTR chunk at byte %u counts %d names"), chunk_.offset, count));
    table_.count = count < 0 ? 0 : static_cast<uint32_t>(count);
  }

  bool TextureName(uint32_t, uint32_t, const char* name, PofSpan bytes) override {
    table_.end = EndOf(bytes) + 1;
    if (table_.end > EndOf(table_.chunk.content))
      Fail(Format(_("the names of the TXTR chunk at byte %u run past its end"), table_.chunk.offset));
    ++table_.read;
    model_.textures.push_back(name);
    return error_.empty();
  }

  void Bytecode(PofSpan content) override { model_.bytecode.assign(data_ + content.offset, data_ + EndOf(content)); }

  // What the walk cannot tell on its own, once it is over.
  void Finish() {
    FinishTextureTable();
    if (!error_.empty()) return;
    for (size_t i = 0; i < kPofMaxSubmodels; ++i) {
      if (i < static_cast<size_t>(count_) && !submodelSeen_[i])
        return Fail(Format(_("the OHDR counts %d submodels, but no SOBJ is numbered %u"), count_, i));
      if (i >= static_cast<size_t>(count_) && submodelSeen_[i])
        return Fail(Format(_("SOBJ number %u is beyond the OHDR's count of %d"), i, count_));
    }
    model_.submodels.assign(submodels_, submodels_ + count_);
    if (gunsSeen_) ReadGuns();
    if (animationSeen_) ReadAnimation();
  }

 private:
  struct Table {
    bool open;
    PofChunk chunk;
    uint32_t count;  // names it announces
    uint32_t read;   // names the walk reported
    uint32_t end;    // behind its last name's zero
  };

  void Once(bool& seen, const PofChunk& chunk) {
    if (seen) Fail(Format(_("a second %s chunk at byte %u"), IdOf(chunk), chunk.offset));
    seen = true;
  }

  // Versions 6 and 7 go on from where the fields end: their chunks must
  // hold exactly the fields. Version 8 moves to the chunk's end.
  void RequireFields(const PofChunk& chunk, uint32_t used) {
    bool fits = model_.version > 7 ? chunk.content.size >= used : chunk.content.size == used;
    if (fits) return;
    if (model_.version > 7)
      Fail(Format(_("the %s chunk at byte %u holds %u bytes for %u bytes of fields"), IdOf(chunk), chunk.offset,
                  chunk.content.size, used));
    else
      Fail(Format(_("the %s chunk at byte %u holds %u bytes for %u bytes of fields (version %d wants them exactly)"),
                  IdOf(chunk), chunk.offset, chunk.content.size, used, model_.version));
  }

  void FinishTextureTable() {
    if (!table_.open) return;
    table_.open = false;
    if (table_.chunk.content.size < 2)
      Fail(Format(_("the TXTR chunk at byte %u holds no count"), table_.chunk.offset));
    else if (table_.read < table_.count)
      Fail(Format(_("name %u of the TXTR chunk at byte %u has no closing zero"), table_.read, table_.chunk.offset));
    else if (model_.version <= 7 && table_.end != EndOf(table_.chunk.content))
      RequireFields(table_.chunk, table_.end - table_.chunk.content.offset);
  }

  // The chunk's bytes, as far as its fields reach.
  bool Fields(const PofSpan& content, uint64_t count, uint32_t each, uint32_t head, const char* id, ByteReader& r) {
    size_t bytes = 0;
    if (!CheckedMulAdd(count, each, head, content.size, bytes)) {
      Fail(Format(std::strcmp(id, "GUNS") == 0 ? _("the %s chunk holds %u bytes, too few for its %u guns")
                                               : _("the %s chunk holds %u bytes, too few for its %u angle triples"),
                  id, content.size, count));
      return false;
    }
    if (model_.version <= 7 && bytes != content.size) {
      Fail(Format(_("the %s chunk holds %u bytes for %u bytes of fields (version %d wants them exactly)"), id,
                  content.size, bytes, model_.version));
      return false;
    }
    r = ByteReader(data_ + content.offset, content.size);
    r.Skip(head);
    return true;
  }

  void ReadGuns() {
    ByteReader r(data_ + guns_.offset, guns_.size);
    int32_t count = 0;
    if (!r.ReadInt32(count)) return Fail(_("the GUNS chunk holds no count of guns"));
    if (count < 0) return Fail(Format(_("the GUNS chunk counts %d guns"), count));
    const bool directions = GunsHaveDirections(model_.version);
    ByteReader fields;
    if (!Fields(guns_, static_cast<uint32_t>(count), directions ? kGunBytes : kGunBytesVersion6, 4, "GUNS", fields))
      return;
    model_.hasGuns = true;
    model_.guns.resize(static_cast<size_t>(count));
    for (PofGun& gun : model_.guns) {
      fields.ReadInt16(gun.id);
      fields.ReadInt16(gun.submodel);
      ReadVector(fields, gun.point);
      if (directions) ReadVector(fields, gun.direction);
    }
  }

  void ReadAnimation() {
    ByteReader r(data_ + animation_.offset, animation_.size);
    int16_t states = 0;
    if (!r.ReadInt16(states)) return Fail(_("the ANIM chunk holds no count of states"));
    if (states < 0) return Fail(Format(_("the ANIM chunk counts %d states"), states));
    const uint64_t triples = static_cast<uint64_t>(states) * static_cast<uint64_t>(count_);
    ByteReader fields;
    if (!Fields(animation_, triples, kAngleTripleBytes, 2, "ANIM", fields)) return;
    model_.hasAnimation = true;
    model_.animation.assign(static_cast<size_t>(states), std::vector<PofAngles>(static_cast<size_t>(count_)));
    // Submodel by submodel, each with its angles of every state.
    for (size_t m = 0; m < static_cast<size_t>(count_); ++m)
      for (size_t s = 0; s < static_cast<size_t>(states); ++s) {
        PofAngles& a = model_.animation[s][m];
        fields.ReadInt16(a.pitch);
        fields.ReadInt16(a.bank);
        fields.ReadInt16(a.heading);
      }
  }

  const uint8_t* data_;
  PofFile& model_;
  std::string error_;
  PofChunk chunk_ = {};  // the chunk being read
  Table table_ = {};
  bool headerSeen_ = false, gunsSeen_ = false, animationSeen_ = false, bytecodeSeen_ = false;
  int32_t count_ = 0;
  PofSubmodel submodels_[kPofMaxSubmodels];
  bool submodelSeen_[kPofMaxSubmodels] = {};
  PofSpan guns_ = {0, 0};
  PofSpan animation_ = {0, 0};
};

// Appends the file's little-endian fields.
struct FileWriter {
  std::vector<uint8_t>& bytes;

  void U8(uint8_t v) { bytes.push_back(v); }
  void I16(int16_t v) {
    uint16_t u = static_cast<uint16_t>(v);
    U8(static_cast<uint8_t>(u));
    U8(static_cast<uint8_t>(u >> 8));
  }
  void I32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(u >> (8 * i)));
  }
  void Vector(const PofVector& v) {
    I32(v.x);
    I32(v.y);
    I32(v.z);
  }
  void Text(const char* s, size_t n) { bytes.insert(bytes.end(), s, s + n); }

  // Starts a chunk; EndChunk fills in its length.
  size_t BeginChunk(const char* id) {
    Text(id, 4);
    size_t at = bytes.size();
    I32(0);
    return at;
  }
  // In version 8 a chunk that others follow is padded so that the next
  // begins at a 4-byte file offset.
  void EndChunk(size_t lengthAt, bool pad) {
    while (pad && bytes.size() % 4 != 0) U8(0);
    uint32_t length = static_cast<uint32_t>(bytes.size() - lengthAt - 4);
    for (int i = 0; i < 4; ++i) bytes[lengthAt + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  }
};

std::string CheckTree(const std::vector<PofSubmodel>& submodels, size_t bytecodeSize) {
  const size_t n = submodels.size();
  for (size_t i = 0; i < n; ++i) {
    const PofSubmodel& s = submodels[i];
    if (s.parent != -1 && (s.parent < 0 || static_cast<size_t>(s.parent) >= n || static_cast<size_t>(s.parent) == i))
      return Format(_("submodel %u has parent %d (-1 or another of the %u submodels)"), i, s.parent, n);
    if (s.codeOffset < 0 || static_cast<size_t>(s.codeOffset) >= bytecodeSize)
      return Format(_("submodel %u starts at byte %d of a bytecode of %u bytes"), i, s.codeOffset, bytecodeSize);
  }
  // Every parent is one of the submodels now; a chain of parents longer
  // than the submodels goes round in a circle.
  for (size_t i = 0; i < n; ++i) {
    size_t steps = 0;
    for (int16_t p = submodels[i].parent; p != -1; p = submodels[static_cast<size_t>(p)].parent)
      if (++steps > n) return Format(_("submodel %u is its own ancestor"), i);
  }
  return "";
}

std::string CheckGuns(const PofFile& model) {
  if (!model.hasGuns && !model.guns.empty()) return _("guns without a GUNS chunk (hasGuns is false)");
  if (model.guns.size() > kMaxTableCount) return Format(_("%u guns are too many"), model.guns.size());
  std::vector<bool> seen(model.guns.size(), false);
  for (const PofGun& gun : model.guns) {
    if (gun.id < 0 || static_cast<size_t>(gun.id) >= model.guns.size() || seen[static_cast<size_t>(gun.id)])
      return Format(_("gun %d is not one of the numbers 0 to %u, each once"), gun.id, model.guns.size() - 1);
    seen[static_cast<size_t>(gun.id)] = true;
    if (gun.submodel < 0 || static_cast<size_t>(gun.submodel) >= model.submodels.size())
      return Format(_("gun %d sits on submodel %d of %u"), gun.id, gun.submodel, model.submodels.size());
    const PofVector& d = gun.direction;
    if (!GunsHaveDirections(model.version) && (d.x != 0 || d.y != 0 || d.z != 0))
      return Format(_("gun %d has a direction, which version %d files do not hold"), gun.id, model.version);
  }
  return "";
}

}  // namespace

std::string NotAModelReason(const PofParse& parse) {
  switch (parse.status) {
    case kPofNotPof:
      return _("not a model (.pof) file");
    case kPofBadVersion:
      return Format(_("a model of version %d, which the plug-in does not read (only 6 to 8)"), parse.version);
    default:
      return "";
  }
}

bool ReadPofFile(const uint8_t* data, uint32_t size, PofFile& model, std::string& error) {
  model = PofFile();
  PofFileReader reader(data, model);
  PofParse parse = ParsePof(data, size, reader);
  error = NotAModelReason(parse);
  if (!error.empty()) return false;
  if (parse.walkEnd == kPofWalkCutHeader)
    reader.Fail(Format(_("the file ends inside the chunk header at byte %u"), parse.walkOffset));
  else if (parse.walkEnd == kPofWalkNegativeLength)
    reader.Fail(Format(_("the chunk at byte %u has a negative length"), parse.walkOffset));
  reader.Finish();
  if (reader.Error().empty() && parse.status == kPofNoBytecode) reader.Fail(_("no IDTA chunk (the model's bytecode)"));
  error = reader.Error();
  if (error.empty()) error = CheckPofFile(model);
  if (error.empty()) return true;
  model = PofFile();
  return false;
}

std::string CheckPofFile(const PofFile& model) {
  if (model.version < 6 || model.version > 8) return Format(_("version %d (the plug-in reads 6 to 8)"), model.version);
  if (model.submodels.size() > kPofMaxSubmodels)
    return Format(_("%u submodels (the game's table holds %u)"), model.submodels.size(), kPofMaxSubmodels);
  std::string problem = CheckTree(model.submodels, model.bytecode.size());
  if (!problem.empty()) return problem;
  problem = CheckGuns(model);
  if (!problem.empty()) return problem;
  if (!model.hasAnimation && !model.animation.empty()) return _("animation states without an ANIM chunk");
  if (model.animation.size() > kMaxTableCount)
    return Format(TranslatePlural("%u animation states", "%u animation states", model.animation.size()),
                  model.animation.size());
  for (size_t s = 0; s < model.animation.size(); ++s)
    if (model.animation[s].size() != model.submodels.size())
      return Format(_("animation state %u turns %u submodels of %u"), s, model.animation[s].size(),
                    model.submodels.size());
  if (model.textures.size() > kMaxTableCount)
    return Format(TranslatePlural("%u texture names", "%u texture names", model.textures.size()),
                  model.textures.size());
  for (const std::string& name : model.textures)
    if (name.size() > kMaxTextureNameLength || name.find('\0') != std::string::npos)
      return Format(_("a texture name of %u characters (at most %u, none of them a zero byte)"), name.size(),
                    kMaxTextureNameLength);
  if (model.bytecode.size() > kMaxInputFileBytes) return _("a bytecode larger than the plug-in reads");
  return "";
}

std::vector<PofGroup> GroupsOfBytecode(const PofFile& model) {
  std::vector<PofGroup> groups;
  ByteReader stream(model.bytecode.data(), static_cast<uint32_t>(model.bytecode.size()));
  PofInstruction instruction;
  while (NextInstruction(stream, instruction)) {
    if (instruction.opcode != kOpSubmodelPoints) continue;
    PofGroup group;
    group.position = instruction.position;
    group.points = static_cast<int32_t>(PositiveCount(instruction.count));
    for (size_t i = 0; i < model.submodels.size() && group.submodel < 0; ++i)
      if (model.submodels[i].codeOffset >= 0 && static_cast<uint32_t>(model.submodels[i].codeOffset) == group.position)
        group.submodel = static_cast<int32_t>(i);
    groups.push_back(group);
  }
  return groups;
}

bool WritePofFile(const PofFile& model, std::vector<uint8_t>& file, std::string& error) {
  file.clear();
  error = CheckPofFile(model);
  if (!error.empty()) return false;
  const bool pad = model.version > 7;
  FileWriter w{file};
  w.Text("PSPO", 4);
  w.I16(model.version);

  size_t at = w.BeginChunk("TXTR");
  w.I16(static_cast<int16_t>(model.textures.size()));
  for (const std::string& name : model.textures) {
    w.Text(name.data(), name.size());
    w.U8(0);
  }
  w.EndChunk(at, pad);

  at = w.BeginChunk("OHDR");
  w.I32(static_cast<int32_t>(model.submodels.size()));
  w.I32(model.radius);
  w.Vector(model.min);
  w.Vector(model.max);
  w.EndChunk(at, pad);

  for (size_t i = 0; i < model.submodels.size(); ++i) {
    const PofSubmodel& s = model.submodels[i];
    at = w.BeginChunk("SOBJ");
    w.I16(static_cast<int16_t>(i));
    w.I16(s.parent);
    w.Vector(s.normal);
    w.Vector(s.point);
    w.Vector(s.offset);
    w.I32(s.radius);
    w.I32(s.codeOffset);
    w.EndChunk(at, pad);
  }

  if (model.hasGuns) {
    at = w.BeginChunk("GUNS");
    w.I32(static_cast<int32_t>(model.guns.size()));
    for (const PofGun& gun : model.guns) {
      w.I16(gun.id);
      w.I16(gun.submodel);
      w.Vector(gun.point);
      if (GunsHaveDirections(model.version)) w.Vector(gun.direction);
    }
    w.EndChunk(at, pad);
  }

  if (model.hasAnimation) {
    at = w.BeginChunk("ANIM");
    w.I16(static_cast<int16_t>(model.animation.size()));
    for (size_t m = 0; m < model.submodels.size(); ++m)
      for (const std::vector<PofAngles>& state : model.animation) {
        w.I16(state[m].pitch);
        w.I16(state[m].bank);
        w.I16(state[m].heading);
      }
    w.EndChunk(at, pad);
  }

  // Last, so that no padding is ever added to the bytecode.
  at = w.BeginChunk("IDTA");
  file.insert(file.end(), model.bytecode.begin(), model.bytecode.end());
  w.EndChunk(at, false);

  if (file.size() > kMaxInputFileBytes) {
    error = Format(_("a file of %u bytes, larger than the plug-in reads"), file.size());
    file.clear();
    return false;
  }
  return true;
}
