// The built plug-in module as a host meets it: found by plain names, and
// every entry that takes arguments removes them itself (stdcall). A host
// calls through stdcall pointers, so a cdecl entry would leave its
// arguments on the host's stack at every call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/test_support.h"

namespace {

#if defined(__i386__)

struct CallResult {
  int bytesRemoved;  // by the callee, from the two arguments pushed
  intptr_t value;
};

// Pushes two 32-bit arguments, calls `function`, and measures how far the
// stack pointer moved back, then restores it whatever the callee did.
CallResult CallMeasuringStack(void* function, uint32_t first, uint32_t second) {
  uint32_t ecx = first;
  uint32_t edx = second;
  intptr_t value;
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "andl $-16, %%esp\n\t"  // the callee may keep SSE values on its stack
      "subl $8, %%esp\n\t"
      "pushl %%edx\n\t"
      "pushl %%ecx\n\t"
      "call *%%edi\n\t"
      "movl %%esi, %%ecx\n\t"
      "andl $-16, %%ecx\n\t"
      "subl $8, %%ecx\n\t"
      "subl %%esp, %%ecx\n\t"  // bytes still pushed
      "movl %%esi, %%esp\n\t"
      : "+c"(ecx), "+d"(edx), "=a"(value)
      : "D"(function)
      : "esi", "memory", "cc");
  return CallResult{8 - static_cast<int>(ecx), value};
}

enum class Answer { kOne, kZero, kText };

struct EntryCase {
  const char* name;
  int argumentBytes;
  uint32_t first;
  uint32_t second;
  Answer answer;
};

const char kMissingModel[] = "no-such-folder/none.pof";

class StdcallEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(StdcallEntry, RemovesItsOwnArguments) {
  const EntryCase& c = GetParam();
  PluginApi api;
  std::string error;
  ASSERT_TRUE(LoadPlugin(BuiltPluginPath().c_str(), api, error)) << error;
  void* function = FindPluginFunction(api.library, c.name);
  ASSERT_NE(function, nullptr);
  // ExecFunction fails on the missing file and shows its box: capture it.
  BeginMessageBoxCapture();
  CallResult call = CallMeasuringStack(function, c.first, c.second);
  EndMessageBoxCapture();
  EXPECT_EQ(call.bytesRemoved, c.argumentBytes);
  switch (c.answer) {
    case Answer::kOne: EXPECT_EQ(call.value, 1); break;
    case Answer::kZero: EXPECT_EQ(call.value, 0); break;
    case Answer::kText: EXPECT_NE(call.value, 0); break;
  }
  UnloadPlugin(api);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, StdcallEntry,
    testing::Values(EntryCase{"GetType", 0, 0, 0, Answer::kOne}, EntryCase{"GetInfo", 4, 1, 0, Answer::kText},
                    EntryCase{"ReturnLabel", 4, 0, 0, Answer::kText}, EntryCase{"InitWindow", 4, 0, 0, Answer::kOne},
                    EntryCase{"ReturnData", 8, 5, 6, Answer::kOne},
                    EntryCase{"ExecFunction", 4, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kMissingModel)), 0,
                              Answer::kZero}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

#endif  // __i386__

TEST(BuiltModule, ExportsNoDecoratedNames) {
  PluginApi api;
  std::string error;
  ASSERT_TRUE(LoadPlugin(BuiltPluginPath().c_str(), api, error)) << error;
  const char* decorated[] = {"GetType@0",    "_GetType@0",    "GetInfo@4",      "_GetInfo@4",
                             "ReturnLabel@4", "_ReturnLabel@4", "InitWindow@4",   "_InitWindow@4",
                             "ReturnData@8",  "_ReturnData@8",  "ExecFunction@4", "_ExecFunction@4"};
  for (const char* name : decorated) EXPECT_EQ(FindPluginFunction(api.library, name), nullptr) << name;
  UnloadPlugin(api);
}

}  // namespace
