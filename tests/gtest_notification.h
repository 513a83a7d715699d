// GoogleTest's one use of std::mutex and std::condition_variable is its
// Notification, which lets its own thread tests start threads together;
// the C++ library of the win32 thread model has neither. Everything else of
// GoogleTest on Windows locks with its own Windows mutex. This Notification
// takes the place of GoogleTest's (the build defines
// GTEST_HAS_NOTIFICATION_ and includes this before every source). None of
// our tests starts a thread, so nothing ever waits on it.
#pragma once

#include <atomic>

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_.store(true); }
  void WaitForNotification() {
    while (!notified_.load()) {
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing
