/*
 * Runs one reader, writer or whole import per entry on raw input bytes and aborts the process when
 * a check on the outcome fails; an input that the code under test refuses properly is an ordinary
 * end and gives 0. Import entries first stage files in one shared folder, then switch the current
 * directory to it for the import, and the scene entry reads the same files again afterwards.
 * Readers that have a matching writer are checked by a round trip: read, write, read again,
 * compare. The bitmap and bytecode entries also switch on the library's allocation tracking and
 * hold its counts to limits that grow with the input's length.
 */
#include "fuzz/fuzz_entries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "dll/common/memory.h"
#include "dll/pof/bytecode.h"
#include "dll/pof/pof_model.h"
#include "dll/pof/pof_parse.h"
#include "dll/records/records.h"
#include "dll/texture/bmp_reader.h"
#include "dll/texture/fitting.h"
#include "dll/texture/texture_slots.h"
#include "host/host_platform.h"
#include "host/host_session.h"
#include "poftool/archive/bmp_writer.h"
#include "poftool/archive/game_data.h"
#include "poftool/archive/game_model_file.h"
#include "poftool/archive/game_models.h"
#include "poftool/archive/hog.h"
#include "poftool/archive/palette.h"
#include "poftool/archive/pig.h"
#include "poftool/archive/pof_file.h"
#include "poftool/archive/rle.h"
#include "poftool/build/build_readers.h"
#include "poftool/build/engine_rules.h"
#include "poftool/build/model_compiler.h"
#include "poftool/build/model_surface.h"
#include "poftool/export/gltf_writer.h"
#include "poftool/export/obj_writer.h"
#include "poftool/export/tinygltf.h"
#include "poftool/i18n/mo_catalogue.h"
#include "poftool/i18n/plural_forms.h"
#include "poftool/i18n/text_encoding.h"
#include "poftool/model_textures.h"
#include "poftool/render/rasteriser.h"
#include "poftool/scene/file_texcoords.h"
#include "poftool/scene/scene.h"
#include "poftool/scene/submodel_tree.h"
#include "poftool/texture_alpha.h"
#include "protocol/host_protocol.h"
#include "testing/archive_builder.h"
#include "testing/game_data_builder.h"
#include "testing/invariants.h"
#include "testing/pof_file_difference.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;

namespace {

// Flushes by hand because abort need not flush open streams, and without the message a crash would
// not tell which check failed. REQUIRE passes on a variable called `target`, so a function that
// uses the macro must have one in scope.
[[noreturn]] void Breach(const char* target, const std::string& problem) {
  std::fprintf(stderr, "\nfuzz %s: %s\n", target, problem.c_str());
  std::fflush(stderr);
  std::abort();
}

// The message is formed only when the check fails: the checks run for
// every byte of some buffers, millions of times.
#define REQUIRE(holds, what)          \
  do {                                \
    if (!(holds)) Breach(target, what); \
  } while (0)

// One folder of the process's own under the temporary folder, emptied
// before every input: the current directory of the imports, so that their
// texture lookups see the input's bitmaps and nothing else.
class FuzzFolder {
 public:
  // Made at the first call and removed at a normal exit. After an abort static destructors do not
  // run, so the folder stays behind with the files of the input that failed.
  static FuzzFolder& Get() {
    static FuzzFolder folder;
    return folder;
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  bool Write(const std::string& name, const Bytes& bytes) const { return WriteBytesToFile(File(name), bytes); }
  void Clear() const {
    // Empties the folder but keeps the folder itself, so path_ stays valid for the next input. The
    // calls with an error code do not throw, and increment sets `ec` anew, so an entry that cannot
    // be removed is passed over and the walk goes on.
    std::error_code ec;
    for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) fs::remove_all(it->path(), ec);
  }

 private:
  FuzzFolder() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      fs::path p = fs::temp_directory_path() / ("pofimport-fuzz-" + std::to_string(rd()));
      std::error_code ec;
      // create_directory answers false for a folder that already exists, so a name taken by
      // another process is not shared; the loop draws another number. generic_string gives forward
      // slashes, which fits the "/" that File puts in.
      if (fs::create_directory(p, ec)) path_ = p.generic_string();
    }
    if (path_.empty()) {
      std::fprintf(stderr, "fuzz: cannot make a temporary folder\n");
      std::abort();
    }
  }
  ~FuzzFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string path_;
};

// The folder is the current directory while the scope lasts.
class InsideFolder {
 public:
  // The previous directory has to be read before the switch. Because the way back is in the
  // destructor, a scope left early restores it too, and nested scopes unwind in order.
  explicit InsideFolder(const std::string& path) {
    std::error_code ec;
    previous_ = fs::current_path(ec).generic_string();
    SetCurrentDir(path.c_str());
  }
  ~InsideFolder() { SetCurrentDir(previous_.c_str()); }

 private:
  std::string previous_;
};

// About one input in four has the host refuse one of the seven lists,
// picked by the input's length, so that refused deliveries are searched
// too: what the host never received must then be freed.
HostOptions HostFor(size_t inputSize) {
  HostOptions options;
  // The length alone decides, so a replay of the same input refuses the same list. A length of 58
  // leaves 0 and refuses the first delivery; 65 leaves 7, which is past the seven deliveries, and
  // refuses none.
  size_t pick = inputSize % 29;
  if (pick < static_cast<size_t>(kDeliveryCount)) options.refuseMessage = kDeliveries[pick].message;
  return options;
}

// What the host received; the library's kept buffers are freed already.
ImportOutcome ImportModelFile(const char* target, size_t inputSize) {
  FuzzFolder& folder = FuzzFolder::Get();
  CheckedImport checked;
  {
    // The import gets the relative name "model.pof", so the caller must have staged that file
    // before. The scope ends before the verdict is looked at, and the process is back in its
    // former directory by then.
    InsideFolder inside(folder.Path());
    checked = RunCheckedImport(LinkedPlugin(), "model.pof", HostFor(inputSize));
  }
  if (!checked.problem.empty()) Breach(target, checked.problem);
  return checked.outcome;
}

// The texture names that the plug-in looks up, as its own chunk walk reads
// them (those of the walk so far when the file is cut or broken).
std::vector<std::string> TextureNames(const uint8_t* pof, size_t size) {
  std::vector<std::string> names;
  std::string notAModel;
  // A longer input would have its size cut by the cast to 32 bits, so it is not walked and gives
  // no names. The walk's own result is not used: whatever names it gathered are returned.
  if (size <= 0xFFFFFFFFu) ReadModelTextureNames(pof, static_cast<uint32_t>(size), names, notAModel);
  return names;
}

// The records a host would receive from the current lists, copied as the
// stand-in host copies them.
ImportOutcome OutcomeFromLists() {
  ImportOutcome outcome;
  // No host takes part in the bytecode target, so the result is filled in by hand with 1, the
  // value that FuzzScene too takes for a completed import.
  outcome.result = 1;
  for (const RecordDelivery& sent : kDeliveries) {
    const RecordList* list = ListOfType(CurrentImportLists(), sent.recordType);
    Delivery d;
    d.message = sent.message;
    d.address = reinterpret_cast<uintptr_t>(list->GetData());
    d.count = list->GetCount();
    const uint8_t* records = static_cast<const uint8_t*>(list->GetData());
    // The record bytes are copied, but pixel pointers inside them still lead to the library's
    // buffers. The images are therefore copied separately below, while those buffers exist.
    d.bytes.assign(records, records + static_cast<size_t>(d.count) * static_cast<size_t>(list->GetElementSize()));
    for (int32_t i = 0; i < d.count; ++i) {
      if (sent.message == kTexturesMessage) {
        const TextureRecord* t = static_cast<const TextureRecord*>(list->GetItem(i));
        SizePair s = SizeFromSizeCode(t->sizeCode);
        // An image entry is added even when the record has no pixels, so that entry i still
        // belongs to record i. The length comes from the size code, 192 bytes for 8 x 8; a code
        // that claims more than the buffer holds makes this copy run past its end, where an
        // address checker sees it.
        d.pixels.emplace_back(1);
        if (t->pixels) d.pixels.back()[0].assign(t->pixels, t->pixels + static_cast<size_t>(s.width) * s.height * 3);
      } else if (sent.message == kAnimTexturesMessage) {
        const AnimTextureRecord* a = static_cast<const AnimTextureRecord*>(list->GetItem(i));
        d.pixels.emplace_back();
        d.frames.emplace_back();
        // A null frame array gives a record without frames. A frame without pixels still gets an
        // empty entry, which keeps frame k and image k together.
        for (int32_t k = 0; a->frames && k < a->frameCount; ++k) {
          d.frames.back().push_back(a->frames[k]);
          SizePair s = SizeFromSizeCode(a->frames[k].sizeCode);
          const uint8_t* px = a->frames[k].pixels;
          d.pixels.back().emplace_back();
          if (px) d.pixels.back().back().assign(px, px + static_cast<size_t>(s.width) * s.height * 3);
        }
      }
    }
    outcome.deliveries.push_back(std::move(d));
  }
  return outcome;
}

