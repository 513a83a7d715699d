// Runs one fuzz target's entry over files, without libFuzzer:
//   fuzz_replay TARGET PATH...
// A PATH is a file or a folder, whose files are replayed in name order
// (names beginning with a dot and README files are skipped). A missing
// folder replays nothing. An input that breaks the target's checks aborts
// with what broke, after its name; otherwise the exit code is 0.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"

namespace fs = std::filesystem;

namespace {

bool ReadWholeFile(const fs::path& path, Bytes& out) {
  FILE* f = std::fopen(path.string().c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + got);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool Replayed(const std::string& name) { return !name.empty() && name[0] != '.' && name.rfind("README", 0) != 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_replay TARGET PATH...\ntargets:");
    for (const FuzzTarget& t : FuzzTargets()) std::fprintf(stderr, " %s", t.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  const FuzzTarget* target = FindFuzzTarget(argv[1]);
  if (!target) {
    std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
    return 2;
  }
  std::vector<fs::path> files;
  for (int i = 2; i < argc; ++i) {
    fs::path path(argv[i]);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      std::vector<fs::path> inside;
      for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && Replayed(it->path().filename().string())) inside.push_back(it->path());
      std::sort(inside.begin(), inside.end());
      files.insert(files.end(), inside.begin(), inside.end());
    } else if (fs::exists(path, ec)) {
      files.push_back(path);
    } else {
      std::printf("fuzz_replay %s: no %s, nothing to replay there\n", target->name, argv[i]);
    }
  }
  for (const fs::path& file : files) {
    Bytes input;
    if (!ReadWholeFile(file, input)) {
      std::fprintf(stderr, "fuzz_replay: cannot read %s\n", file.string().c_str());
      return 1;
    }
    // Printed first, so that a breach shows which input broke.
    std::printf("%s (%u bytes)\n", file.string().c_str(), static_cast<unsigned>(input.size()));
    std::fflush(stdout);
    target->entry(input.data(), input.size());
  }
  std::printf("fuzz_replay %s: %u inputs, every check held\n", target->name, static_cast<unsigned>(files.size()));
  return 0;
}
