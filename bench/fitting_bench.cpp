// Fitting against stb_image_resize with its box filter, 3 channels of
// bytes, on the same source pixels: ResampleArea alone (the source copied
// in with the clock stopped, since it takes the buffer and frees it), and
// LoadFittedImage from the file against stbi_load followed by the resize.
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_cases.h"
#include "bench/bench_inputs.h"
#include "dll/common/memory.h"
#include "dll/texture/bmp_reader.h"
#include "dll/texture/fitting.h"

namespace {

struct FitCase {
  int32_t sw, sh, tw, th;
};

std::string CaseName(const FitCase& c) {
  return std::to_string(c.sw) + "x" + std::to_string(c.sh) + "_to_" + std::to_string(c.tw) + "x" + std::to_string(c.th);
}

Bytes SourcePixels(const FitCase& c) {
  Bytes file = NoiseBitmap(c.sw, c.sh, 24);
  SizePair size = {0, 0};
  uint8_t* p = DecodeBmp(&size, file.data(), static_cast<uint32_t>(file.size()));
  Bytes pixels(p, p + static_cast<size_t>(c.sw) * static_cast<size_t>(c.sh) * 3);
  FreeBytes(p);
  return pixels;
}

uint8_t* StbBox(const uint8_t* source, const FitCase& c) {
  uint8_t* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(c.tw) * static_cast<size_t>(c.th) * 3));
  if (out && !stbir_resize_uint8_generic(source, c.sw, c.sh, 0, out, c.tw, c.th, 0, 3, STBIR_ALPHA_CHANNEL_NONE, 0,
                                         STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR, nullptr)) {
    std::free(out);
    return nullptr;
  }
  return out;
}

void ResampleOurs(benchmark::State& state, FitCase c) {
  const Bytes source = SourcePixels(c);
  for (auto _ : state) {
    state.PauseTiming();
    uint8_t* copy = static_cast<uint8_t*>(AllocBytes(source.size()));
    std::memcpy(copy, source.data(), source.size());
    state.ResumeTiming();
    uint8_t* out = ResampleArea(c.tw, c.th, copy, c.sw, c.sh);
    benchmark::DoNotOptimize(out);
    FreeBytes(out);
  }
  state.counters["source_pixels"] = static_cast<double>(c.sw) * c.sh;
}

void ResampleStb(benchmark::State& state, FitCase c) {
  const Bytes source = SourcePixels(c);
  for (auto _ : state) {
    uint8_t* out = StbBox(source.data(), c);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.counters["source_pixels"] = static_cast<double>(c.sw) * c.sh;
}

void LoadFittedOurs(benchmark::State& state, FitCase c) {
  const std::string path = NoiseBitmapPath(c.sw, c.sh, 24);
  for (auto _ : state) {
    SizePair size = {0, 0};
    uint8_t* out = LoadFittedImage(path.c_str(), &size);
    benchmark::DoNotOptimize(out);
    FreeBytes(out);
  }
}

void LoadFittedStb(benchmark::State& state, FitCase c) {
  const std::string path = NoiseBitmapPath(c.sw, c.sh, 24);
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    uint8_t* source = stbi_load(path.c_str(), &w, &h, &n, 3);
    uint8_t* out = source ? StbBox(source, c) : nullptr;
    benchmark::DoNotOptimize(out);
    stbi_image_free(source);
    std::free(out);
  }
}

}  // namespace

void RegisterFittingBenchmarks() {
  for (FitCase c : {FitCase{1024, 1024, 256, 256}, FitCase{512, 512, 256, 256}, FitCase{300, 300, 256, 256},
                    FitCase{100, 100, 128, 128}}) {
    const std::string fit = "fit/" + CaseName(c) + "/";
    benchmark::RegisterBenchmark((fit + "ResampleArea").c_str(), ResampleOurs, c)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((fit + "stbir_box").c_str(), ResampleStb, c)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    AddComparison("ResampleArea / stbir box, " + CaseName(c), {fit + "ResampleArea", ""}, {fit + "stbir_box", ""}, 0,
                  1);

    const std::string load = "fitfile/" + CaseName(c) + "/";
    benchmark::RegisterBenchmark((load + "LoadFittedImage").c_str(), LoadFittedOurs, c)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((load + "stbi_load+stbir_box").c_str(), LoadFittedStb, c)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    AddComparison("LoadFittedImage / stbi_load + stbir box, " + CaseName(c), {load + "LoadFittedImage", ""},
                  {load + "stbi_load+stbir_box", ""}, 0, 1);
  }
}
