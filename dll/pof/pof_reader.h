// The POF container: signature, version and chunks.
#pragma once

#include <cstdint>

#include "dll/platform/platform.h"

const int kProgressLineCapacity = 500;

// Reads the model at `path` into the current import's lists. 1 when it was
// read and interpreted; 0 on failure, with the failure's progress line (its
// line feed dropped) in `failureText` when that is not null.
int32_t LoadPofFile(WindowHandle log, const char* path, char* failureText = nullptr,
                    int failureCapacity = 0);