// These are the values FitSize can return: it halves 128 down to 4 at the least and doubles what
// is left. A side of 9 stops at 8 and gives 16, 8 goes on to 4 and gives 8, and 300 stops at once
// and gives 256.
bool IsFittedSide(int32_t side) {
  return side == 8 || side == 16 || side == 32 || side == 64 || side == 128 || side == 256;
}

// The texture records of the bytecode target, made once per process from
// three small files: texture numbers 0 and 2 become still textures, 1 an
// animated one of two frames. Their pixel buffers stay for the process,
// which must run no other target (each fuzz program and each replay runs
// one).
struct BytecodeTextures {
  std::vector<TextureRecord> still;
  std::vector<AnimTextureRecord> animated;
  TextureSlotTable slots;
};

// Goes through AddTexture rather than filling the slots by hand, so that the table is one the
// lookup itself produces. FuzzBytecode calls this before it turns allocation tracking on, which
// keeps these lasting buffers out of the counts of a run.
const BytecodeTextures& TexturesForBytecode() {
  static BytecodeTextures* made = nullptr;
  if (made) return *made;
  made = new BytecodeTextures();
  FuzzFolder& folder = FuzzFolder::Get();
  folder.Clear();
  Bytes pixels(8 * 8 * 3, 0x40);
  folder.Write("still.bmp", MakeBmp24(8, 8, pixels));
  folder.Write("frame0.bmp", MakeBmp24(8, 8, pixels));
  // The second frame has another size on purpose of the resampling path. Whichever of the two the
  // directory search reports first, both end as 8 x 8: either 4 is fitted up to 8, the least that
  // FitSize gives, or the smaller file is resampled to the size of frame 0.
  folder.Write("frame1.bmp", MakeBmp24(4, 4, pixels));
  {
    InsideFolder inside(folder.Path());
    CreateImportLists();
    ResetSlots();
    // The order of these calls gives the texture numbers, since AddTexture fills the next slot.
    // "still" matches one file, "frame" matches two and becomes animated, and "missing" matches
    // none and gets the placeholder, which is a still texture as well.
    AddTexture("still");
    AddTexture("frame");
    AddTexture("missing");
    // The records are copied out before DestroyImportLists takes the lists away. The copies hold
    // the same pixel pointers, so those buffers must not be freed while the textures are in use.
    for (int32_t i = 0; i < TextureList().GetCount(); ++i)
      made->still.push_back(*static_cast<const TextureRecord*>(TextureList().GetItem(i)));
    for (int32_t i = 0; i < AnimTextureList().GetCount(); ++i)
      made->animated.push_back(*static_cast<const AnimTextureRecord*>(AnimTextureList().GetItem(i)));
    // A copy, not a reference: FuzzBytecode compares the live table with it at each input to
    // notice a change.
    made->slots = Slots();
    DestroyImportLists();
  }
  folder.Clear();
  return *made;
}

// Only the slots in use are compared. ResetSlots sets the count to zero and leaves the arrays as
// they are, so entries past the count may hold leftovers that mean nothing.
bool SameSlots(const TextureSlotTable& a, const TextureSlotTable& b) {
  if (a.slotCount != b.slotCount) return false;
  for (int32_t i = 0; i < a.slotCount; ++i)
    if (a.animated[i] != b.animated[i] || a.listIndex[i] != b.listIndex[i]) return false;
  return true;
}

// Puts the value together from the lowest byte up, so it needs no alignment and does not depend on
// the machine's byte order. The shifts are done unsigned because a byte of 0x80 or more moved up
// by 24 does not fit a signed int; four bytes of 0xFF give -1.
int32_t ReadI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

namespace {

// Empty when every index of `m` names what it should: parents another
// submodel (only submodel 0 without), points and textures of triangles,
// guns' submodels, an angle triple per state and submodel.
std::string CheckBuildModel(const BuildModel& m) {
  const size_t n = m.submodels.size();
  if (n == 0) return "no submodels";
  for (size_t s = 0; s < n; ++s) {
    const BuildSubmodel& sub = m.submodels[s];
    // The two sides must agree: submodel 0 has parent -1, and a later submodel has some other
    // value.
    if ((s == 0) != (sub.parent == -1)) return "submodel " + std::to_string(s) + " of parent " + std::to_string(sub.parent);
    // This range check must come before the ancestor walk at the end, which uses parents as
    // indices without a further test.
    if (sub.parent >= static_cast<int32_t>(n) || sub.parent < -1) return "a parent that is no submodel";
    for (const BuildTriangle& t : sub.triangles) {
      for (const BuildCorner& c : t.corners)
        if (c.point < 0 || static_cast<size_t>(c.point) >= sub.points.size()) return "a corner without point";
      // A texture of -1 stands for a flat colour, and only then is the colour looked at: it has to
      // fit 15 bits, at most 32767.
      if (t.texture < -1 || t.texture >= static_cast<int32_t>(m.textures.size())) return "a texture not in the list";
      if (t.texture == -1 && t.colour > 0x7FFF) return "a colour of more than 15 bits";
    }
  }
  for (const std::string& t : m.textures)
    if (t.empty() || t.size() > 8) return "a texture name of " + std::to_string(t.size()) + " characters";
  for (const BuildGun& g : m.guns)
    if (g.submodel < 0 || static_cast<size_t>(g.submodel) >= n) return "a gun on no submodel";
  if (m.hasAnimation) {
    if (m.animation.size() != 5) return "not five states";
    for (const std::vector<PofAngles>& state : m.animation)
      if (state.size() != n) return "a state of another number of submodels";
  }
  // Parents lead to the top.
  for (size_t s = 0; s < n; ++s) {
    // A chain without a loop passes fewer than n parents before it reaches -1, so more than n
    // steps prove a loop. With three submodels of which 1 and 2 are each other's parent, the
    // fourth step reports it; without the count the walk would not end.
    size_t steps = 0;
    for (int32_t p = m.submodels[s].parent; p != -1; p = m.submodels[static_cast<size_t>(p)].parent)
      if (++steps > n) return "a submodel its own ancestor";
  }
  return "";
}

// The common verdict on both model readers. A refusal is fine when it carries a message, which
// must be a single line; a model that was accepted has to pass CheckBuildModel.
void RequireReadModel(const char* target, bool ok, const ReadResult& r) {
  if (!ok) {
    REQUIRE(!r.error.empty(), "refused without saying why");
    REQUIRE(r.error.find('\n') == std::string::npos, "an error of more than one line: " + r.error);
    return;
  }
  const std::string problem = CheckBuildModel(r.model);
  REQUIRE(problem.empty(), "a model that breaks: " + problem);
}

}  // namespace

int FuzzGltfReader(const uint8_t* data, size_t size) {
  const char* target = "gltf_reader";
  // The input itself picks the form: a binary glTF file starts with these four bytes, and anything
  // else is read as the text form. The size is tested first so that memcmp does not read past a
  // shorter input.
  const bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
  ReadResult r;
  const bool ok = ReadGltfModel(data, size, binary, kDefaultSceneScale, nullptr, r);
  RequireReadModel(target, ok, r);
  return 0;
}

