#include "toolkit/win32/win32_display.h"

#include <dwmapi.h>

#include <chrono>
#include <cstring>
#include <string>

#include "toolkit/display_refresh.h"
#include "toolkit/win32/win32_gdi.h"

namespace win32 {

namespace {

using std::chrono::nanoseconds;

LONGLONG CounterFrequency() {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? f.QuadPart : 1;
  }();
  return frequency;
}

// A display refreshes between 10 and 1,000 times a second; anything else
// is no rate to pace by.
constexpr toolkit::Duration kShortestPeriod = std::chrono::milliseconds(1);
constexpr toolkit::Duration kLongestPeriod = std::chrono::milliseconds(100);
// The compositor's phase is read again after this long: the counter and the
// display's clock drift apart slowly.
constexpr toolkit::Duration kReadAgain = std::chrono::seconds(1);

// The rate of the primary display's mode; 0 and 1 mean the hardware's
// default.
toolkit::Duration ModePeriod() {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  int rate = 0;
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) &&
      (mode.dmFields & DM_DISPLAYFREQUENCY) != 0) {
    rate = static_cast<int>(mode.dmDisplayFrequency);
  }
  return toolkit::RefreshPeriodOf(rate > 1 ? rate : 0);
}

// The power settings the notices are asked for.
constexpr GUID kSessionDisplayStatus = {
    0x2b84c20e, 0xad23, 0x4ddf, {0x93, 0xdb, 0x05, 0xff, 0xbd, 0x7e, 0xfc, 0xa5}};
constexpr GUID kMonitorPowerOn = {
    0x02731015, 0x4510, 0x4526, {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}};
constexpr const wchar_t* kPowerClassName = L"TezsaverDisplayPower";

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A function looked up by name, as the type it has.
template <typename Function>
Function Bound(HMODULE library, const char* name) {
  return library != nullptr
             ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)))
             : nullptr;
}

template <typename Function>
Function User32Function(const char* name) {
  return Bound<Function>(GetModuleHandleW(L"user32.dll"), name);
}

using TimingInfo = HRESULT(WINAPI*)(HWND, DWM_TIMING_INFO*);

}  // namespace

toolkit::TimePoint CounterTime(LONGLONG counter) {
  return toolkit::TimePoint{} + CounterSpan(counter);
}

toolkit::Duration CounterSpan(LONGLONG counts) {
  // In two parts, so that nothing overflows after weeks of uptime.
  const LONGLONG frequency = CounterFrequency();
  const LONGLONG seconds = counts / frequency;
  const LONGLONG rest = counts % frequency;
  return std::chrono::duration_cast<toolkit::Duration>(
      nanoseconds(seconds * 1'000'000'000 + rest * 1'000'000'000 / frequency));
}

toolkit::TimePoint CounterNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return CounterTime(now.QuadPart);
}

// Refreshes ---------------------------------------------------------------

RefreshTiming::RefreshTiming() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  // From the system's folder only, and without a box where it is missing.
  const std::wstring path = std::wstring(folder, length) + L"\\dwmapi.dll";
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  dwmapi_ = LoadLibraryW(path.c_str());
  SetErrorMode(previousMode);
  timingInfo_ = reinterpret_cast<void*>(
      Bound<TimingInfo>(dwmapi_, "DwmGetCompositionTimingInfo"));
}

RefreshTiming::~RefreshTiming() {
  if (dwmapi_ != nullptr) FreeLibrary(dwmapi_);
}

void RefreshTiming::Update() {
  const toolkit::TimePoint now = CounterNow();
  if (read_ && now - readAt_ < kReadAgain) return;
  read_ = true;
  readAt_ = now;
  if (timingInfo_ != nullptr) {
    DWM_TIMING_INFO info{};
    info.cbSize = sizeof info;
    // The whole desktop's composition: no window (Windows 8.1 takes no
    // other).
    if (SUCCEEDED(reinterpret_cast<TimingInfo>(timingInfo_)(nullptr, &info)) &&
        info.qpcRefreshPeriod > 0) {
      const toolkit::Duration period = CounterSpan(static_cast<LONGLONG>(info.qpcRefreshPeriod));
      if (period >= kShortestPeriod && period <= kLongestPeriod) {
        period_ = period;
        anchor_ = CounterTime(static_cast<LONGLONG>(info.qpcVBlank));
        anchored_ = true;
        fromCompositor_ = true;
        return;
      }
    }
  }
  // No compositor: the mode's rate, on the grid it has been on.
  fromCompositor_ = false;
  period_ = ModePeriod();
}

toolkit::TimePoint RefreshTiming::After(toolkit::TimePoint t) {
  Update();
  if (!anchored_) {
    anchor_ = t;
    anchored_ = true;
  }
  const toolkit::Duration since = t - anchor_;
  auto n = since / period_;
  // Rounded down, before the anchor too.
  if (since < toolkit::Duration::zero() && since % period_ != toolkit::Duration::zero()) --n;
  return anchor_ + period_ * (n + 1);
}

toolkit::Duration RefreshTiming::Period() {
  Update();
  return period_;
}

bool RefreshTiming::FromCompositor() {
  Update();
  return fromCompositor_;
}

// Power -------------------------------------------------------------------

DisplayPower::DisplayPower() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &DisplayPower::WindowProc;
  windowClass.hInstance = ProgramInstance();
  windowClass.lpszClassName = kPowerClassName;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
  // A top-level window that is never shown: a message-only one hears no
  // notices of the system's.
  window_ = CreateWindowExW(0, kPowerClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            ProgramInstance(), this);
  if (window_ == nullptr) return;
  using Register = HPOWERNOTIFY(WINAPI*)(HANDLE, LPCGUID, DWORD);
  const auto registerFor = User32Function<Register>("RegisterPowerSettingNotification");
  if (registerFor == nullptr) return;
  // Each notice comes once at once, with the state as it is, and then at
  // every change. A setting the system does not know is refused, or never
  // told.
  for (const GUID* setting : {&kSessionDisplayStatus, &kMonitorPowerOn}) {
    if (HPOWERNOTIFY handle = registerFor(window_, setting, DEVICE_NOTIFY_WINDOW_HANDLE)) {
      registrations_.push_back(handle);
    }
  }
}

DisplayPower::~DisplayPower() {
  using Unregister = BOOL(WINAPI*)(HPOWERNOTIFY);
  const auto unregister = User32Function<Unregister>("UnregisterPowerSettingNotification");
  for (HPOWERNOTIFY handle : registrations_) {
    if (unregister != nullptr) unregister(handle);
  }
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

LRESULT CALLBACK DisplayPower::WindowProc(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* power = reinterpret_cast<DisplayPower*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (power != nullptr && message == WM_POWERBROADCAST && wParam == PBT_POWERSETTINGCHANGE &&
      lParam != 0) {
    power->Notice(*reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam));
    return TRUE;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void DisplayPower::Notice(const POWERBROADCAST_SETTING& setting) {
  if (setting.DataLength < sizeof(DWORD)) return;
  DWORD state = 0;
  std::memcpy(&state, setting.Data, sizeof state);
  const bool session = SameGuid(setting.PowerSetting, kSessionDisplayStatus);
  if (session) {
    sessionTold_ = true;
  } else if (!SameGuid(setting.PowerSetting, kMonitorPowerOn) || sessionTold_) {
    return;
  }
  // 0 off, 1 on, 2 dimmed (still seen).
  lit_ = state != 0;
}

}  // namespace win32
