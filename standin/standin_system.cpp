#include "standin/standin_system.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct StandInWindow {
  StandInWindowProc proc;
  void* context;
};

std::vector<StandInWindow*>& Windows() {
  static std::vector<StandInWindow*> windows;
  return windows;
}

std::vector<StandInBox>& Boxes() {
  static std::vector<StandInBox> boxes;
  return boxes;
}

void CopyCut(char* out, size_t capacity, const char* text) {
  std::snprintf(out, capacity, "%s", text ? text : "");
}

}  // namespace

void* StandInCreateWindow(StandInWindowProc proc, void* context) {
  StandInWindow* w = new StandInWindow{proc, context};
  Windows().push_back(w);
  return w;
}

void StandInDestroyWindow(void* window) {
  std::vector<StandInWindow*>& windows = Windows();
  auto it = std::find(windows.begin(), windows.end(), static_cast<StandInWindow*>(window));
  if (it == windows.end()) return;
  delete *it;
  windows.erase(it);
}

bool StandInSendMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& answer) {
  for (StandInWindow* w : Windows()) {
    if (w != window) continue;
    answer = w->proc(w->context, message, wParam, lParam);
    return true;
  }
  return false;
}

int StandInWindowCount() { return static_cast<int>(Windows().size()); }

void StandInShowBox(void* owner, const char* text, const char* caption, uint32_t flags) {
  StandInBox box = {};
  CopyCut(box.text, sizeof box.text, text);
  CopyCut(box.caption, sizeof box.caption, caption ? caption : "Error");
  box.hasOwner = owner != nullptr;
  box.flags = flags;
  Boxes().push_back(box);
}

int StandInBoxCount() { return static_cast<int>(Boxes().size()); }

const StandInBox* StandInBoxAt(int index) {
  if (index < 0 || index >= StandInBoxCount()) return nullptr;
  return &Boxes()[static_cast<size_t>(index)];
}

void StandInForgetBoxes() { Boxes().clear(); }
