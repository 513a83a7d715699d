// The scene as glTF 2.0, through tinygltf: one node per scene node, one
// mesh primitive per material, a material per texture (its image an
// embedded PNG) and per flat colour.
#pragma once

#include <string>
#include <vector>

#include "export/named_bytes.h"
#include "scene/scene.h"

enum GltfForm {
  kGltfBinary,     // STEM.glb, everything inside
  kGltfSeparate,   // STEM.gltf with STEM.bin and STEM-texture-K.png beside it
};

// The files in the order they should be written (the one that refers to the
// others last). False, with `error` set, when something cannot be encoded.
bool MakeGltfFiles(const Scene& scene, GltfForm form, const std::string& stem, std::vector<NamedBytes>& files,
                   std::string& error);

// The name of image K beside a .gltf or .obj file.
std::string TextureFileName(const std::string& stem, size_t image);
