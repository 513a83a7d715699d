// The scene as Wavefront OBJ: STEM.obj with its STEM.mtl and one PNG per
// image of the scene, the frames of animated textures included (the .mtl
// shows frame 0), the same files as beside a .gltf. The OBJ keeps the host's whole vertex list in its order
// (v i is vertex record i - 1), a group per scene node and a usemtl per
// material.
#pragma once

#include <string>
#include <vector>

#include "poftool/export/named_bytes.h"
#include "poftool/scene/scene.h"

bool MakeObjFiles(const Scene& scene, const std::string& stem, std::vector<NamedBytes>& files, std::string& error);

// A name as OBJ and MTL statements take it: one word of letters, digits,
// '_', '-' and '.', every other byte replaced by '_'.
std::string ObjWord(const std::string& name);
