// The periodic timer of a form on Win32: a waitable timer of the kernel,
// which the event loop waits on beside the window messages. Where the system
// offers it (Windows 10 from version 1803) the timer is a high-resolution
// one, which keeps its interval to the millisecond; elsewhere it fires on the
// system clock's ticks.
#pragma once

#include <functional>
#include <vector>

#include "toolkit/toolkit.h"
#include "toolkit/win32/win32_gdi.h"

namespace win32 {

// A new auto-reset waitable timer, high-resolution where the system offers
// it; null when none can be made.
HANDLE CreatePreciseTimer(bool* highResolution = nullptr);

class Win32Timer : public toolkit::Timer {
 public:
  explicit Win32Timer(std::function<void()> onTick);
  ~Win32Timer() override;

  void SetInterval(int milliseconds) override;
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return enabled_; }

  // The handle the event loop waits on; signalled when the interval is up.
  HANDLE Event() const { return timer_; }
  bool HighResolution() const { return highResolution_; }
  // Runs the tick, when the timer is still on; the next interval starts
  // first, so a tick that switches the timer off stops it.
  void Fire();

  // Every timer alive, for the event loop.
  static const std::vector<Win32Timer*>& All();

 private:
  void Arm();

  std::function<void()> onTick_;
  HANDLE timer_ = nullptr;
  bool highResolution_ = false;
  int interval_ = 0;
  bool enabled_ = false;
};

}  // namespace win32
