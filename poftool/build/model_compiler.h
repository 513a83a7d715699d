// The model compiler: a BuildModel (build_model.h) into a model file of
// version 8 that the plug-in imports and the game engines load and draw as
// they should, written by the one model-file writer (WritePofFile).
#pragma once

#include <string>
#include <vector>

#include "poftool/archive/pof_file.h"
#include "poftool/build/build_model.h"

// False, with `error` saying what the model needs and the limit ("11
// submodels, the games allow 10"), when it cannot meet one of the engines'
// limits (engine_rules.h); nothing is made then. The file made keeps every
// rule of CheckBuiltModel (engine_rules.h), checked before it is handed out. `notes` gets what the
// user should know of a model that was made (a robot submodel of more
// points than the engines' morphing buffer holds, say).
bool CompileModel(const BuildModel& model, PofFile& file, std::vector<std::string>& notes, std::string& error);
