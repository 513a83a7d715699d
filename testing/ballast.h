// The system's address space block by block, as the ballast of
// testing/session_probes.h takes it. Each platform's session_probes file gives
// these; testing/ballast.cpp does the filling for both.
#pragma once

#include <cstddef>

// Writable memory, or null.
void* CommitAddressBlock(size_t size);
// Committed (writable, though never touched) where the system grants it,
// else only reserved; either way its addresses are taken. Null when no
// block of that size is free.
void* TakeAddressBlock(size_t size);
// Reserved only.
void* ReserveAddressBlock(size_t size);
void GiveBackAddressBlock(void* base, size_t size);
