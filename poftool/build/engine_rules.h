// What the game engines need of a model file, from the limits of their
// loaders and renderers. Shared by `poftool build`, which never writes a
// file that breaks them, and `poftool hxm`, which refuses such a file.
#pragma once

#include <string>

#include "poftool/archive/pof_file.h"

// Empty when the engines load and draw `model` as they should; otherwise
// one line saying what breaks and the limit, as the user reads it
// ("11 submodels, the games allow 10").
std::string CheckEngineLimits(const PofFile& model);
