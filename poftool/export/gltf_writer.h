// The scene as glTF 2.0, through tinygltf: one node per scene node, one
// mesh primitive per material, a material per texture and per flat colour,
// and an image (with a texture of the same index) for every still texture
// and every frame of an animated one, named after it. Materials whose
// images have transparent pixels are alpha-masked.
#pragma once

#include <string>
#include <vector>

#include "poftool/export/named_bytes.h"
#include "poftool/scene/scene.h"

enum GltfForm {
  kGltfBinary,     // STEM.glb, everything inside
  kGltfSeparate,   // STEM.gltf with STEM.bin and STEM-texture-K.png beside it
};

// The files in the order they should be written (the one that refers to the
// others last). False, with `error` set, when something cannot be encoded.
bool MakeGltfFiles(const Scene& scene, GltfForm form, const std::string& stem, std::vector<NamedBytes>& files,
                   std::string& error);

// The name of image K beside a .gltf or .obj file. Both formats name the
// same image alike and write the same bytes (ImagePng), so that the two of
// one model can lie in one folder and share their images.
std::string TextureFileName(const std::string& stem, size_t image);

// An image as PNG: RGBA when it has transparent pixels, RGB otherwise.
// Empty when it cannot be encoded.
std::vector<uint8_t> ImagePng(const SceneImage& image);
