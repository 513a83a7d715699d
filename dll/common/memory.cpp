#include "dll/common/memory.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {

bool g_failed = false;
int g_failAt = 0;
int g_count = 0;
uint64_t g_totalBytes = 0;

size_t g_held = 0;
size_t g_importStart = 0;
size_t g_peak = 0;
size_t g_ceiling = kImportMemoryCeiling;

// What the heap reserved for a block: the same number when it is taken and
// when it is given back, so the held count always returns to where it was.
size_t BlockBytes(void* p) {
#if defined(_WIN32)
  return _msize(p);
#else
  return malloc_usable_size(p);
#endif
}

// The exact record of the test hook: open addressing over a key that is the
// block's address inverted, so that no word of the table points into a block.
struct TrackedBlock {
  uintptr_t key;  // 0: empty; 1: freed
  size_t size;
};
const uintptr_t kEmptyKey = 0;
const uintptr_t kFreedKey = 1;

bool g_tracking = false;
bool g_trackingLost = false;
TrackedBlock* g_table = nullptr;
size_t g_tableCapacity = 0;  // a power of two, or 0
size_t g_tableUsed = 0;      // live and freed entries
int g_trackedCount = 0;
size_t g_trackedBytes = 0;

uintptr_t KeyOf(const void* p) { return ~reinterpret_cast<uintptr_t>(p); }
size_t SlotOf(uintptr_t key, size_t capacity) {
  return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 17) & (capacity - 1);
}

void DropTable() {
  std::free(g_table);
  g_table = nullptr;
  g_tableCapacity = g_tableUsed = 0;
  g_trackedCount = 0;
  g_trackedBytes = 0;
}

bool GrowTable() {
  size_t capacity = g_tableCapacity ? g_tableCapacity * 2 : 1024;
  TrackedBlock* table = static_cast<TrackedBlock*>(std::calloc(capacity, sizeof(TrackedBlock)));
  if (!table) return false;
  for (size_t i = 0; i < g_tableCapacity; ++i) {
    if (g_table[i].key == kEmptyKey || g_table[i].key == kFreedKey) continue;
    size_t s = SlotOf(g_table[i].key, capacity);
    while (table[s].key != kEmptyKey) s = (s + 1) & (capacity - 1);
    table[s] = g_table[i];
  }
  std::free(g_table);
  g_table = table;
  g_tableCapacity = capacity;
  g_tableUsed = static_cast<size_t>(g_trackedCount);
  return true;
}

TrackedBlock* FindTracked(const void* p) {
  if (!g_tableCapacity) return nullptr;
  uintptr_t key = KeyOf(p);
  for (size_t s = SlotOf(key, g_tableCapacity);; s = (s + 1) & (g_tableCapacity - 1)) {
    if (g_table[s].key == kEmptyKey) return nullptr;
    if (g_table[s].key == key) return &g_table[s];
  }
}

void Track(const void* p, size_t n) {
  if (2 * (g_tableUsed + 1) > g_tableCapacity && !GrowTable()) {
    g_tracking = false;
    g_trackingLost = true;
    DropTable();
    return;
  }
  uintptr_t key = KeyOf(p);
  size_t s = SlotOf(key, g_tableCapacity);
  while (g_table[s].key != kEmptyKey && g_table[s].key != kFreedKey) s = (s + 1) & (g_tableCapacity - 1);
  if (g_table[s].key == kEmptyKey) ++g_tableUsed;
  g_table[s].key = key;
  g_table[s].size = n;
  ++g_trackedCount;
  g_trackedBytes += n;
}

void Untrack(const void* p) {
  TrackedBlock* b = FindTracked(p);
  if (!b) return;
  b->key = kFreedKey;
  --g_trackedCount;
  g_trackedBytes -= b->size;
}

bool WithinCeiling(size_t n) {
  size_t grown = g_held > g_importStart ? g_held - g_importStart : 0;
  return n <= g_ceiling && grown <= g_ceiling - n;
}

