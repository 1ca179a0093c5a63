// The display as the Win32 backend's clock sees it: the time on the
// performance counter, when the display refreshes, and whether it is lit.
//
// The refreshes come from the desktop window manager's composition timing,
// its last vertical blank and its period (DwmGetCompositionTimingInfo). The
// program imports only what every Windows has, and Windows XP has no DWM, so
// dwmapi.dll is bound at run time from the system's folder. Where it is
// missing, or composition is off (Vista and 7 without it), the rate of the
// display mode stands in (EnumDisplaySettings; 60 Hz where the mode says
// none), on a grid of refreshes that starts at the first one asked for.
//
// Whether the display is lit, the system tells a hidden window of the
// program's (WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE): the display of the
// program's session from Windows 8 on, the console's monitor on Vista and 7.
// RegisterPowerSettingNotification came with Vista and is bound at run time;
// where the system tells nothing (Windows XP, Wine) the display is lit.
#pragma once

#include <windows.h>

#include <vector>

#include "toolkit/toolkit.h"

namespace win32 {

// The performance counter as the clock's time, and a count of it as a span.
toolkit::TimePoint CounterTime(LONGLONG counter);
toolkit::Duration CounterSpan(LONGLONG counts);
toolkit::TimePoint CounterNow();

class RefreshTiming {
 public:
  RefreshTiming();
  RefreshTiming(const RefreshTiming&) = delete;
  RefreshTiming& operator=(const RefreshTiming&) = delete;
  ~RefreshTiming();

  // The first refresh after the time (strictly after it).
  toolkit::TimePoint After(toolkit::TimePoint t);
  toolkit::Duration Period();
  // Whether the times are the compositor's own, rather than the mode's rate.
  bool FromCompositor();

 private:
  // Reads the timing again once it may have drifted from what was read.
  void Update();

  HMODULE dwmapi_ = nullptr;
  void* timingInfo_ = nullptr;  // DwmGetCompositionTimingInfo
  toolkit::TimePoint readAt_{};
  bool read_ = false;
  bool fromCompositor_ = false;
  bool anchored_ = false;
  toolkit::TimePoint anchor_{};  // a refresh
  toolkit::Duration period_{};
};

// The display's power as the system tells it, from the moment it is made.
class DisplayPower {
 public:
  DisplayPower();
  DisplayPower(const DisplayPower&) = delete;
  DisplayPower& operator=(const DisplayPower&) = delete;
  ~DisplayPower();

  // Lit, or dimmed: anything but off.
  bool Lit() const { return lit_; }
  // The window the notices come to, for tests that bring them as the
  // system would.
  HWND Window() const { return window_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Notice(const POWERBROADCAST_SETTING& setting);

  HWND window_ = nullptr;
  std::vector<HPOWERNOTIFY> registrations_;
  bool lit_ = true;
  // Once the session's display has been told, the console's monitor no
  // longer counts (in a remote session the two differ).
  bool sessionTold_ = false;
};

}  // namespace win32
