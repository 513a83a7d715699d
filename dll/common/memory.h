// Heap use of the plug-in. Every buffer whose size a file can influence is
// taken through AllocBytes, which never throws: a failed allocation returns
// null and marks the import as failed, so that the import ends cleanly
// instead of taking the host down.
#pragma once

#include <cstddef>
#include <cstdint>

void* AllocBytes(size_t n);
void* AllocZeroedBytes(size_t n);
void FreeBytes(void* p);
// A block of AllocBytes (or null) made n bytes long, its first bytes kept;
// the heap may move it, and moves a large block by remapping its pages
// rather than copying them. Null, with the block left as it was, when
// memory runs out, which marks the import as failed as AllocBytes does.
// The ceiling counts the new size on top of the old, as if both were held.
void* ResizeBytes(void* p, size_t n);

// Set by a failed AllocBytes; cleared at the start of every import.
bool AllocationFailed();
// For a size that could never be allocated: marks the import as failed.
void NoteAllocationFailure();
// Also starts the import's memory account: the bytes held from here on
// count against the import's ceiling, and the import's peak starts afresh.
void ClearAllocationFailure();

// The host is a 32-bit process with little address space to spare: one
// import may hold at most this many bytes more than it held at its start.
// Beyond it AllocBytes fails as if the heap were exhausted, well before the
// host itself runs out.
const size_t kImportMemoryCeiling = 256u * 1024u * 1024u;

// Bytes that AllocBytes' blocks hold now, as the heap counts them (at least
// what was asked for), and the most they held since the import began.
size_t HeldBytes();
size_t ImportPeakBytes();  // the peak less what was held at the import's start

// Test hook: the n-th allocation from now (1 = the next) fails; 0 turns it off.
void FailAllocationAfter(int n);
// Test hook: allocations counted since the last reset.
int AllocationCount();
void ResetAllocationCount();
// Test hook: bytes asked for since the last ResetAllocationCount, freed or not.
uint64_t AllocatedBytesTotal();
// Test hook: another ceiling (kImportMemoryCeiling again with 0).
void SetImportMemoryCeiling(size_t bytes);

// Test hook: an exact record of the blocks handed out from now on, each
// with the size asked for, kept until the block is freed. Starting it
// forgets what was recorded before. The record hides its addresses from
// the leak checker, so that an unrecorded leak still shows as one.
void TrackAllocations(bool on);
int TrackedBlockCount();
size_t TrackedBlockBytes();
// True, with the size asked for, when `p` starts a recorded block not yet freed.
bool TrackedBlockSize(const void* p, size_t* size);
// Frees every recorded block: the fuzzers' way to drop the pixel buffers
// that the library keeps for its lifetime, which would otherwise pile up
// over millions of imports in one process.
void FreeTrackedBlocks();
// False when the record itself could not grow and has stopped.
bool TrackingComplete();