// Counts the allocation; false, with the import marked failed, for the
// one a test asked to fail and for one beyond the import's ceiling.
bool MayAllocate(size_t n) {
  ++g_count;
  if ((g_failAt > 0 && --g_failAt == 0) || !WithinCeiling(n)) {
    g_failed = true;
    return false;
  }
  return true;
}

}  // namespace

void* AllocBytes(size_t n) {
  if (!MayAllocate(n)) return nullptr;
  // A zero-byte buffer is still a valid, distinct address.
  void* p = std::malloc(n ? n : 1);
  if (!p) {
    g_failed = true;
    return nullptr;
  }
  g_held += BlockBytes(p);
  if (g_held > g_peak) g_peak = g_held;
  g_totalBytes += n;
  if (g_tracking) Track(p, n);
  return p;
}

void* AllocZeroedBytes(size_t n) {
  void* p = AllocBytes(n);
  if (p) std::memset(p, 0, n);
  return p;
}

void* ResizeBytes(void* p, size_t n) {
  if (!p) return AllocBytes(n);
  if (!MayAllocate(n)) return nullptr;
  const size_t before = BlockBytes(p);
  // The record forgets the block before the heap may free it, and takes it
  // back if the heap cannot resize it.
  const TrackedBlock* tracked = g_tracking ? FindTracked(p) : nullptr;
  const size_t trackedSize = tracked ? tracked->size : 0;
  if (tracked) Untrack(p);
  void* q = std::realloc(p, n ? n : 1);
  if (!q) {
    if (tracked && g_tracking) Track(p, trackedSize);
    g_failed = true;
    return nullptr;
  }
  g_held = before > g_held ? 0 : g_held - before;
  g_held += BlockBytes(q);
  if (g_held > g_peak) g_peak = g_held;
  g_totalBytes += n;
  if (g_tracking) Track(q, n);
  return q;
}

void FreeBytes(void* p) {
  if (!p) return;
  size_t bytes = BlockBytes(p);
  g_held = bytes > g_held ? 0 : g_held - bytes;
  if (g_tracking) Untrack(p);
  std::free(p);
}

bool AllocationFailed() { return g_failed; }
void ClearAllocationFailure() {
  g_failed = false;
  g_importStart = g_held;
  g_peak = g_held;
}
void NoteAllocationFailure() { g_failed = true; }

size_t HeldBytes() { return g_held; }
size_t ImportPeakBytes() { return g_peak > g_importStart ? g_peak - g_importStart : 0; }

void FailAllocationAfter(int n) { g_failAt = n; }
int AllocationCount() { return g_count; }
void ResetAllocationCount() {
  g_count = 0;
  g_totalBytes = 0;
}
uint64_t AllocatedBytesTotal() { return g_totalBytes; }
void SetImportMemoryCeiling(size_t bytes) { g_ceiling = bytes ? bytes : kImportMemoryCeiling; }

void TrackAllocations(bool on) {
  DropTable();
  g_tracking = on;
  g_trackingLost = false;
}
int TrackedBlockCount() { return g_trackedCount; }
size_t TrackedBlockBytes() { return g_trackedBytes; }
bool TrackedBlockSize(const void* p, size_t* size) {
  const TrackedBlock* b = p ? FindTracked(p) : nullptr;
  if (!b) return false;
  if (size) *size = b->size;
  return true;
}
void FreeTrackedBlocks() {
  for (size_t i = 0; i < g_tableCapacity; ++i) {
    if (g_table[i].key == kEmptyKey || g_table[i].key == kFreedKey) continue;
    void* p = reinterpret_cast<void*>(~g_table[i].key);
    size_t bytes = BlockBytes(p);
    g_held = bytes > g_held ? 0 : g_held - bytes;
    std::free(p);
    g_table[i].key = kFreedKey;
  }
  g_trackedCount = 0;
  g_trackedBytes = 0;
}
bool TrackingComplete() { return !g_trackingLost; }
