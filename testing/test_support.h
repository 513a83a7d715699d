// Helpers shared by the tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_platform.h"
#include "host/host_session.h"
#include "testing/pof_builder.h"
#include "testing/samples.h"

// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  bool Write(const std::string& name, const Bytes& bytes) const { return WriteBytesToFile(File(name), bytes); }

 private:
  std::string path_;
};

// Runs with the current directory switched to `dir`, and back.
class CurrentDirScope {
 public:
  explicit CurrentDirScope(const std::string& dir);
  ~CurrentDirScope();

 private:
  std::string previous_;
};

// A window that collects the characters typed into it.
class LogWindow {
 public:
  LogWindow();
  ~LogWindow();
  WindowHandle Handle() const { return window_; }
  const std::string& Text() const { return text_; }
  std::vector<std::string> Lines() const;
  const std::vector<intptr_t>& LParams() const { return lParams_; }

 private:
  static intptr_t Handle(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
  WindowHandle window_;
  std::string text_;
  std::vector<intptr_t> lParams_;
};

// The exports of the plug-in code linked into this program (the shipped
// programs load the plug-in instead).
PluginApi LinkedPlugin();

// Writes `bytes` into a temporary folder and imports it through the exports
// linked into the test program.
ImportOutcome ImportBytes(const Bytes& bytes, const HostOptions& options = HostOptions());

// The current import's lists exist for the scope (for tests of the readers
// below the import run).
class ImportListsScope {
 public:
  ImportListsScope();
  ~ImportListsScope();
};

bool MakeDirectory(const std::string& path);

// The whole file; false when it cannot be opened.
bool ReadBytesFromFile(const std::string& path, Bytes& out);

// Names of the entries of a folder, sorted; empty when it cannot be read.
std::vector<std::string> SortedFolder(const std::string& path);

// Path of the plug-in module built beside the tests.
std::string BuiltPluginPath();
// Path of another program built beside the tests ("file_holder": file_holder.exe on win32).
std::string BuiltProgramPath(const std::string& name);

// The built module, loaded as a host loads it, once, and kept loaded for
// the rest of the program, as a host keeps its plug-ins for its session:
// the texture buffers that the plug-in keeps for the host are the loaded
// module's (unloaded, it would leave them to no one, and the sanitizer
// build's leak check could no longer tell them from leaks). Null library
// when it cannot be loaded; `error` says why.
const PluginApi& BuiltModule(std::string* error = nullptr);

// Tests that import through the built module. (Defined in this header, so
// that the benchmarks, which share these helpers, link none of GoogleTest:
// they compile against its headers only.)
class BuiltModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    api_ = BuiltModule(&error);
    ASSERT_NE(api_.library, nullptr) << error;
  }
  PluginApi api_;
};

// The path of a file of the shared game data beside the project (it is not
// part of it; or in the folder POFIMPORT_SHARED_DATA names), or "" when it
// is not there.
std::string SharedDataFile(const std::string& name);

// The model files of the shareware HOG beside the project (its .pof
// entries, in the archive's order). False, with `error` saying why, when
// the HOG is not there or cannot be read.
bool SharewareModelFiles(std::vector<SampleFile>& models, std::string& error);

// A setting that a CTest entry gives the tests of its run (empty when unset).
std::string RunSetting(const char* name);
