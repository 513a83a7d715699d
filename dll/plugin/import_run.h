// One import: create the seven record lists, have the reader fill them,
// deliver them to the host window, destroy them.
#pragma once

#include <cstdint>

#include "dll/platform/platform.h"

// 1 when the model was read and every list was accepted; 0 when the load
// failed or the host refused a list (a message box says which).
int32_t RunImport(WindowHandle hostWindow, const char* path);

// Cleans up after an import that an exception cut short: frees what the
// host never received, destroys the lists and says that memory ran out.
void AbandonImport();