int FuzzObjReader(const uint8_t* data, size_t size) {
  const char* target = "obj_reader";
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t mark = input.find(kFuzzMtlMark);
  // One input carries two files, the .obj up to the mark and its material library behind it.
  // Without a mark `find` gives npos, and substr then takes the whole input as the .obj.
  const std::string obj = input.substr(0, mark);
  const std::string mtl = mark == std::string::npos ? std::string() : input.substr(mark + std::strlen(kFuzzMtlMark));
  const bool hasLibrary = mark != std::string::npos;
  // Answers with the same library whatever file name the .obj asks for, since the fuzzer cannot be
  // expected to make names match. An input without a mark has the request fail, so that the
  // reader's way with a missing library is searched too.
  CompanionReader library = [&mtl, hasLibrary](const std::string&, std::vector<uint8_t>& bytes, std::string& error) {
    if (!hasLibrary) {
      error = "no such file";
      return false;
    }
    bytes.assign(mtl.begin(), mtl.end());
    return true;
  };
  ReadResult r;
  const bool ok = ReadObjModel(reinterpret_cast<const uint8_t*>(obj.data()), obj.size(), kDefaultSceneScale, library, r);
  RequireReadModel(target, ok, r);
  return 0;
}

const std::vector<FuzzTarget>& FuzzTargets() {
  // The included list is expanded with a FUZZ_TARGET that turns each row into the name as text and
  // the address of its function; the third value is not used here. The vector is made once and
  // never changed, so pointers into it stay valid.
  static const std::vector<FuzzTarget> targets = {
#define FUZZ_TARGET(name, entry, max_len) {#name, &entry},
#include "fuzz/fuzz_targets.def"
#undef FUZZ_TARGET
  };
  return targets;
}

// The name must match exactly, case included; null means that no such target is listed.
const FuzzTarget* FindFuzzTarget(const std::string& name) {
  for (const FuzzTarget& t : FuzzTargets())
    if (name == t.name) return &t;
  return nullptr;
}

int FuzzImportPof(const uint8_t* data, size_t size) {
  FuzzFolder& folder = FuzzFolder::Get();
  // Clearing comes first so that no bitmap of an earlier input is found. With only the model in
  // the folder, texture lookups find no image and end at the placeholder.
  folder.Clear();
  const char* target = "import_pof";
  REQUIRE(folder.Write("model.pof", Bytes(data, data + size)), "cannot write the model");
  ImportModelFile(target, size);
  return 0;
}

// The inverse of StageModelWithBitmaps: the model, then for each bitmap the mark, one selector
// byte and the file's bytes. The mark must not occur inside the model or a bitmap, as the input
// would be divided there as well.
Bytes PackModelWithBitmaps(const Bytes& pof, const std::vector<FuzzBitmap>& bitmaps) {
  Bytes b = pof;
  for (const FuzzBitmap& bmp : bitmaps) {
    b.insert(b.end(), kFuzzBitmapMark, kFuzzBitmapMark + kFuzzBitmapMarkBytes);
    b.push_back(bmp.selector);
    PutBytes(b, bmp.bytes);
  }
  return b;
}

// The model and its bitmaps of an import_bitmaps input, in the fuzz folder.
void StageModelWithBitmaps(const char* target, const uint8_t* data, size_t size) {
  const uint8_t* mark = reinterpret_cast<const uint8_t*>(kFuzzBitmapMark);
  // Gives the place of the next mark at or after `from`, or `size` when there is none, so its
  // result can serve as an end in either case. The loop's bound keeps the comparison within the
  // input.
  auto next = [&](size_t from) -> size_t {
    for (size_t i = from; i + kFuzzBitmapMarkBytes <= size; ++i)
      if (std::memcmp(data + i, mark, kFuzzBitmapMarkBytes) == 0) return i;
    return size;
  };
  size_t pofEnd = next(0);
  // The names are read from the model part alone and before the bitmaps are written, because the
  // files have to be called after them to be found by the import.
  std::vector<std::string> names = TextureNames(data, pofEnd);

  FuzzFolder& folder = FuzzFolder::Get();
  folder.Clear();
  REQUIRE(folder.Write("model.pof", Bytes(data, data + pofEnd)), "cannot write the model");
  size_t at = pofEnd;
  for (size_t k = 0; at < size && k < kMaxFuzzBitmaps; ++k) {
    size_t start = at + kFuzzBitmapMarkBytes;
    // The last bitmap allowed takes everything up to the end of the input, further marks included,
    // so no bytes are dropped when there are more marks than bitmaps.
    size_t end = k + 1 < kMaxFuzzBitmaps ? next(start) : size;
    at = end;
    // Happens when a mark ends the input or is followed at once by another. `at` has already moved
    // on, so skipping here cannot stall the loop.
    if (start >= end) continue;  // no selector byte
    // The low seven bits pick a texture name and the top bit picks the form of the file name. With
    // three names, 0x81 gives the second name with ".bmp" alone, while 0x04 for bitmap 2 gives the
    // second name with "2.bmp". Both match the lookup's pattern NAME*.bmp, and several bitmaps
    // under one name make an animated texture.
    uint8_t selector = data[start];
    std::string stem = "tex";
    if (!names.empty()) {
      const std::string& name = names[(selector & 0x7F) % names.size()];
      // Only a name that the lookup searches for can find its files.
      if (IsSearchableTextureName(name.c_str())) stem = name;
    }
    std::string file = (selector & 0x80) ? stem + ".bmp" : stem + std::to_string(k) + ".bmp";
    // A name that is no valid file name on this system gets no file.
    folder.Write(file, Bytes(data + start + 1, data + end));
  }
}

int FuzzImportWithBitmaps(const uint8_t* data, size_t size) {
  const char* target = "import_bitmaps";
  StageModelWithBitmaps(target, data, size);
  // The length of the whole input goes in, bitmaps included, as it decides which list the host
  // refuses.
  ImportModelFile(target, size);
  return 0;
}

// The .glb's nodes as the scene's tree says, every triangle where the host
// received it once its node's origin is added (the nodes of a tree do not
// turn at rest), and an animation of every state when something can turn.
void CheckGlbTree(const char* target, const Scene& scene, const tinygltf::Model& model) {
  const size_t submodels = scene.submodels.size();
  // glTF stores children, so the lists are turned round into one parent per node, -1 for a node at
  // the top. A node already claimed is reported, since a second parent would overwrite the first.
  std::vector<int> parents(model.nodes.size(), -1);
  for (size_t n = 0; n < model.nodes.size(); ++n)
    for (int c : model.nodes[n].children) {
      REQUIRE(c >= 0 && static_cast<size_t>(c) < model.nodes.size() && parents[static_cast<size_t>(c)] == -1,
              "a node of two parents");
      parents[static_cast<size_t>(c)] = static_cast<int>(n);
    }
  // The checks below rely on the order of the nodes: submodels first under their own numbers, then
  // the guns, then groups that belong to no submodel.
  REQUIRE(model.nodes.size() >= submodels + scene.guns.size(), "a submodel or gun without its node");
  for (size_t i = 0; i < submodels; ++i)
    REQUIRE(parents[i] == scene.submodels[i].parent, "a submodel's node under another parent");
  for (size_t g = 0; g < scene.guns.size(); ++g)
    REQUIRE(parents[submodels + g] == scene.guns[g].submodel, "a gun's node under another submodel");
  const bool turns = submodels > 1 && !scene.poses.empty();
  // One animation per pose, and one more when there are several poses: five poses give six, a
  // single pose gives one. A model of one submodel has nothing to turn and gives none.
  REQUIRE(model.animations.size() == (turns ? scene.poses.size() + (scene.poses.size() > 1 ? 1 : 0) : 0),
          "another number of animations");
  size_t untied = submodels + scene.guns.size();
  for (const SceneNode& node : scene.nodes) {
    // A group tied to no submodel takes the next number after the guns. The counter moves on
    // before the test for empty groups below, because an empty group holds a node number too.
    size_t n = node.submodel >= 0 ? static_cast<size_t>(node.submodel) : untied++;
    REQUIRE(n < model.nodes.size(), "a group without its node");
    if (node.primitives.empty()) continue;
    double origin[3] = {0.0, 0.0, 0.0};
    // Adds up the translations from the node to the top, which is enough because no node is turned
    // at rest. A node without a translation has an empty vector and counts as zero.
    for (int k = static_cast<int>(n); k >= 0; k = parents[static_cast<size_t>(k)]) {
      const std::vector<double>& t = model.nodes[static_cast<size_t>(k)].translation;
      for (size_t a = 0; a < 3 && !t.empty(); ++a) origin[a] += t[a];
    }
    const int mesh = model.nodes[n].mesh;
    REQUIRE(mesh >= 0 && model.meshes[static_cast<size_t>(mesh)].primitives.size() == node.primitives.size(),
            "a group's mesh on another node");
    for (size_t p = 0; p < node.primitives.size(); ++p) {
      const tinygltf::Primitive& primitive = model.meshes[static_cast<size_t>(mesh)].primitives[p];
      const tinygltf::Accessor& positions = model.accessors[static_cast<size_t>(primitive.attributes.at("POSITION"))];
      const tinygltf::Accessor& indices = model.accessors[static_cast<size_t>(primitive.indices)];
      const tinygltf::BufferView& pv = model.bufferViews[static_cast<size_t>(positions.bufferView)];
      const tinygltf::BufferView& iv = model.bufferViews[static_cast<size_t>(indices.bufferView)];
      // Both offsets count: the accessor's is relative to its view, and the view's to the buffer.
      // The reads below take the data as closely packed, 12 bytes to a position and 2 or 4 to an
      // index.
      const uint8_t* pb = model.buffers[0].data.data() + pv.byteOffset + positions.byteOffset;
      const uint8_t* ib = model.buffers[0].data.data() + iv.byteOffset + indices.byteOffset;
      const std::vector<SceneTriangle>& triangles = node.primitives[p].triangles;
      REQUIRE(indices.count == 3 * triangles.size(), "a primitive of other triangles");
      for (size_t t = 0; t < triangles.size(); ++t)
        for (size_t k = 0; k < 3; ++k) {
          size_t i = 3 * t + k;
          uint32_t index = 0;
          if (indices.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            // Copied with memcpy rather than read through a cast pointer, as the bytes need not be
            // aligned for the wider type.
            uint16_t s16;
            std::memcpy(&s16, ib + 2 * i, 2);
            index = s16;
          } else {
            std::memcpy(&index, ib + 4 * i, 4);
          }
          REQUIRE(index < positions.count, "an index past its positions");
          float local[3];
          std::memcpy(local, pb + 12 * static_cast<size_t>(index), 12);
          const Vec3& host = scene.points[static_cast<size_t>(triangles[t].corners[k].point)];
          const float expected[3] = {host.x, host.y, host.z};
          for (size_t a = 0; a < 3; ++a) {
            // Positions in the file are singles relative to the node, so the rounding error grows
            // with the numbers involved. The tolerance follows the largest of them but not below
            // 1: a coordinate of 1000 may be off by 0.01, one of 0.3 by 0.00001.
            double size = std::max({1.0, std::fabs(static_cast<double>(expected[a])), std::fabs(origin[a])});
            REQUIRE(std::fabs(local[a] + origin[a] - expected[a]) <= 1e-5 * size,
                    "a corner away from where the host received it");
          }
        }
    }
  }
}

