#include "pof/pof_reader.h"

#include <cstring>

#include "common/byte_reader.h"
#include "common/file_bytes.h"
#include "common/memory.h"
#include "plugin/progress_log.h"
#include "pof/bytecode.h"
#include "pof/pof_model.h"
#include "texture/texture_slots.h"

// Safe for any file: every read goes through one ByteReader over the file's
// bytes, so a damaged file ends the chunk walk early instead of reading
// outside the buffer. What such files yield:
// - a chunk header cut by the end of the file ends the walk;
// - a negative chunk length ends the walk (the chunk and all behind it are
//   ignored), since following it would move backwards;
// - a chunk longer than the rest of the file is cut to what the file holds;
// - an OHDR or SOBJ whose fields run past the end of the file is ignored;
// - an SOBJ numbered outside 0 to 9 is ignored;
// - a texture name without its closing zero before the end of the file is
//   not looked up; names longer than 127 characters are cut to 127.

namespace {

const uint32_t kSignature = 0x4F505350;  // "PSPO"
const int kTextureNameCapacity = 128;

struct Chunk {
  char id[4];
  int32_t length;
};

bool IsChunk(const Chunk& chunk, const char* id) { return std::memcmp(chunk.id, id, 4) == 0; }

class PofLoad {
 public:
  PofLoad(WindowHandle log, char* failureText, int failureCapacity)
      : log_(log), failureText_(failureText), failureCapacity_(failureCapacity) {}

  int32_t Run(const char* path);

 private:
  template <typename... Args>
  void Log(const char* format, Args... args) {
    LogLine(log_, line_, sizeof line_, format, args...);
  }
  template <typename... Args>
  int32_t Fail(const char* format, Args... args) {
    Log(format, args...);
    if (failureText_ && failureCapacity_ > 0) {
      size_t n = std::strlen(line_);
      if (n > 0 && line_[n - 1] == '\n') --n;
      if (n >= static_cast<size_t>(failureCapacity_)) n = static_cast<size_t>(failureCapacity_) - 1;
      std::memcpy(failureText_, line_, n);
      failureText_[n] = 0;
    }
    FreeBytes(model_.bytecode);
    model_.bytecode = nullptr;
    return 0;
  }
  int32_t FailOutOfMemory() { return Fail("FAILED. Out of memory.\n"); }

  bool ReadChunk(ByteReader& file, const Chunk& chunk, uint32_t contentSize);
  void ReadHeader(ByteReader& file);
  void ReadSubmodel(ByteReader& file);
  bool ReadTextures(ByteReader& file);
  bool ReadBytecode(ByteReader& file, uint32_t contentSize);

