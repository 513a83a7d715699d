// Model files (.pof) as the game defines their chunks, for the tools:
// everything a file holds, read through the plug-in's own chunk walk
// (dll/pof/pof_parse.h), so that the version, submodel table, texture names and
// bytecode are exactly those the plug-in uses, and written back in a layout
// that the plug-in and the game read. All numbers little-endian.
//
//   "PSPO", int16 version (6 to 8), then chunks: 4-byte id, int32 length, content.
//   TXTR  int16 count, then that many zero-terminated names; name i is the
//         texture that the bytecode calls texture number i
//   OHDR  int32 submodel count, fix radius, vector min, vector max (32 bytes)
//   SOBJ  int16 number, int16 parent (-1: none), vector normal, vector point,
//         vector offset from the parent, fix radius, int32 code offset in
//         the bytecode (48 bytes)
//   GUNS  int32 count, then per gun: int16 id, int16 submodel, vector point,
//         and from version 7 on a vector direction
//   ANIM  int16 state count, then per submodel (the OHDR's count) per state
//         three int16 angles: pitch, bank, heading
//   IDTA  the bytecode
// Chunks of other ids mean nothing to the game or the plug-in, which skip
// them; so does the reader.
// (a vector is three 16.16 fixed-point int32, x, y, z; fix is one of them.)
// Versions 6 and 7 read each chunk's content exactly, so its length must be
// what it holds; version 8 readers move to each chunk's end, which lets a
// chunk carry padding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dll/pof/pof_parse.h"

// The game's angles: a turn is 0x10000, so 0x4000 is 90 degrees.
struct PofAngles {
  int16_t pitch = 0;
  int16_t bank = 0;
  int16_t heading = 0;
};

struct PofSubmodel {
  int16_t parent = -1;  // -1 for none
  PofVector normal = {};
  PofVector point = {};
  PofVector offset = {};  // from the parent's origin
  int32_t radius = 0;
  int32_t codeOffset = 0;  // where its code starts in the bytecode
};

struct PofGun {
  int16_t id = 0;        // guns are numbered 0 to count - 1, each once
  int16_t submodel = 0;  // the submodel it sits on
  PofVector point = {};
  PofVector direction = {};  // files of version 6 hold none: zero there
};

struct PofFile {
  int16_t version = 8;
  // OHDR (a file without one reads as zero submodels).
  int32_t radius = 0;
  PofVector min = {};
  PofVector max = {};
  // SOBJ: entry i is submodel number i; the OHDR's count is their number,
  // at most kPofMaxSubmodels.
  std::vector<PofSubmodel> submodels;
  bool hasGuns = false;  // a GUNS chunk, even of no guns
  std::vector<PofGun> guns;  // in file order
  bool hasAnimation = false;
  // ANIM: animation[state][submodel], every state with one angle triple
  // per submodel.
  std::vector<std::vector<PofAngles>> animation;
  // TXTR: the names as the plug-in keeps them (cut to 127 characters), of
  // all texture tables in file order.
  std::vector<std::string> textures;
  std::vector<uint8_t> bytecode;  // IDTA
};

// The game's table of submodels holds 10, as the plug-in's does.
const size_t kPofMaxSubmodels = 10;

// What the tools say of a file that the plug-in's walk takes for no model
// it reads (no signature, or a version outside 6 to 8); empty otherwise.
std::string NotAModelReason(const PofParse& parse);

// Reads the model file in `data`. Safe for any input: every count is
// checked against its chunk before anything is allocated. False, with
// `error` saying what is wrong and at which byte, for a file the plug-in
// does not read (no signature, a version outside 6 to 8, no bytecode) and
// for one whose chunks break the layout above: a chunk cut short by the end
// of the file, one that holds less than its fields (or, in versions 6 and
// 7, other than exactly its fields), a second OHDR, GUNS, ANIM or IDTA,
// submodels other than numbers 0 to count - 1 each once, or one of the
// rules of CheckPofFile.
bool ReadPofFile(const uint8_t* data, uint32_t size, PofFile& model, std::string& error);

// Empty when `model` can be written and reads back as it is: version 6 to
// 8, at most kPofMaxSubmodels submodels, parents forming a tree, code
// offsets inside the bytecode, guns numbered 0 to count - 1 on existing
// submodels (with no direction in version 6), every animation state with
// an angle triple per submodel, texture names of at most 127 characters
// without a zero byte and at most 32767 of them. Otherwise what breaks.
std::string CheckPofFile(const PofFile& model);

// A group that the plug-in's interpreter opens: one for each SubmodelPoints
// instruction (opcode 7) of its walk of the bytecode (dll/pof/bytecode_walk.h),
// in bytecode order, as the host's group records are numbered from 1.
struct PofGroup {
  uint32_t position = 0;  // of its instruction in the bytecode
  int32_t points = 0;     // the vertices it gives the host
  // The submodel whose code starts at the instruction, found as the
  // plug-in finds it to place the points (the first in number order); -1
  // when none does: the plug-in then places them as no submodel's.
  int32_t submodel = -1;
};

// The groups of `model`'s bytecode, as the plug-in makes them.
std::vector<PofGroup> GroupsOfBytecode(const PofFile& model);

// The file of `model`, chunks in the order TXTR, OHDR, SOBJ (by number),
// GUNS and ANIM when there, IDTA last, each of exactly its content. In version 8 every chunk but the first (which the 6-byte
// file header puts at byte 6) starts at a 4-byte file offset, and so does
// its content: the chunks before the bytecode carry zero bytes at their
// end, counted in their length, to get there; the bytecode itself stays
// as it is. False, with `error`, for a model that CheckPofFile refuses.
bool WritePofFile(const PofFile& model, std::vector<uint8_t>& file, std::string& error);