int FuzzScene(const uint8_t* data, size_t size) {
  const char* target = "scene";
  StageModelWithBitmaps(target, data, size);
  ImportOutcome outcome = ImportModelFile(target, size);
  // An import that did not end with 1 leaves no complete set of records to build a scene from.
  // ImportModelFile has already judged how it ended.
  if (outcome.result != 1) return 0;

  Scene scene = BuildScene(outcome, kDefaultSceneScale);
  // The holes come from the same bitmaps the import read, the tree from
  // the same model file.
  MaskTransparentTexels(scene, FuzzFolder::Get().Path());
  Bytes pof;
  // Read back from the folder rather than taken from `data`, in which the bitmaps follow the
  // model.
  REQUIRE(ReadBytesFromFile(FuzzFolder::Get().File("model.pof"), pof), "the model is gone");
  // Kept from before the tree and the texture positions are worked in, to show further down that
  // neither step moved, added or dropped a point.
  const std::vector<Vec3> points = scene.points;
  PlaceModelFile(scene, pof.data(), static_cast<uint32_t>(pof.size()));
  REQUIRE(CheckSceneTree(scene).empty(), "a tree that breaks: " + CheckSceneTree(scene));
  // The file's own texture positions, from the same file: the host's
  // texels are theirs, wrapped and rounded.
  const Scene host = scene;
  UseFileTexCoords(scene, pof.data(), static_cast<uint32_t>(pof.size()));
  for (size_t n = 0; n < scene.nodes.size(); ++n)
    for (size_t m = 0; m < scene.nodes[n].primitives.size(); ++m)
      for (size_t i = 0; i < scene.nodes[n].primitives[m].triangles.size(); ++i)
        for (int k = 0; k < 3; ++k) {
          const SceneCorner& c = scene.nodes[n].primitives[m].triangles[i].corners[k];
          const SceneCorner& h = host.nodes[n].primitives[m].triangles[i].corners[k];
          REQUIRE(c.point == h.point, "a corner moved to another point");
          // Host positions are whole texels times 1024 in 16.16, so 64 texels span the texture:
          // texel 32 is 32768, which is 0.5. The file's own value may lie several textures away,
          // but reduced to a host texel it must give the same number.
          REQUIRE(HostTexelOf(c.fixedU) * 1024 == h.fixedU && HostTexelOf(c.fixedV) * 1024 == h.fixedV,
                  "a texture position that is not the host's, unwrapped");
          // Exact equality is right here: the scene has to hold what this very calculation gives,
          // and dividing by a power of two adds no rounding.
          REQUIRE(c.u == static_cast<float>(c.fixedU) / 65536.0f && c.v == static_cast<float>(c.fixedV) / 65536.0f,
                  "a texture position that is not its 16.16 value");
        }
  REQUIRE(scene.points.size() == points.size() &&
              std::equal(points.begin(), points.end(), scene.points.begin(),
                         [](const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }),
          "the tree moved the host's points");
  const int32_t triangles = SceneTriangleCount(scene);
  // A received face has to turn up either as a triangle or in the count of dropped ones, so a face
  // that vanishes silently shows as a difference.
  REQUIRE(triangles + scene.droppedFaces == scene.receivedFaces, "faces lost on the way into the scene");
  for (const SceneNode& node : scene.nodes)
    for (const ScenePrimitive& p : node.primitives) {
      REQUIRE(p.material >= 0 && static_cast<size_t>(p.material) < scene.materials.size(), "a primitive without material");
      for (const SceneTriangle& t : p.triangles)
        for (const SceneCorner& c : t.corners) {
          REQUIRE(c.point >= 0 && static_cast<size_t>(c.point) < scene.points.size(), "a corner without point");
          // The limit of 0 to 1 holds for host positions, which are wrapped. Positions from the
          // file are unwrapped and may lie outside, so they are exempt.
          REQUIRE(scene.texCoords == kFileTexCoords || (c.u >= 0.0f && c.u <= 1.0f && c.v >= 0.0f && c.v <= 1.0f),
                  "a host's texture position off the texture");
        }
    }
  for (const SceneImage& image : scene.images) {
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    REQUIRE(image.rgb.size() == pixels * 3, "an image of the wrong size");
    REQUIRE(image.alpha.empty() || image.alpha.size() == pixels, "holes of the wrong size");
  }

  // The .glb reads back with every triangle.
  std::vector<NamedBytes> files;
  std::string error;
  REQUIRE(MakeGltfFiles(scene, kGltfBinary, "model", files, error), "no .glb: " + error);
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string warning;
  // The binary form puts everything into one file, so the first entry is the whole .glb. It is
  // read back by the glTF library, not by this project's own reader.
  REQUIRE(loader.LoadBinaryFromMemory(&model, &error, &warning, files[0].bytes.data(),
                                      static_cast<unsigned>(files[0].bytes.size())),
          "the .glb does not read back: " + error);
  size_t indices = 0;
  for (const tinygltf::Mesh& mesh : model.meshes)
    for (const tinygltf::Primitive& p : mesh.primitives) indices += model.accessors[static_cast<size_t>(p.indices)].count;
  REQUIRE(indices == 3 * static_cast<size_t>(triangles), "the .glb holds another number of triangles");
  // Called after the total of indices is known to be right; it then looks at where single corners
  // and nodes ended up.
  CheckGlbTree(target, scene, model);

  // The .obj has a line per triangle.
  files.clear();
  REQUIRE(MakeObjFiles(scene, "model", files, error), "no .obj: " + error);
  // The .obj is taken from the end of the list, behind the files it refers to.
  const std::vector<uint8_t>& obj = files.back().bytes;
  int32_t faceLines = 0;
  // Only an "f " at the very start of a line counts, so the letter inside a name or a comment does
  // not. The bound is written as i + 1 < size because size - 1 would wrap round for an empty file.
  for (size_t i = 0; i + 1 < obj.size(); ++i)
    if ((i == 0 || obj[i - 1] == '\n') && obj[i] == 'f' && obj[i + 1] == ' ') ++faceLines;
  REQUIRE(faceLines == triangles, "the .obj holds another number of triangles");

  Picture picture;
  // Only success is asked for. The smallest picture keeps the cost of an input low while the
  // drawing code still runs over all of the scene.
  REQUIRE(RenderScene(scene, kMinPictureSize, ViewAngles(), picture, error), "no picture: " + error);
  return 0;
}

