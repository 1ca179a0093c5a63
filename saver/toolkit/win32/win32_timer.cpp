#include "toolkit/win32/win32_timer.h"

#include <algorithm>
#include <vector>

namespace win32 {

namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which older headers lack.
constexpr DWORD kHighResolution = 0x00000002;

std::vector<Win32Timer*>& Timers() {
  static std::vector<Win32Timer*> timers;
  return timers;
}

// CreateWaitableTimerExW came with Windows Vista: looked up, so that the
// program still starts where it is missing.
HANDLE HighResolutionTimer() {
  using Create = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPCWSTR, DWORD, DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto create = reinterpret_cast<Create>(
      kernel != nullptr ? reinterpret_cast<void*>(GetProcAddress(kernel, "CreateWaitableTimerExW"))
                        : nullptr);
  return create != nullptr ? create(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS) : nullptr;
}

}  // namespace

HANDLE CreatePreciseTimer(bool* highResolution) {
  // Auto-reset: the wait that sees the signal takes it. Windows before 10
  // (version 1803) refuses the high-resolution kind.
  HANDLE timer = HighResolutionTimer();
  if (highResolution != nullptr) *highResolution = timer != nullptr;
  return timer != nullptr ? timer : CreateWaitableTimerW(nullptr, FALSE, nullptr);
}

const std::vector<Win32Timer*>& Win32Timer::All() { return Timers(); }

Win32Timer::Win32Timer(std::function<void()> onTick) : onTick_(std::move(onTick)) {
  timer_ = CreatePreciseTimer(&highResolution_);
  Timers().push_back(this);
}

Win32Timer::~Win32Timer() {
  std::erase(Timers(), this);
  if (timer_ != nullptr) {
    CancelWaitableTimer(timer_);
    CloseHandle(timer_);
  }
}

void Win32Timer::SetInterval(int milliseconds) {
  interval_ = std::max(milliseconds, 0);
  if (enabled_) Arm();
}

void Win32Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (timer_ == nullptr) return;
  if (enabled) {
    Arm();
  } else {
    CancelWaitableTimer(timer_);
  }
}

void Win32Timer::Arm() {
  if (timer_ == nullptr) return;
  // Relative, in units of 100 ns; setting the timer also takes back a signal
  // that nobody has waited for yet.
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(interval_) * 10000;
  SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
}

void Win32Timer::Fire() {
  if (!enabled_) return;
  Arm();
  toolkit::RunHandler(onTick_);
}

}  // namespace win32
