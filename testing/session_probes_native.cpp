// The Linux side of session_probes.h, on /proc and the stand-in system.
#include "testing/session_probes.h"
#include "testing/ballast.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standin/standin_system.h"

namespace {

// Measures the process by reading /proc/self: descriptors from fd, anonymous memory from status,
// and free address gaps from maps. The two counting helpers return -1 when their source cannot be
// opened, and MeasureProcessResources turns that into false. The address block functions wrap mmap
// and munmap and report failure as null. Probes that need sharing modes or import replacement are
// stubs that return a fixed refusal.
int64_t CountOpenDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int64_t count = 0;
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  closedir(dir);
  return count - 1;  // the search's own
}

// Resident anonymous memory and swap, in bytes: what wine reports as a
// process's page-file use, taken from the same place.
int64_t AnonymousBytes() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  int64_t kilobytes = 0;
  while (std::fgets(line, sizeof line, f)) {
    long value = 0;
    // A line matches at most one of the two labels, and the amounts are added; a label that never
    // appears adds nothing.
    if (std::sscanf(line, "RssAnon: %ld", &value) == 1 || std::sscanf(line, "VmSwap: %ld", &value) == 1)
      kilobytes += value;
  }
  std::fclose(f);
  return kilobytes * 1024;
}

}  // namespace

uint32_t AnsiCodePage() { return 0; }

bool MeasureProcessResources(ProcessResources& out) {
  // Clearing first leaves gdiObjects and privateUsage at 0, and that 0 makes PrivateBytes fall
  // back to pagefileUsage.
  out = ProcessResources();
  out.handleCount = out.openHandles = CountOpenDescriptors();
  out.userObjects = out.windows = StandInWindowCount();
  out.pagefileUsage = AnonymousBytes();
  return out.handleCount >= 0 && out.pagefileUsage >= 0;
}

int64_t PrivateBytes(const ProcessResources& r) { return r.privateUsage ? r.privateUsage : r.pagefileUsage; }

// The mode is replaced, not masked: write for the owner is the only bit left.
bool TakeAwayReadPermission(const char* path) { return chmod(path, S_IWUSR) == 0; }

bool ReadIsRefused(const char* path) {
  int fd = open(path, O_RDONLY);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  // Only EACCES counts as refused; a missing file fails with ENOENT and gives false.
  return errno == EACCES;
}

// unlink needs write permission on the directory, not on the file, so a file stripped of its read
// bit still goes.
bool RemoveFileAnyway(const char* path) { return unlink(path) == 0; }

HeldFile* HoldFileInAnotherProcess(const char*, const char*) { return nullptr; }
void ReleaseHeldFile(HeldFile*) {}
int RunFileHolder(int, char**) { return 2; }

bool DeleteFileWhenSearchReports(void*, const char*, int) { return false; }
void StopDeletingOnSearch(void*) {}

bool MakeEntryWithoutFile(const char* path) {
  std::string target = std::string(path) + ".target-that-is-not-there";
  return symlink(target.c_str(), path) == 0;
}

void* CommitAddressBlock(size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void* TakeAddressBlock(size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // When writable memory is refused, an inaccessible mapping still uses up the addresses.
  if (p == MAP_FAILED) p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void* ReserveAddressBlock(size_t size) {
  void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void GiveBackAddressBlock(void* base, size_t size) { munmap(base, size); }

size_t LargestFreeAddressBlock() {
  FILE* f = std::fopen("/proc/self/maps", "r");
  if (!f) return 0;
  // Gaps between the mappings, from the lowest address a mapping may take
  // to the top of a 32-bit process's space.
  unsigned long long previousEnd = 0x10000, largest = 0;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long start = 0, end = 0;
    if (std::sscanf(line, "%llx-%llx", &start, &end) != 2) continue;
    // With previousEnd at 0x10000, a mapping that starts at 0x50000 leaves a gap of 0x40000.
    if (start > previousEnd && start - previousEnd > largest) largest = start - previousEnd;
    // The end only moves upwards, so a mapping below the starting address cannot pull it back.
    if (end > previousEnd) previousEnd = end;
  }
  std::fclose(f);
  const unsigned long long top = 0xFFFFF000ull;
  // The space after the last mapping has no following line to close it, so it is measured here.
  if (top > previousEnd && top - previousEnd > largest) largest = top - previousEnd;
  return static_cast<size_t>(largest);
}
