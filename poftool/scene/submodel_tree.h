// The model as the game shows it: the scene's groups tied to the model
// file's submodels, which form a tree of their own origins, with the gun
// points on them and the animation states as turns of them.
#pragma once

#include <string>
#include <vector>

#include "poftool/archive/pof_file.h"
#include "poftool/scene/scene.h"

// Gives the scene the tree of `model` (the file the import read): its
// submodels, guns and animation states, and every group node the submodel
// whose code the group begins, as the plug-in's interpreter tied them (the
// same walk of the bytecode, the same search). A group that cannot be
// tied keeps its node at the top with the points where the host received
// them; each such case is a warning in the result, as a line for the user.
// A model whose tables break their rules (CheckPofFile) gives no tree.
std::vector<std::string> PlaceSubmodels(Scene& scene, const PofFile& model);

// The same from the bytes of the model file: one the tools' reader refuses
// (the plug-in reads more than it) gives no tree, and a warning why.
std::vector<std::string> PlaceModelFile(Scene& scene, const uint8_t* data, uint32_t size);

// The warning for a model file whose tables cannot be taken, and why.
std::string TablesLeftOut(const std::string& why);