int FuzzBitmapFile(const uint8_t* data, size_t size) {
  const char* target = "bitmap";
  if (size > 0x7FFFFFFF) return 0;
  const uint32_t length = static_cast<uint32_t>(size);
  TrackAllocations(true);
  ClearAllocationFailure();
  // The byte total is set back to zero here and again before the fitting, so each of the two
  // limits below measures its own part only.
  ResetAllocationCount();

  // From memory: the reader's buffer is the only allocation, of exactly the
  // claimed size, and it needs at most 24 bytes per byte of the file.
  SizePair size0 = {-7, -7};
  // The size pair starts at -7, which no decoded image can have, so the check for a refused file
  // can tell an untouched pair from one that was set to zero.
  uint8_t* pixels = DecodeBmp(&size0, data, length);
  Bytes decoded;
  bool readable = pixels != nullptr;
  if (readable) {
    REQUIRE(size0.width >= 0 && size0.height >= 0, "a negative size was decoded");
    uint64_t bytes = static_cast<uint64_t>(size0.width) * static_cast<uint64_t>(size0.height) * 3;
    size_t held = 0;
    // The size of the block is compared exactly, which catches a buffer too large as well as one
    // too small. The product is formed in 64 bits so that large sides cannot wrap it.
    REQUIRE(TrackedBlockSize(pixels, &held) && held == bytes,
            "decoded buffer of " + std::to_string(held) + " bytes for " + std::to_string(size0.width) + " x " +
                std::to_string(size0.height));
    decoded.assign(pixels, pixels + bytes);
    // The decoder hands the buffer to its caller. It must be freed before the leak check, and its
    // bytes are kept in `decoded` for the comparison with the fitted image.
    FreeBytes(pixels);
  } else {
    REQUIRE(size0.width == -7 && size0.height == -7, "a refused file changed the size pair");
  }
  REQUIRE(TrackedBlockCount() == 0, "the decoder leaked");
  REQUIRE(AllocatedBytesTotal() <= 24ull * length,
          "the decoder asked for " + std::to_string(AllocatedBytesTotal()) + " bytes for a file of " +
              std::to_string(length));
  REQUIRE(!AllocationFailed(), "the decoder ran out of memory");

  // From a file, fitted.
  FuzzFolder& folder = FuzzFolder::Get();
  folder.Clear();
  REQUIRE(folder.Write("image.bmp", Bytes(data, data + size)), "cannot write the bitmap");
  ResetAllocationCount();
  SizePair fitted = {-7, -7};
  uint8_t* image = LoadFittedImage(folder.File("image.bmp").c_str(), &fitted);
  REQUIRE(image != nullptr, "no fitted image");
  if (readable) {
    // The memory reader and the file reader see the same bytes, so they must agree: a file that
    // DecodeBmp accepts has to be fitted from that very size and may not end as the placeholder by
    // accident.
    REQUIRE(fitted.width == FitSize(size0.width) && fitted.height == FitSize(size0.height),
            "fitted to " + std::to_string(fitted.width) + " x " + std::to_string(fitted.height));
  } else {
    REQUIRE(fitted.width == 64 && fitted.height == 64, "an unreadable file is not the placeholder");
  }
  REQUIRE(IsFittedSide(fitted.width) && IsFittedSide(fitted.height), "a fitted side is no power of two");
  size_t fittedBytes = static_cast<size_t>(fitted.width) * static_cast<size_t>(fitted.height) * 3;
  size_t held = 0;
  REQUIRE(TrackedBlockSize(image, &held) && held == fittedBytes, "the fitted buffer is not of its size");
  if (!readable) {
    for (size_t i = 0; i < fittedBytes; ++i) REQUIRE(image[i] == 0xFF, "the placeholder is not white");
  } else if (fitted.width == size0.width && fitted.height == size0.height) {
    // LoadFittedImage returns the pixels as read when both sides are already fitted, so nothing
    // may differ here, not even by rounding.
    REQUIRE(std::memcmp(image, decoded.data(), fittedBytes) == 0, "an image of its fitted size changed");
  }
  FreeBytes(image);
  REQUIRE(TrackedBlockCount() == 0, "fitting leaked");
  // The file's bytes, the decoded image, one work block and one result.
  const uint64_t kWorkBlockAndResult = 3 * 65536 * 4 + 256 * 256 * 3;
  // Of the 25 bytes per input byte, 24 are the decoder's limit from above and 1 is for the file's
  // own bytes. The fixed part is 786432 + 196608 = 983040 bytes, which also covers the
  // placeholder's 12288.
  REQUIRE(AllocatedBytesTotal() <= 25ull * length + kWorkBlockAndResult,
          "fitting asked for " + std::to_string(AllocatedBytesTotal()) + " bytes for a file of " +
              std::to_string(length));
  REQUIRE(!AllocationFailed(), "fitting ran out of memory");
  TrackAllocations(false);
  return 0;
}

Bytes PackBytecode(int8_t submodelCount, const std::vector<FuzzSubmodel>& submodels, const Bytes& code) {
  Bytes b;
  PutU8(b, static_cast<uint8_t>(submodelCount));
  // The table always has its full number of entries, each 2 bytes of code offset, 1 of parent and
  // 12 of position, with zeros for submodels not given. The bytecode thus starts at the same place
  // in each input; submodels past the capacity are left out.
  for (size_t i = 0; i < static_cast<size_t>(kSubmodelCapacity); ++i) {
    FuzzSubmodel s = i < submodels.size() ? submodels[i] : FuzzSubmodel{0, 0, {0, 0, 0}};
    PutI16(b, s.codeOffset);
    PutU8(b, static_cast<uint8_t>(s.parent));
    for (int32_t v : s.offset) PutI32(b, v);
  }
  PutBytes(b, code);
  return b;
}

