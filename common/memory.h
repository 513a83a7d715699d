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

// Set by a failed AllocBytes; cleared at the start of every import.
bool AllocationFailed();
// For a size that could never be allocated: marks the import as failed.
void NoteAllocationFailure();
void ClearAllocationFailure();

// count * size + extra, or false when it does not fit `limit`.
bool CheckedMulAdd(uint64_t count, uint64_t size, uint64_t extra, uint64_t limit, size_t& out);

// Test hook: the n-th allocation from now (1 = the next) fails; 0 turns it off.
void FailAllocationAfter(int n);
// Test hook: allocations counted since the last reset, and bytes currently held.
int AllocationCount();
void ResetAllocationCount();
