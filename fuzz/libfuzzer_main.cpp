// One libFuzzer program per target: POFIMPORT_FUZZ_TARGET names its entry.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return POFIMPORT_FUZZ_TARGET(data, size); }