int FuzzBytecode(const uint8_t* data, size_t size) {
  const char* target = "bytecode";
  // Must come before tracking is switched on and before CreateImportLists, since the first call
  // makes and destroys lists of its own.
  const BytecodeTextures& textures = TexturesForBytecode();
  // Nothing else of this process loads models, so the table stays as made.
  REQUIRE(SameSlots(Slots(), textures.slots), "the texture slots changed between inputs");

  PofModel model = {};
  const size_t table = 1 + kFuzzSubmodelBytes * kSubmodelCapacity;
  uint8_t header[table] = {};
  // A short input fills only the front of the table and the rest stays zero, so any length gives a
  // usable model, down to an empty input.
  if (size) std::memcpy(header, data, size < table ? size : table);
  // Taken over as it stands, negative or beyond the capacity, so that the interpreter's handling
  // of such counts is searched as well.
  model.submodelCount = static_cast<int8_t>(header[0]);
  for (int32_t i = 0; i < kSubmodelCapacity; ++i) {
    const uint8_t* e = header + 1 + kFuzzSubmodelBytes * static_cast<size_t>(i);
    model.submodels[i].codeOffset = static_cast<int16_t>(e[0] | e[1] << 8);
    model.submodels[i].parent = static_cast<int8_t>(e[2]);
    for (int a = 0; a < 3; ++a) model.submodels[i].offset[a] = ReadI32(e + 3 + 4 * a);
  }
  const size_t codeSize = size > table ? size - table : 0;
  // Left before tracking starts, because bytecodeSize is a signed 32-bit number and could not hold
  // the length.
  if (codeSize > 0x7FFFFFFF) return 0;

  TrackAllocations(true);
  ClearAllocationFailure();
  ResetAllocationCount();
  REQUIRE(CreateImportLists(), "no record lists");
  // Added to the fresh lists in the order they were first made, so that the list indices in the
  // unchanged slot table lead to the right records.
  for (const TextureRecord& t : textures.still) TextureList().Add(&t);
  for (const AnimTextureRecord& a : textures.animated) AnimTextureList().Add(&a);
  // Exactly the bytecode's size, so that the address checker sees its end.
  model.bytecode = static_cast<uint8_t*>(AllocBytes(codeSize));
  REQUIRE(model.bytecode != nullptr, "no bytecode buffer");
  if (codeSize) std::memcpy(model.bytecode, data + table, codeSize);
  model.bytecodeSize = static_cast<int32_t>(codeSize);

  // The interpreter takes the bytecode over and releases it, which is why nothing is freed here;
  // the check after this one holds it to that.
  REQUIRE(InterpretBytecode(&model, nullptr) == 1, "the run did not return 1");
  REQUIRE(model.bytecode == nullptr, "the bytecode was not released");
  REQUIRE(!AllocationFailed(), "the run ran out of memory");

  ImportOutcome outcome = OutcomeFromLists();
  std::string problem = CheckImportInvariants(outcome);
  REQUIRE(problem.empty(), problem);
  // Every record stands for bytes of the stream: a point for 12, a group for
  // the 8 of its instruction, a face for at least 2 (a point number).
  uint64_t bytes = codeSize;
  // Keeps a short stream from producing records without end, for instance by running the same
  // instructions over and over. From 120 bytes at most 10 vertices, 15 groups and 60 faces may
  // come.
  REQUIRE(static_cast<uint64_t>(VertexList().GetCount()) * 12 <= bytes, "more vertices than the bytes hold");
  REQUIRE(static_cast<uint64_t>(GroupList().GetCount()) * 8 <= bytes, "more groups than the bytes hold");
  REQUIRE(static_cast<uint64_t>(FaceList().GetCount()) * 2 <= bytes, "more faces than the bytes hold");
  // The lists go before the leak check, as their own blocks are tracked. The counts and the copied
  // outcome had to be taken from them before.
  DestroyImportLists();

  REQUIRE(TrackedBlockCount() == 0,
          std::to_string(TrackedBlockCount()) + " blocks of " + std::to_string(TrackedBlockBytes()) + " bytes leaked");
  // Two different limits: the peak bounds what is held at one time, and the total below bounds all
  // that was asked for. A run that allocates and frees again and again stays under the first and
  // is caught by the second.
  REQUIRE(ImportPeakBytes() <= ImportPeakLimit(0, bytes),
          "held " + std::to_string(ImportPeakBytes()) + " bytes at the peak");
  REQUIRE(AllocatedBytesTotal() <= ImportWorkLimit(0, bytes),
          "asked for " + std::to_string(AllocatedBytesTotal()) + " bytes");
  TrackAllocations(false);
  return 0;
}

int FuzzHogFile(const uint8_t* data, size_t size) {
  const char* target = "hog";
  if (size > 0xFFFFFFFFu) return 0;
  std::vector<HogEntry> entries;
  std::string error;
  bool whole = ReadHog(data, static_cast<uint32_t>(size), entries, error);
  REQUIRE(whole || !error.empty(), "a broken archive without a message");
  uint64_t end = 3;
  for (const HogEntry& e : entries) {
    REQUIRE(e.name.size() <= 13, "a name longer than its 13 bytes");
    // The archive starts with 3 bytes, and 17 header bytes stand before an entry's data. The first
    // data thus lies at 20; if it is 10 bytes long it ends at 30, and the next begins at 47. The
    // end is kept in 64 bits so that offset plus size cannot wrap.
    REQUIRE(e.offset == end + 17, "an entry not right behind the one before");
    end = static_cast<uint64_t>(e.offset) + e.size;
    REQUIRE(end <= size, "an entry past the end of the archive");
  }
  // Entries found before a break are held to the same rules as those of a whole archive; only the
  // exact end of the file is asked of a whole one alone.
  if (whole) REQUIRE(end == size, "a whole archive that does not end with its last entry");
  // Any entry found will do, not necessarily the last one, because an archive may hold the same
  // name twice.
  if (!entries.empty()) REQUIRE(FindHogEntry(entries, entries.back().name) != nullptr, "an entry not found by name");
  return 0;
}

int FuzzPigFile(const uint8_t* data, size_t size) {
  const char* target = "pig";
  if (size > 0xFFFFFFFFu) return 0;
  const uint32_t n = static_cast<uint32_t>(size);
  PigFile pig;
  std::string error;
  if (!ReadPig(data, n, pig, error)) {
    REQUIRE(!error.empty() && pig.bitmaps.empty(), "a refused file without a message, or with bitmaps");
    return 0;
  }
  // A header takes 17 or 18 bytes of the file.
  REQUIRE(static_cast<uint64_t>(pig.bitmaps.size()) * 17 <= size, "more bitmaps than the headers' bytes hold");
  Bytes paletteFile = RampPaletteFile(false);
  Palette palette;
  REQUIRE(ReadPalette(paletteFile.data(), static_cast<uint32_t>(paletteFile.size()), palette, error), error);
  uint64_t budget = kFuzzPigPixels;
  bool writtenOne = false;
  std::vector<uint8_t> pixels;
  for (const PigBitmap& b : pig.bitmaps) {
    const uint64_t area = static_cast<uint64_t>(b.width) * b.height;
    REQUIRE(b.width <= 4095 && b.height <= 4095 && b.frame <= 63, "a header field beyond its bits");
    // Headers of a few bytes can claim up to 4095 x 4095 pixels each, so one input could keep the
    // decoder busy for very long. A bitmap that exceeds what is left of the budget is skipped, and
    // smaller ones after it are still decoded.
    if (area > budget) continue;
    budget -= area;
    if (!DecodePigBitmap(data, n, b, pixels, error)) {
      REQUIRE(pixels.empty() && !error.empty(), "a refused bitmap with pixels or without a message");
      continue;
    }
    REQUIRE(pixels.size() == area, "decoded to another size than width x height");
    // The way through a written bitmap is taken once per input, for the first decoded one of at
    // most 65536 pixels, to keep inputs quick.
    if (writtenOne || area > 65536) continue;
    writtenOne = true;
    Bytes bmp;
    REQUIRE(MakeIndexedBmp(pixels.data(), b.width, b.height, palette, bmp, error), error);
    SizePair read = {0, 0};
    uint8_t* rgb = DecodeBmp(&read, bmp.data(), static_cast<uint32_t>(bmp.size()));
    REQUIRE(rgb != nullptr && read.width == b.width && read.height == b.height, "the bitmap written does not read back");
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint8_t* c = palette.rgb[pixels[i]];
      // The palette holds red, green, blue and DecodeBmp gives blue, green, red, so the first byte
      // read is compared with the third of the palette entry.
      if (rgb[3 * i] != c[2] || rgb[3 * i + 1] != c[1] || rgb[3 * i + 2] != c[0])
        Breach(target, "pixel " + std::to_string(i) + " reads back in another colour");
    }
    FreeBytes(rgb);
  }
  return 0;
}

Bytes PackRleCode(uint32_t width, uint32_t height, bool bigRowSizes, const Bytes& code) {
  Bytes b;
  PutU8(b, static_cast<uint8_t>(width));
  // The second byte shares its bits: the low four are the top of the width and the highest is the
  // flag for big row sizes. A width of 300 and a height of 64 with the flag give 0x2C, 0x81, 0x40.
  // The width has to fit 12 bits and the height 8.
  PutU8(b, static_cast<uint8_t>(((width >> 8) & 0x0F) | (bigRowSizes ? 0x80 : 0)));
  PutU8(b, static_cast<uint8_t>(height));
  PutBytes(b, code);
  return b;
}

