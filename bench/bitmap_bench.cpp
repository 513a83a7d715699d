// ReadBmp against stb_image's stbi_load on the same files: both read the
// file through the system's cache and decode it into a new buffer of 3
// bytes a pixel.
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <cstring>
#include <string>

#include "bench/bench_cases.h"
#include "bench/bench_inputs.h"
#include "dll/common/memory.h"
#include "dll/texture/bmp_reader.h"

namespace {

struct ReadCase {
  int32_t width, height, bits;
};

std::string CaseName(const ReadCase& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" + std::to_string(c.bits) + "bit";
}

// Both readers must give the same pixels (ours blue, green, red; stb's
// red, green, blue), or the race is not over the same work.
bool SamePixels(const std::string& path) {
  SizePair size = {0, 0};
  uint8_t* ours = ReadBmp(&size, path.c_str());
  int w = 0, h = 0, n = 0;
  uint8_t* theirs = stbi_load(path.c_str(), &w, &h, &n, 3);
  bool same = ours && theirs && w == size.width && h == size.height;
  for (size_t i = 0; same && i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i)
    same = ours[3 * i] == theirs[3 * i + 2] && ours[3 * i + 1] == theirs[3 * i + 1] && ours[3 * i + 2] == theirs[3 * i];
  FreeBytes(ours);
  stbi_image_free(theirs);
  return same;
}

void ReadOurs(benchmark::State& state, ReadCase c) {
  const std::string path = NoiseBitmapPath(c.width, c.height, c.bits);
  if (!SamePixels(path)) state.SkipWithError("the two readers disagree on this file");
  for (auto _ : state) {
    SizePair size = {0, 0};
    uint8_t* pixels = ReadBmp(&size, path.c_str());
    benchmark::DoNotOptimize(pixels);
    FreeBytes(pixels);
  }
  state.SetBytesProcessed(state.iterations() * c.width * c.height * 3);
}

void ReadStb(benchmark::State& state, ReadCase c) {
  const std::string path = NoiseBitmapPath(c.width, c.height, c.bits);
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    uint8_t* pixels = stbi_load(path.c_str(), &w, &h, &n, 3);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetBytesProcessed(state.iterations() * c.width * c.height * 3);
}

}  // namespace

void RegisterBitmapBenchmarks() {
  for (ReadCase c : {ReadCase{256, 256, 4}, ReadCase{256, 256, 8}, ReadCase{256, 256, 24}, ReadCase{1024, 1024, 24}}) {
    const std::string base = "read/" + CaseName(c) + "/";
    benchmark::RegisterBenchmark((base + "ReadBmp").c_str(), ReadOurs, c)->UseRealTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((base + "stbi_load").c_str(), ReadStb, c)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    AddComparison("ReadBmp / stbi_load, " + CaseName(c), {base + "ReadBmp", ""}, {base + "stbi_load", ""}, 0, 1);
  }
}
