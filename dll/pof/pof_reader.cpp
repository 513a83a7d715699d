#include "dll/pof/pof_reader.h"

#include <cstring>

#include "dll/common/file_bytes.h"
#include "dll/common/memory.h"
#include "dll/common/progress_sink.h"
#include "dll/pof/bytecode.h"
#include "dll/pof/pof_model.h"
#include "dll/pof/pof_parse.h"
#include "dll/texture/texture_slots.h"

// The load is one visitor of the chunk walk (dll/pof/pof_parse.h): it logs each
// step, has every texture name looked up as soon as it is read, keeps the
// submodel table and hands the bytecode to the interpreter. What damaged
// files yield is the walk's; besides, an SOBJ numbered outside 0 to 9 is
// ignored.
//
// Some progress texts read oddly ("FILED. Invalida file version",
// "  Successfull."): they are the system's own, kept byte for byte on
// purpose, since logs and tests compare them.

namespace {

class PofLoad : public PofVisitor {
 public:
  PofLoad(WindowHandle log, char* failureText, int failureCapacity)
      : log_(log), failureText_(failureText), failureCapacity_(failureCapacity) {}

  int32_t Run(const char* path);

  void Opened() override { Log("File \"%s\" successfully opened\n", shownPath_); }
  void Version(int16_t version) override {
    Log("File version = %i\n", static_cast<int>(version));
    model_ = PofModel();
  }
  void Chunk(const PofChunk& chunk) override {
    if (IsPofChunk(chunk, "IDTA"))
      Log("Load IDATA...\n");
    else if (IsPofChunk(chunk, "OHDR"))
      Log("Load header :\n");
    else if (IsPofChunk(chunk, "TXTR"))
      Log("Load textures...\n");
  }
  void ObjectHeader(const PofObjectHeader& header) override {
    // Kept as the file says; the interpreter looks only at entries 0 to 9.
    model_.submodelCount = header.submodelCount;
    Log("Number of submodels = %i\n", static_cast<int>(header.submodelCount));
  }
  void Submodel(const PofSubmodelFields& fields) override {
    if (fields.number < 0 || fields.number >= kSubmodelCapacity) return;
    ::Submodel& entry = model_.submodels[fields.number];
    entry.codeOffset = fields.codeOffset;
    entry.offset[0] = fields.offset.x;
    entry.offset[1] = fields.offset.y;
    entry.offset[2] = fields.offset.z;
    entry.parent = static_cast<int8_t>(fields.parent & 0xFF);
  }
  void TextureCount(int16_t count) override { Log("Number of textures = %i\n", static_cast<int>(count)); }
  // Stops the walk when memory ran out.
  bool TextureName(uint32_t index, uint32_t count, const char* name, PofSpan) override {
    Log("Load texture %i (\"%s\")...\n", static_cast<int>(count - 1 - index), name);
    if (AddTexture(name))
      Log("  Successfull.\n");
    else
      Log("  FAILED. Not found.\n");
    return !AllocationFailed();
  }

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

  WindowHandle log_;
  char* failureText_;
  int failureCapacity_;
  const char* shownPath_ = "";
  char line_[kProgressLineCapacity] = {};
  PofModel model_ = {};
};

int32_t PofLoad::Run(const char* path) {
  ResetSlots();
  shownPath_ = path ? path : "";
  FileBytes bytes;
  switch (ReadFileBytes(path, bytes)) {
    case kFileRead:
      break;
    case kFileCannotOpen:
      return Fail("FAILED. Can't open file \"%s\"\n", shownPath_);
    case kFileTooLarge:
      return Fail("FAILED. File \"%s\" is too large\n", shownPath_);
    case kFileOutOfMemory:
      return FailOutOfMemory();
  }

  PofParse parse = ParsePof(bytes.data, bytes.size, *this);
  if (parse.status != kPofParsed) FreeFileBytes(bytes);
  switch (parse.status) {
    case kPofParsed:
      break;
    case kPofNotPof:
      return Fail("FAILED. File \"%s\" is not a valid .pof file\n", shownPath_);
    case kPofBadVersion:
      return Fail("FILED. Invalida file version (%i)\n", static_cast<int>(parse.version));
    case kPofNoBytecode:
      return Fail("FAILED. IDATA = NULL.\n");
    case kPofStopped:
      return FailOutOfMemory();
  }
  // The file's buffer becomes the bytecode's: its bytes go to the front and
  // the rest is given back, so that the bytecode is never held twice.
  std::memmove(bytes.data, bytes.data + parse.bytecode.offset, parse.bytecode.size);
  uint8_t* code = static_cast<uint8_t*>(ResizeBytes(bytes.data, parse.bytecode.size));
  if (!code) {
    FreeFileBytes(bytes);
    return FailOutOfMemory();
  }
  model_.bytecode = code;
  model_.bytecodeSize = static_cast<int32_t>(parse.bytecode.size);
  InterpretBytecode(&model_, log_);  // frees the bytecode
  model_.bytecode = nullptr;
  if (AllocationFailed()) return FailOutOfMemory();
  return 1;
}

}  // namespace

int32_t LoadPofFile(WindowHandle log, const char* path, char* failureText, int failureCapacity) {
  if (failureText && failureCapacity > 0) failureText[0] = 0;
  PofLoad load(log, failureText, failureCapacity);
  return load.Run(path);
}