int FuzzRleCode(const uint8_t* data, size_t size) {
  const char* target = "rle";
  if (size < kFuzzRleHeaderBytes || size > 0xFFFFFFFFu) return 0;
  const uint32_t width = data[0] | (data[1] & 0x0F) << 8;
  const bool big = (data[1] & 0x80) != 0;
  const uint32_t height = data[2];
  const uint8_t* code = data + kFuzzRleHeaderBytes;
  const uint32_t codeBytes = static_cast<uint32_t>(size - kFuzzRleHeaderBytes);
  // Exactly width x height, so that the address checker sees the end.
  const size_t area = static_cast<size_t>(width) * height;
  // Taken with malloc so that the block ends right behind the last pixel. One byte is asked for
  // when the area is zero, because malloc may answer a request for nothing with null.
  uint8_t* pixels = static_cast<uint8_t*>(std::malloc(area ? area : 1));
  std::string error;
  bool decoded = DecodeRleBitmap(code, codeBytes, width, height, big, pixels, error);
  REQUIRE(decoded || !error.empty(), "a refused code without a message");
  // The whole code as one row too, and every decoded row once more from
  // its own coding.
  uint8_t* row = static_cast<uint8_t*>(std::malloc(width ? width : 1));
  // Here the code meets a row length it was not made for. Nothing is asked of the pixels; the
  // point is that the decoder stays within its input and within the row.
  DecodeRleRow(code, codeBytes, row, width);
  for (uint32_t y = 0; decoded && y < height; ++y) {
    const uint8_t* decodedRow = pixels + static_cast<size_t>(y) * width;
    // Done only for a code that decoded whole, since otherwise rows may not have been filled. The
    // new coding may differ from the input's bytes, so pixels are compared and not codes.
    Bytes again = RleRow(decodedRow, width);
    DecodeRleRow(again.data(), static_cast<uint32_t>(again.size()), row, width);
    REQUIRE(width == 0 || std::memcmp(row, decodedRow, width) == 0, "a row coded again decodes to other pixels");
  }
  std::free(row);
  std::free(pixels);
  return 0;
}

int FuzzCompiler(const uint8_t* data, size_t size) {
  const char* target = "compiler";
  if (size > 0xFFFFFFFFu) return 0;
  PofFile file;
  BuildModel source;
  std::string error;
  // The compiler needs a model to start from, and it comes from reading the input as a model file
  // and taking it apart. Inputs that fail at either step end here and are no breach.
  if (!ReadPofFile(data, static_cast<uint32_t>(size), file, error) || !DecompileModel(file, source, error)) return 0;
  PofFile built;
  std::vector<std::string> notes;
  if (!CompileModel(source, built, notes, error)) {
    REQUIRE(!error.empty(), "a refused model without a message");
    // A model may be refused for what it is, but an error with these words says that the
    // compiler's own product broke a rule, so it is reported though it arrives as a refusal.
    REQUIRE(error.find("the compiler made a file") == std::string::npos, "a built model that breaks a rule: " + error);
    REQUIRE(built.bytecode.empty() && built.submodels.empty(), "a refused model left a file");
    return 0;
  }
  const std::string broken = CheckBuiltModel(built);
  REQUIRE(broken.empty(), "a built model that breaks a rule: " + broken);
  Bytes bytes;
  REQUIRE(WritePofFile(built, bytes, error), "a built model that cannot be written: " + error);
  REQUIRE(bytes.size() <= kGameMaxModelBytes, "a built file beyond 32 KB");
  PofFile again;
  // From here on the model is taken from the written bytes and not from `built`, so the comparison
  // at the end covers the writer and the reader as well as the compiler.
  REQUIRE(ReadPofFile(bytes.data(), static_cast<uint32_t>(bytes.size()), again, error),
          "a built file that does not read: " + error);
  BuildModel back;
  REQUIRE(DecompileModel(again, back, error), "a built file whose bytecode cannot be walked: " + error);
  // The surface is judged for models of the game's sizes (its largest span
  // some 40 units): needles and tangles hundreds of units long, which only
  // fuzzing makes, can lose or gain slivers wider than the judge's
  // tolerance to the cuts' rounding.
  const int32_t kJudged = 100 * 65536;
  // A single offset or point beyond 100 x 65536 = 6553600 on one axis leaves the whole model
  // unjudged. The checks on the file itself have been made by then and apply to models of any
  // extent.
  bool judged = true;
  for (const BuildSubmodel& s : source.submodels) {
    judged = judged && std::abs(s.offset.x) <= kJudged && std::abs(s.offset.y) <= kJudged && std::abs(s.offset.z) <= kJudged;
    for (const PofVector& p : s.points)
      judged = judged && std::abs(p.x) <= kJudged && std::abs(p.y) <= kJudged && std::abs(p.z) <= kJudged;
  }
  if (!judged) return 0;
  // Surfaces are compared and not triangles, since the compiler may cut faces and order them anew
  // without changing what is shown.
  const std::string difference = CompareSurfaces(ModelSurface(source), ModelSurface(back));
  REQUIRE(difference.empty(), "a built file that shows another surface: " + difference);
  return 0;
}

