#include "common/memory.h"

#include <cstdlib>
#include <cstring>

namespace {
bool g_failed = false;
int g_failAt = 0;
int g_count = 0;
}  // namespace

void* AllocBytes(size_t n) {
  ++g_count;
  if (g_failAt > 0 && --g_failAt == 0) {
    g_failed = true;
    return nullptr;
  }
  // A zero-byte buffer is still a valid, distinct address.
  void* p = std::malloc(n ? n : 1);
  if (!p) g_failed = true;
  return p;
}

void* AllocZeroedBytes(size_t n) {
  void* p = AllocBytes(n);
  if (p) std::memset(p, 0, n);
  return p;
}

void FreeBytes(void* p) { std::free(p); }

bool AllocationFailed() { return g_failed; }
void ClearAllocationFailure() { g_failed = false; }
void NoteAllocationFailure() { g_failed = true; }

bool CheckedMulAdd(uint64_t count, uint64_t size, uint64_t extra, uint64_t limit, size_t& out) {
  if (size != 0 && count > limit / size) return false;
  uint64_t total = count * size;
  if (extra > limit - total) return false;
  total += extra;
  if (total > static_cast<uint64_t>(SIZE_MAX)) return false;
  out = static_cast<size_t>(total);
  return true;
}

void FailAllocationAfter(int n) { g_failAt = n; }
int AllocationCount() { return g_count; }
void ResetAllocationCount() { g_count = 0; }