  WindowHandle log_;
  char* failureText_;
  int failureCapacity_;
  char line_[kProgressLineCapacity] = {};
  PofModel model_ = {};
  // Where the bytecode lies in the file's buffer.
  bool bytecodeSeen_ = false;
  uint32_t bytecodeStart_ = 0;
  uint32_t bytecodeSize_ = 0;
};

int32_t PofLoad::Run(const char* path) {
  ResetSlots();
  const char* shownPath = path ? path : "";
  FileBytes bytes;
  switch (ReadFileBytes(path, bytes)) {
    case kFileRead:
      break;
    case kFileCannotOpen:
      return Fail("FAILED. Can't open file \"%s\"\n", shownPath);
    case kFileTooLarge:
      return Fail("FAILED. File \"%s\" is too large\n", shownPath);
    case kFileOutOfMemory:
      return FailOutOfMemory();
  }
  ByteReader file(bytes.data, bytes.size);

  uint32_t signature = 0;
  if (!file.ReadUInt32(signature) || signature != kSignature) {
    FreeFileBytes(bytes);
    return Fail("FAILED. File \"%s\" is not a valid .pof file\n", shownPath);
  }
  Log("File \"%s\" successfully opened\n", shownPath);

  int16_t version = 0;
  if (!file.ReadInt16(version)) {
    // The file ends inside its version.
    FreeFileBytes(bytes);
    return Fail("FAILED. File \"%s\" is not a valid .pof file\n", shownPath);
  }
  if (version < 6 || version > 8) {
    FreeFileBytes(bytes);
    return Fail("FILED. Invalida file version (%i)\n", static_cast<int>(version));
  }
  Log("File version = %i\n", static_cast<int>(version));

  model_ = PofModel();
  bytecodeSeen_ = false;
  while (!file.AtEnd()) {
    Chunk chunk;
    if (!file.ReadBytes(chunk.id, 4) || !file.ReadInt32(chunk.length)) break;
    if (chunk.length < 0) break;
    uint32_t contentStart = file.position;
    uint32_t contentSize = static_cast<uint32_t>(chunk.length);
    if (contentSize > file.Remaining()) contentSize = file.Remaining();
    if (!ReadChunk(file, chunk, contentSize)) {
      FreeFileBytes(bytes);
      return FailOutOfMemory();
    }
    // Version 8 files may carry more in a chunk than is read: go to its end.
    // Older versions go on from wherever the reading stopped.
    if (version > 7) file.Seek(contentStart + contentSize);
  }
  if (!bytecodeSeen_) {
    FreeFileBytes(bytes);
    return Fail("FAILED. IDATA = NULL.\n");
  }
  // The file's buffer becomes the bytecode's: its bytes go to the front and
  // the rest is given back, so that the bytecode is never held twice.
  std::memmove(bytes.data, bytes.data + bytecodeStart_, bytecodeSize_);
  uint8_t* code = static_cast<uint8_t*>(ResizeBytes(bytes.data, bytecodeSize_));
  if (!code) {
    FreeFileBytes(bytes);
    return FailOutOfMemory();
  }
  model_.bytecode = code;
  model_.bytecodeSize = static_cast<int32_t>(bytecodeSize_);
  InterpretBytecode(&model_, log_);  // frees the bytecode
  model_.bytecode = nullptr;
  if (AllocationFailed()) return FailOutOfMemory();
  return 1;
}

// False only when memory ran out.
bool PofLoad::ReadChunk(ByteReader& file, const Chunk& chunk, uint32_t contentSize) {
  if (IsChunk(chunk, "IDTA")) {
    Log("Load IDATA...\n");
    return ReadBytecode(file, contentSize);
  }
  if (IsChunk(chunk, "SOBJ")) {
    ReadSubmodel(file);
    return true;
  }
  if (IsChunk(chunk, "OHDR")) {
    Log("Load header :\n");
    ReadHeader(file);
    return true;
  }
  if (IsChunk(chunk, "TXTR")) {
    Log("Load textures...\n");
    return ReadTextures(file);
  }
  file.Skip(contentSize);
  return true;
}

// The last IDTA chunk of a file is its bytecode. Its bytes stay where they
// are until the walk is over.
bool PofLoad::ReadBytecode(ByteReader& file, uint32_t contentSize) {
  bytecodeSeen_ = true;
  bytecodeStart_ = file.position;
  bytecodeSize_ = contentSize;
  file.Skip(contentSize);  // within the file: the walk cut the chunk to it
  return true;
}

void PofLoad::ReadHeader(ByteReader& file) {
  ByteReader fields;
  if (!file.Sub(32, fields)) return;
  int32_t count = 0;
  fields.ReadInt32(count);
  // Kept as the file says; the interpreter looks only at entries 0 to 9.
  model_.submodelCount = count;
  Log("Number of submodels = %i\n", static_cast<int>(count));
}

void PofLoad::ReadSubmodel(ByteReader& file) {
  ByteReader fields;
  if (!file.Sub(48, fields)) return;
  int16_t number = 0, parent = 0;
  Submodel entry = {};
  fields.ReadInt16(number);
  fields.ReadInt16(parent);
  fields.Skip(24);
  fields.ReadInt32(entry.offset[0]);
  fields.ReadInt32(entry.offset[1]);
  fields.ReadInt32(entry.offset[2]);
  fields.Skip(4);
  fields.ReadInt32(entry.codeOffset);
  entry.parent = static_cast<int8_t>(parent & 0xFF);
  if (number < 0 || number >= kSubmodelCapacity) return;
  model_.submodels[number] = entry;
}

bool PofLoad::ReadTextures(ByteReader& file) {
  int16_t count = 0;
  if (!file.ReadInt16(count)) return true;
  Log("Number of textures = %i\n", static_cast<int>(count));
  uint32_t names = static_cast<uint16_t>(count);
  for (uint32_t i = 0; i < names; ++i) {
    char name[kTextureNameCapacity];
    int length = 0;
    bool closed = false;
    uint8_t c = 0;
    while (file.ReadUInt8(c)) {
      if (c == 0) {
        closed = true;
        break;
      }
      if (length < kTextureNameCapacity - 1) name[length++] = static_cast<char>(c);
    }
    if (!closed) return true;  // the file ended inside the name
    name[length] = 0;
    Log("Load texture %i (\"%s\")...\n", static_cast<int>(names - 1 - i), name);
    if (AddTexture(name))
      Log("  Successfull.\n");
    else
      Log("  FAILED. Not found.\n");
    if (AllocationFailed()) return false;
  }
  return true;
}

}  // namespace

int32_t LoadPofFile(WindowHandle log, const char* path, char* failureText, int failureCapacity) {
  if (failureText && failureCapacity > 0) failureText[0] = 0;
  PofLoad load(log, failureText, failureCapacity);
  return load.Run(path);
}