int FuzzPofFile(const uint8_t* data, size_t size) {
  const char* target = "pof_file";
  if (size > 0xFFFFFFFFu) return 0;
  PofFile model;
  std::string error;
  if (!ReadPofFile(data, static_cast<uint32_t>(size), model, error)) {
    REQUIRE(!error.empty(), "a refused file without a message");
    // A refused file must leave the model as an empty one, so a caller that overlooks the result
    // does not go on with half a model.
    REQUIRE(DescribePofFileDifference(PofFile(), model).empty(), "a refused file left a model");
    return 0;
  }
  REQUIRE(CheckPofFile(model).empty(), "a model read that breaks a rule: " + CheckPofFile(model));
  // The model is written twice, under its own version number and as version 8, whose chunks have
  // to be aligned. A file that is version 8 already simply goes through twice.
  for (int16_t version : {model.version, static_cast<int16_t>(8)}) {
    PofFile written = model;
    written.version = version;
    Bytes file;
    REQUIRE(WritePofFile(written, file, error), "a model read that cannot be written: " + error);
    PofFile again;
    REQUIRE(ReadPofFile(file.data(), static_cast<uint32_t>(file.size()), again, error),
            "a written file that does not read: " + error);
    // Compared with `written` and not with `model`, which may carry another version number and
    // would then differ for that reason alone.
    const std::string difference = DescribePofFileDifference(written, again);
    REQUIRE(difference.empty(), "a written file reads as another model: " + difference);

    struct Chunks : PofVisitor {
      bool aligned = true;
      int count = 0;
      void Chunk(const PofChunk& c) override {
        // The first chunk is exempt and the later ones must start at a multiple of 4. The count
        // moves on in the test itself, so it also advances for chunks that pass.
        if (count++ > 0 && c.offset % 4 != 0) aligned = false;
      }
    } chunks;
    PofParse parse = ParsePof(file.data(), static_cast<uint32_t>(file.size()), chunks);
    // The file was written by the tools but is meant for the plug-in, so the plug-in's own parser
    // has to accept it too and, below, find the same bytecode at the place it reports.
    REQUIRE(parse.status == kPofParsed, "the plug-in's walk does not read a written file");
    REQUIRE(Bytes(file.begin() + parse.bytecode.offset, file.begin() + parse.bytecode.offset + parse.bytecode.size) ==
                model.bytecode,
            "the plug-in's walk finds another bytecode in a written file");
    REQUIRE(version < 8 || chunks.aligned, "a chunk of a written version 8 file off its 4-byte offset");
  }
  return 0;
}
namespace {

// What every game data read must keep; see fuzz_entries.h.
// `size`: the bytes the data came from, which bound what it holds.
void CheckGameData(const char* target, const GameData& d, uint64_t size, const PigFile* pig) {
  uint64_t bytecode = 0;
  size_t present = 0;
  for (const PolygonModel& m : d.models) {
    if (!m.present) continue;
    ++present;
    REQUIRE(m.submodelCount >= 1 && m.submodelCount <= 10, "a model of a submodel count no model has");
    REQUIRE(m.bytecodeSize >= 0 && m.bytecode.size() == static_cast<size_t>(m.bytecodeSize),
            "a model whose bytecode is not the size its header gives");
    bytecode += m.bytecode.size();
  }
  REQUIRE(bytecode <= size, "more bytecode than the file's bytes");
  // These two layouts are overlays, and their tables are held to fixed limits instead of to the
  // file's bytes as the others are below.
  if (d.layout == kGameDataAddOnHam || d.layout == kGameDataHxm) {
    REQUIRE(d.models.size() <= 200 && d.robots.size() <= 85 && d.joints.size() <= 1600 && d.weapons.size() <= 70 &&
                d.objectBitmaps.size() <= 600 && d.objectBitmapPointers.size() <= 600,
            "an overlay beyond the game's tables");
  } else {
    // Each number is the least that a record of that table takes from the file in bytes. The first
    // factor is widened to 64 bits, and the sum with it, so that large counts cannot wrap.
    REQUIRE(static_cast<uint64_t>(d.models.size()) * 734 + d.robots.size() * 480 + d.joints.size() * 8 +
                    d.weapons.size() * 115 + d.reactors.size() * 4 <=
                size,
            "more records than the file's bytes hold");
  }
  std::vector<GameModel> models = DescribeGameModels(d);
  // Model slots may be empty, so the descriptions are compared with the models that are present
  // and not with the length of the table.
  REQUIRE(models.size() == present, "a present model without a name, or a name without a model");
  std::vector<std::string> names;
  for (const GameModel& m : models) {
    REQUIRE(!m.name.empty() && m.name.size() < 200, "a model's name empty or endless");
    names.push_back(m.name);
    for (const ModelTexture& t : ModelTextures(d, m.number, pig, IsSearchableTextureName)) {
      // The bitmap points into the PIG's own list and is not a copy, so it must lie within that
      // list; without a PIG it has to be null.
      REQUIRE(t.bitmap == nullptr || (pig && t.bitmap >= pig->bitmaps.data() &&
                                      t.bitmap < pig->bitmaps.data() + pig->bitmaps.size()),
              "a texture's bitmap outside the PIG");
      REQUIRE(t.name.size() <= 8, "a texture name longer than a PIG's 8 characters");
    }
    GameModelFile made;
    std::string error;
    // The table depends on no input, so it is worked out at the first use and kept for the rest of
    // the process.
    static const FlatColourTable flatColours = [] {
      FlatColourTable t;
      MakeFlatColourTable(PaletteOf(RampPaletteFile()), t);
      return t;
    }();
    if (!MakeGameModelFile(d, m, pig, made, error, IsSearchableTextureName, &flatColours)) {
      REQUIRE(!error.empty(), "a model file refused silently");
      // Some models cannot be made into a file, which is fine when a reason is given; the other
      // models of the input are still checked.
      continue;
    }
    REQUIRE(made.file.textures.size() == made.textures.size(), "a texture without its name");
    REQUIRE(made.flatPaletteIndices == 0, "a flat polygon left a palette index with the palette given");
    for (const std::string& name : made.file.textures) {
      REQUIRE(!name.empty(), "a texture of an empty name");
      REQUIRE(IsSearchableTextureName(name.c_str()), "a texture of a name the plug-in never searches for");
    }
    Bytes file;
    REQUIRE(WritePofFile(made.file, file, error), "a model file made that cannot be written: " + error);
    PofFile again;
    REQUIRE(ReadPofFile(file.data(), static_cast<uint32_t>(file.size()), again, error),
            "a model file made that does not read: " + error);
    REQUIRE(DescribePofFileDifference(made.file, again).empty(), "a model file made reads as another model");
  }
  // Sorting brings equal names next to each other, so one look at neighbours finds any pair. The
  // order of `names` is not needed after this.
  std::sort(names.begin(), names.end());
  REQUIRE(std::adjacent_find(names.begin(), names.end()) == names.end(), "two models of one name");
  // Poses are tried for the first 100 robots only, which bounds the work for a file with a long
  // table.
  for (size_t r = 0; r < d.robots.size() && r < 100; ++r) {
    RobotPose pose;
    std::string error;
    if (!RobotAnimationPose(d, static_cast<int32_t>(r), pose, error)) REQUIRE(!error.empty(), "a pose refused silently");
  }
}

// Reads the input; false when it was refused (and checked as such).
bool ReadCheckedGameData(const char* target, const uint8_t* data, size_t size, GameData& d, const PigFile* pig) {
  if (size > 0xFFFFFFFFu) return false;
  std::string error;
  if (!ReadGameData(data, static_cast<uint32_t>(size), d, error)) {
    // A refusal must leave all the tables empty, so that a caller cannot pick up what was read
    // before the error.
    REQUIRE(!error.empty() && d.models.empty() && d.robots.empty() && d.joints.empty() && d.weapons.empty() &&
                d.objectBitmaps.empty() && d.objectBitmapPointers.empty() && d.reactors.empty(),
            "a refused file without a message, or with tables");
    return false;
  }
  CheckGameData(target, d, static_cast<uint32_t>(size), pig);
  return true;
}

// An overlay over `base`: refused, it leaves the base as it was.
void ApplyChecked(const char* target, GameData base, const GameData& overlay) {
  // `base` is taken by value because the callers keep theirs for the inputs to come; an overlay
  // applied to the original would carry over into the next input. The two sizes are noted first,
  // to be compared after a refusal.
  const size_t models = base.models.size(), robots = base.robots.size();
  std::string error;
  if (!ApplyGameDataOverlay(base, overlay, error)) {
    REQUIRE(!error.empty() && base.models.size() == models && base.robots.size() == robots,
            "a refused overlay without a message, or one that changed its base");
    return;
  }
  // The largest 64-bit number as the size lifts the limits that depend on a file's length, while
  // the rules on models, names and files apply in full.
  CheckGameData(target, base, UINT64_MAX, nullptr);  // the base comes from no file
}

}  // namespace

int FuzzHamFile(const uint8_t* data, size_t size) {
  const char* target = "ham";
  GameData d;
  if (!ReadCheckedGameData(target, data, size, d, nullptr)) return 0;
  // A file with this layout only adds to another set of data, so it is applied to a base made once
  // per process. Other files stand alone and have been checked in full by now.
  if (d.layout == kGameDataAddOnHam) {
    static const GameData base = samples::FullSizeGameData();
    ApplyChecked(target, base, d);
  }
  return 0;
}

int FuzzHxmFile(const uint8_t* data, size_t size) {
  const char* target = "hxm";
  GameData d;
  if (!ReadCheckedGameData(target, data, size, d, nullptr)) return 0;
  // Same path as for an add-on in FuzzHamFile, but over the sample data, likewise made once and
  // copied for each input.
  if (d.layout == kGameDataHxm) {
    static const GameData base = samples::SampleGameData(false);
    ApplyChecked(target, base, d);
  }
  return 0;
}

int FuzzPigModels(const uint8_t* data, size_t size) {
  const char* target = "pig_models";
  if (size > 0xFFFFFFFFu) return 0;
  PigFile pig;
  std::string error;
  const bool bitmaps = ReadPig(data, static_cast<uint32_t>(size), pig, error);
  GameData d;
  // The same bytes are read twice, as a PIG for the bitmaps and as game data for the models. If
  // the first reading fails, the second still takes place with no PIG, and textures must then have
  // no bitmap.
  ReadCheckedGameData(target, data, size, d, bitmaps ? &pig : nullptr);
  return 0;
}

int FuzzMoCatalogue(const uint8_t* data, size_t size) {
  const char* target = "mo_catalogue";
  MoCatalogue catalogue;
  std::string error;
  bool read = ReadMoCatalogue(data, size, catalogue, error);
  REQUIRE(read || !error.empty(), "a refused catalogue without a reason");
  if (read) {
    REQUIRE(catalogue.plural.forms > 0, "a rule of no plural forms");
    for (const auto& entry : catalogue.translations) {
      REQUIRE(!entry.second.empty(), "an entry without a translation");
      for (const std::string& form : entry.second) REQUIRE(IsUtf8(form), "a translation kept that is not UTF-8");
      // Compares addresses and not text: the lookup has to arrive at this entry's own first form,
      // not at an equal text elsewhere.
      REQUIRE(FindTranslation(catalogue, entry.first.c_str()) == &entry.second[0], "an entry not found again");
      // The numbers include those that plural rules commonly treat apart, such as 0, 1, 2, 11 and
      // 21, and the largest 64-bit value. A null answer is accepted, but a form must lie within
      // the entry.
      for (uint64_t n : {0ull, 1ull, 2ull, 5ull, 11ull, 21ull, 1000000007ull, ~0ull}) {
        const std::string* form = FindPluralTranslation(catalogue, entry.first.c_str(), n);
        REQUIRE(!form || (form >= &entry.second.front() && form <= &entry.second.back()), "a form outside its entry");
      }
    }
  }
  PluralRule rule;
  // Reads the whole input once more as a bare plural rule, which reaches the parser without a
  // valid catalogue around it. The forms computed are not compared with anything; the calls are
  // there to show that evaluating an accepted rule ends normally.
  if (ParsePluralForms(std::string(reinterpret_cast<const char*>(data), size), rule))
    for (uint64_t n = 0; n < 200; ++n) PluralForm(rule, n);
  return 0;
}
