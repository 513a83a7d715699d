// The fuzz targets: one entry per target, each taking one input and
// checking everything that must hold for it. They are shared by the
// libFuzzer programs and by fuzz_replay, which runs them over files without
// libFuzzer (the crashers of tests/crashers and the seed corpus, on every
// target). An entry returns 0; a breach prints what broke and aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/pof_builder.h"

typedef int (*FuzzEntry)(const uint8_t* data, size_t size);

struct FuzzTarget {
  const char* name;  // also the folder of its crashers and seeds
  FuzzEntry entry;
};

// Every target of fuzz/fuzz_targets.def, in its order.
const std::vector<FuzzTarget>& FuzzTargets();
const FuzzTarget* FindFuzzTarget(const std::string& name);

// import_pof: the input is a POF file, imported through the exports with
// the stand-in host from an otherwise empty current directory. For about
// one input in four (by its length) the host refuses one of the lists.
int FuzzImportPof(const uint8_t* data, size_t size);

// import_bitmaps: a POF file and the bitmaps beside it, imported as above. The input is the
// POF file's bytes, then any number of bitmaps (at most kMaxFuzzBitmaps;
// the rest of the input belongs to the last), each introduced by
// kFuzzBitmapMark and one selector byte: its bits 0-6 pick one of the
// texture names found in the model (modulo their number), and the file is
// called "<name><k>.bmp", k being the bitmap's number from 0, or, with
// bit 7 set, exactly "<name>.bmp". A name that cannot be a file name here
// gets no file.
int FuzzImportWithBitmaps(const uint8_t* data, size_t size);
const char kFuzzBitmapMark[] = "#BITMAP#";
const size_t kFuzzBitmapMarkBytes = 8;
const size_t kMaxFuzzBitmaps = 8;
struct FuzzBitmap {
  uint8_t selector;
  Bytes bytes;
};
Bytes PackModelWithBitmaps(const Bytes& pof, const std::vector<FuzzBitmap>& bitmaps);

// scene: an input of import_bitmaps, imported the same way, then what
// poftool makes of what the host received: the scene (every face kept or
// counted as left out, every corner on a point and on its texture), a .glb
// that tinygltf reads back with every triangle, an .obj with a line per
// triangle, and a small picture.
int FuzzScene(const uint8_t* data, size_t size);

// bitmap: one bitmap file, decoded from memory and read and fitted from a
// file by LoadFittedImage.
int FuzzBitmapFile(const uint8_t* data, size_t size);

// bytecode: the interpreter on a bytecode buffer. The input is the
// header's submodel count (one signed byte, so that negative counts and
// counts past the table's 10 entries occur), then the 10 submodel entries
// of kFuzzSubmodelBytes each (code offset int16, widened with its sign;
// parent int8; x, y, z offset int32), then the bytecode. A short input
// leaves the rest of the table zero and the bytecode empty. Texture numbers
// 0 and 2 have still textures and 1 an animated one.
int FuzzBytecode(const uint8_t* data, size_t size);
const size_t kFuzzSubmodelBytes = 15;
struct FuzzSubmodel {
  int16_t codeOffset;
  int8_t parent;
  int32_t offset[3];
};
Bytes PackBytecode(int8_t submodelCount, const std::vector<FuzzSubmodel>& submodels, const Bytes& code);

// hog: a HOG archive's entry table. Every entry lies inside the input, one
// behind the other, and a whole archive ends exactly with its last entry.
int FuzzHogFile(const uint8_t* data, size_t size);

// pig: a PIG file's headers, then its bitmaps decoded (as many as
// kFuzzPigPixels allows in all), each to exactly its width x height, and
// the first small one written as an 8-bit bitmap that the plug-in's
// reader must read back as the palette's colours of its indices.
int FuzzPigFile(const uint8_t* data, size_t size);
const uint64_t kFuzzPigPixels = 4u * 1024u * 1024u;

// rle: the run-length code of one bitmap. The input is the width's low
// byte, a byte of the width's high four bits (bits 0-3) and the two-byte
// row sizes (bit 7), the height (one byte), then the code behind the
// bitmap's size field. Decoded into a buffer of exactly width x height;
// each decoded row, coded again, decodes to itself.
int FuzzRleCode(const uint8_t* data, size_t size);
const size_t kFuzzRleHeaderBytes = 3;
Bytes PackRleCode(uint32_t width, uint32_t height, bool bigRowSizes, const Bytes& code);

// pof_file: a model file read by the tools' reader (poftool/archive/pof_file.h). A
// file it refuses has a message and gives no model. A model it reads keeps
// the rules of CheckPofFile and is written in its own version and in
// version 8; each written file reads back as the same model, and in it the
// plug-in's own walk finds the model's bytecode unchanged (in version 8
// every chunk behind the first at a 4-byte offset).
int FuzzPofFile(const uint8_t* data, size_t size);

// mo_catalogue: a compiled message catalogue (.mo) read as poftool.exe
// reads its own: refused with a reason, or every translation kept is
// UTF-8 and found again, and every plural form asked for is inside its
// entry. The input's text is also read as a Plural-Forms line.
int FuzzMoCatalogue(const uint8_t* data, size_t size);
// compiler: the input is a model file; its model (DecompileModel), when it
// has one, compiled again: either refused with a reason, or a file of every
// rule of a built model, read back and, for a model within 100 game units
// of its origin, showing the same surface.
int FuzzCompiler(const uint8_t* data, size_t size);
// The readers of game data (poftool/archive/game_data.h), each on a file of its
// kind, with the same checks: a refused file leaves nothing and says why;
// a file read holds no more than its bytes (or, for an overlay, the game's
// tables) can, every model has 1 to 10 submodels and its bytecode, every
// present model a name of its own, and its textures, poses and names are
// worked out without fault; every model makes its model file or says why
// not, and a file made writes and reads back as it was made, every texture
// named.
// ham: a HAM or an add-on HAM; an add-on is also applied over a base of
// the full game's size.
int FuzzHamFile(const uint8_t* data, size_t size);
// hxm: an HXM, also applied over the sample HAM of testing/game_data_builder.h.
int FuzzHxmFile(const uint8_t* data, size_t size);
// pig_models: a registered Descent 1 PIG, its textures named from its own
// bitmap table.
int FuzzPigModels(const uint8_t* data, size_t size);

// gltf_reader: a .glb when the input begins with its magic "glTF", else a
// .gltf's JSON; no file lies beside it. What it reads must be a model
// whose every index names what it should (CheckBuildModel).
int FuzzGltfReader(const uint8_t* data, size_t size);

// obj_reader: an .obj, then kFuzzMtlMark and the material library that
// every mtllib names (none without the mark). Checked as above.
int FuzzObjReader(const uint8_t* data, size_t size);
const char kFuzzMtlMark[] = "\n#MTL#\n";
