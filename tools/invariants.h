// What every successful import must deliver, whatever file it read. One
// checker for the tests, the sweeps and the fuzz targets.
#pragma once

#include <string>

#include "tools/host_session.h"

// Empty when `outcome` keeps every invariant; otherwise what is broken.
// A failed import (result 0) must have delivered nothing but what came
// before a refusal, and shown exactly one message box.
std::string CheckImportInvariants(const ImportOutcome& outcome);
