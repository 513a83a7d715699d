// Loses one block, to show that the sanitizer build's leak checker runs:
//   leak_probe lost   a block of AllocBytes that nobody frees: must be reported
//   leak_probe kept   a placeholder image, as the texture lookup keeps them:
//                     suppressed, so the run passes
#include <cstdio>
#include <cstring>

#include "dll/common/memory.h"
#include "dll/records/texture_records.h"

namespace {

// Where the block is held until it is let go, so that the compiler keeps
// the allocation.
void* volatile g_block = nullptr;

// Not inlined, so that the report names it rather than main.
__attribute__((noinline)) void LoseABlock() {
  g_block = AllocBytes(100);
  g_block = nullptr;
}

__attribute__((noinline)) void KeepAPlaceholder() {
  g_block = NewPlaceholderImage();
  g_block = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "lost") == 0) {
    LoseABlock();
  } else if (argc == 2 && std::strcmp(argv[1], "kept") == 0) {
    KeepAPlaceholder();
  } else {
    std::fprintf(stderr, "usage: leak_probe lost|kept\n");
    return 2;
  }
  std::printf("leak_probe: done\n");
  return 0;
}
