// GoogleTest's Notification for Windows programs built with the compiler's
// win32 thread model, which has no std::mutex or std::condition_variable:
// the same class over an event of the system. Included ahead of GoogleTest's
// own headers (tests/CMakeLists.txt), which then leave theirs out.
#pragma once

#include <windows.h>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
 public:
  Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  ~Notification() { CloseHandle(event_); }

  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

}  // namespace testing::internal
