// Whole imports through the six exports with the stand-in host, which
// copies every record array (and every pixel buffer) while it handles its
// message, as a host does: the plug-in's code linked into this program
// (the core library, whose memory bookkeeping gives the peak) and the
// built module loaded as a host loads it. Beside them the floor: reading
// the same files into memory and copying the bytes of all delivered
// records and pixel buffers once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_cases.h"
#include "bench/bench_inputs.h"
#include "dll/common/memory.h"
#include "dll/plugin/exports.h"
#include "dll/records/records.h"
#include "host/host_session.h"
#include "testing/test_support.h"

namespace {

const size_t kResamplingBlockBytes = 3 * sizeof(float) * 65536;

// The module, loaded once for the whole run.
const PluginApi* Module() {
  static PluginApi api;
  static bool tried = false, loaded = false;
  if (!tried) {
    tried = true;
    std::string error;
    loaded = LoadPlugin(BuiltPluginPath().c_str(), api, error);
    if (!loaded) std::fprintf(stderr, "%s\n", error.c_str());
  }
  return loaded ? &api : nullptr;
}

// Pixel buffers and frame arrays of delivered records are the host's to
// keep; the benchmark gives them back, or a long run would pile them up.
// Those of the linked code go through its bookkeeping; the module's
// straight to the C library, whose heap the module shares here.
void GiveBackTextures(const ImportOutcome& outcome, bool linked) {
  auto give = [linked](void* p) {
    if (linked)
      FreeBytes(p);
    else
      std::free(p);
  };
  for (const Delivery& d : outcome.deliveries) {
    if (d.message == kTexturesMessage) {
      for (int32_t i = 0; i < d.count; ++i) give(RecordAt<TextureRecord>(d, i).pixels);
    } else if (d.message == kAnimTexturesMessage) {
      for (int32_t i = 0; i < d.count; ++i) {
        AnimTextureRecord a = RecordAt<AnimTextureRecord>(d, i);
        for (int32_t k = 0; a.frames && k < a.frameCount; ++k) give(a.frames[k].pixels);
        give(a.frames);
      }
    }
  }
}

int32_t CountOf(const ImportOutcome& outcome, uint32_t message) {
  const Delivery* d = FindDelivery(outcome, message);
  return d ? d->count : 0;
}

uint64_t FileSize(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fclose(f);
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

// What an import may hold at its peak: the model file, the largest image
// file with its decoded pixels (a bitmap is read whole, then decoded),
// every delivered pixel buffer, the resampling's fixed block, and each list
// at its first capacity or half as large again as what it delivered.
struct Budget {
  uint64_t bytes = 0;
  uint64_t recordBytes = 0;
  uint64_t pixelBytes = 0;
};

Budget ImportBudget(const ModelFolder& m, const ImportOutcome& outcome) {
  Budget b;
  uint64_t largestImage = 0;
  for (size_t i = 1; i < m.files.size(); ++i) {
    const uint64_t size = FileSize(m.folder + "/" + m.files[i]);
    if (size > largestImage) largestImage = size;
  }
  for (const Delivery& d : outcome.deliveries) {
    b.recordBytes += d.bytes.size();
    const uint64_t size = static_cast<uint64_t>(RecordSizeOfMessage(d.message));
    const uint64_t count = static_cast<uint64_t>(d.count);
    const uint64_t first = static_cast<uint64_t>(kRecordListGrowth);
    b.bytes += size * (count + count / 2 > first ? count + count / 2 : first);
    for (const auto& record : d.pixels)
      for (const auto& frame : record) b.pixelBytes += frame.size();
  }
  // A decoded 24-bit image is about as large as its file.
  b.bytes += FileSize(m.folder + "/" + m.model) + 2 * largestImage + b.pixelBytes + kResamplingBlockBytes;
  return b;
}

struct Prepared {
  ModelFolder folder;
  ImportOutcome outcome;  // of one import through the linked code
  Budget budget;
  int32_t faces = 0;
};

// One import through the linked code, for the floor's record bytes and
// the budget; kept per case.
const Prepared& Prepare(const ModelFolder& m) {
  static std::map<std::string, Prepared> prepared;
  auto it = prepared.find(m.name);
  if (it != prepared.end()) return it->second;
  Prepared p;
  p.folder = m;
  {
    CurrentDirScope cd(m.folder);
    p.outcome = RunHostImport(LinkedPlugin(), m.model.c_str());
  }
  GiveBackTextures(p.outcome, true);
  p.budget = ImportBudget(m, p.outcome);
  p.faces = CountOf(p.outcome, kFacesMessage);
  return prepared[m.name] = std::move(p);
}

void Counters(benchmark::State& state, const Prepared& p) {
  state.counters["faces"] = p.faces;
  // Seconds per face, shown by the console as "ns" and the like.
  state.counters["time_per_face"] = benchmark::Counter(
      static_cast<double>(p.faces), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["record_bytes"] = static_cast<double>(p.budget.recordBytes);
}

void ImportThrough(benchmark::State& state, const ModelFolder& m, bool linked) {
  const Prepared& p = Prepare(m);
  const PluginApi* module = linked ? nullptr : Module();
  if (p.outcome.result != 1 || (!linked && !module)) {
    state.SkipWithError(p.outcome.result != 1 ? "the import fails" : "the module cannot be loaded");
    return;
  }
  const PluginApi api = linked ? LinkedPlugin() : *module;
  CurrentDirScope cd(m.folder);
  uint64_t peak = 0;
  for (auto _ : state) {
    ImportOutcome outcome = RunHostImport(api, m.model.c_str());
    if (linked) peak = ImportPeakBytes();
    state.PauseTiming();
    if (outcome.result != 1) state.SkipWithError("an import failed");
    GiveBackTextures(outcome, linked);
    state.ResumeTiming();
    // The host's copies go within the time, as the floor's do.
  }
  Counters(state, p);
  if (linked) {
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["budget_bytes"] = static_cast<double>(p.budget.bytes);
    state.counters["peak_of_budget"] = static_cast<double>(peak) / static_cast<double>(p.budget.bytes);
  }
}

void ImportFloor(benchmark::State& state, const ModelFolder& m) {
  const Prepared& p = Prepare(m);
  std::vector<const std::vector<uint8_t>*> delivered;
  for (const Delivery& d : p.outcome.deliveries) {
    delivered.push_back(&d.bytes);
    for (const auto& record : d.pixels)
      for (const auto& frame : record) delivered.push_back(&frame);
  }
  std::vector<std::string> paths;
  for (const std::string& f : m.files) paths.push_back(m.folder + "/" + f);
  for (auto _ : state) {
    for (const std::string& path : paths) {
      FILE* f = std::fopen(path.c_str(), "rb");
      if (!f) {
        state.SkipWithError("a file cannot be opened");
        break;
      }
      std::fseek(f, 0, SEEK_END);
      const long size = std::ftell(f);
      std::fseek(f, 0, SEEK_SET);
      uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1));
      const size_t read = std::fread(bytes, 1, static_cast<size_t>(size), f);
      std::fclose(f);
      benchmark::DoNotOptimize(bytes);
      benchmark::DoNotOptimize(read);
      std::free(bytes);
    }
    for (const std::vector<uint8_t>* bytes : delivered) {
      std::vector<uint8_t> copy(bytes->begin(), bytes->end());
      benchmark::DoNotOptimize(copy.data());
    }
  }
  Counters(state, p);
}

// A case's folder is written when the case first runs, so that a filter
// that leaves it out costs nothing.
typedef ModelFolder (*FolderMaker)(int32_t faces);

ModelFolder RealFolder(int32_t) {
  ModelFolder m;
  std::string why;
  RealModelFolder(m, why);
  return m;
}

void RegisterModel(const std::string& name, FolderMaker make, int32_t faces) {
  const std::string base = "import/" + name + "/";
  auto folder = [make, faces]() {
    static std::map<int32_t, ModelFolder> made;
    auto it = made.find(faces);
    return it != made.end() ? it->second : (made[faces] = make(faces));
  };
  benchmark::RegisterBenchmark((base + "linked").c_str(),
                               [folder](benchmark::State& s) { ImportThrough(s, folder(), true); })
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((base + "module").c_str(),
                               [folder](benchmark::State& s) { ImportThrough(s, folder(), false); })
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((base + "floor").c_str(), [folder](benchmark::State& s) { ImportFloor(s, folder()); })
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  const bool generated = faces > 0;
  AddComparison("import / floor, " + name, {base + "linked", ""}, {base + "floor", ""}, 0, generated ? 5 : 0);
  AddComparison("module / linked code, " + name, {base + "module", ""}, {base + "linked", ""}, 0, 0);
  AddComparison("peak memory / budget, " + name, {base + "linked", "peak_bytes"}, {base + "linked", "budget_bytes"}, 0,
                1);
}

}  // namespace

void RegisterImportBenchmarks() {
  std::string why;
  if (RealModelAvailable(why))
    RegisterModel("real", RealFolder, 0);
  else
    std::fprintf(stderr, "skipped the real model: %s\n", why.c_str());
  for (int32_t faces : GridModelSizes()) RegisterModel("faces" + std::to_string(faces), GridModelFolder, faces);
  // Time per face of the largest generated model against the smallest.
  const std::string smallest = "import/faces" + std::to_string(GridModelSizes().front()) + "/linked";
  for (size_t i = 1; i < GridModelSizes().size(); ++i) {
    const std::string name = "faces" + std::to_string(GridModelSizes()[i]);
    AddComparison("time per face, " + name + " / faces" + std::to_string(GridModelSizes().front()),
                  {"import/" + name + "/linked", "time_per_face"}, {smallest, "time_per_face"}, 0.8, 1.2);
  }
}
