// The benchmarks' inputs: bitmaps and model folders, built here and written
// once per run into a temporary folder that goes when the program ends, so
// that every case reads its files through the file system's cache.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/pof_builder.h"

// A 4-, 8- or 24-bit bitmap of noise (a fixed seed per size and depth).
Bytes NoiseBitmap(int32_t width, int32_t height, int32_t bits);
// The path of that bitmap in the input folder, written at first use.
std::string NoiseBitmapPath(int32_t width, int32_t height, int32_t bits);

// A model of `faces` textured triangles (an even number): quads over one
// grid of 101 x 101 points, cycled until there are enough, all with texture
// 0, named "grid", for which there is no image file (the placeholder).
Bytes GridModel(int32_t faces);

// A folder that is the current directory while its model is imported.
struct ModelFolder {
  std::string name;                // of the case
  std::string folder;              // absolute
  std::string model;               // file name inside the folder
  std::vector<std::string> files;  // every file the import reads, the model first
};

// The largest model of the game archive with six 1024 x 1024 24-bit
// textures under its texture names; false when the archive is absent.
bool RealModelFolder(ModelFolder& out, std::string& why);
// Whether the archive is there, without reading it.
bool RealModelAvailable(std::string& why);
ModelFolder GridModelFolder(int32_t faces);

// Writes every model folder under `root` (for the whole-process comparison
// of scripts/bench.sh), the sample cube's first, and prints one line per
// folder: its name, its path and the model's file name.
bool WriteModelFolders(const std::string& root);

// The face counts of the generated models.
const std::vector<int32_t>& GridModelSizes();
