#include "toolkit/win32/win32_platform.h"

#include <algorithm>
#include <chrono>

#include "toolkit/display_refresh.h"
#include "toolkit/win32/win32_form.h"
#include "toolkit/win32/win32_picture_box.h"

namespace win32 {

namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which older headers lack.
constexpr DWORD kHighResolution = 0x00000002;

// The timer the waits end on: an auto-reset waitable timer, high-resolution
// where the system offers one (Windows 10 from version 1803), which keeps
// its time to well under a millisecond; elsewhere it ends on the system
// clock's ticks, as a wait's own timeout would. CreateWaitableTimerExW came
// with Vista: looked up, so that the program still starts where it lacks.
HANDLE CreateDeadlineTimer() {
  using Create = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPCWSTR, DWORD, DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto create = reinterpret_cast<Create>(
      kernel != nullptr ? reinterpret_cast<void*>(GetProcAddress(kernel, "CreateWaitableTimerExW"))
                        : nullptr);
  HANDLE timer =
      create != nullptr ? create(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS) : nullptr;
  return timer != nullptr ? timer : CreateWaitableTimerW(nullptr, FALSE, nullptr);
}

}  // namespace

Win32Platform::Win32Platform() {
  Win32Form::RegisterWindowClass();
  deadline_ = CreateDeadlineTimer();
}

Win32Platform::~Win32Platform() {
  if (pointerHidden_) ::ShowCursor(TRUE);
  if (deadline_ != nullptr) CloseHandle(deadline_);
}

std::unique_ptr<toolkit::Form> Win32Platform::CreateForm(toolkit::FormEvents& events,
                                                         const toolkit::FormStyle& style) {
  // The display's power counts from the first form: nothing else is shown.
  if (!power_) power_ = std::make_unique<DisplayPower>();
  return std::make_unique<Win32Form>(events, style);
}

std::unique_ptr<toolkit::PictureBox> Win32Platform::CreatePictureBox(
    const toolkit::PictureSource& source) {
  return std::make_unique<Win32PictureBox>(source);
}

void Win32Platform::DispatchPending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // For the event loop; a yield goes on with what else is waiting.
      QuitEventLoop(static_cast<int>(message.wParam));
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Platform::WaitOnce(toolkit::TimePoint until) {
  DWORD count = 0;
  DWORD timeout = INFINITE;
  if (until != toolkit::kNever) {
    const toolkit::Duration left = until - Now();
    // Relative, in units of 100 ns, rounded up: the wait never ends early.
    const LONGLONG nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const LONGLONG units = (nanoseconds + 99) / 100;
    LARGE_INTEGER due;
    due.QuadPart = -units;
    if (units <= 0) {
      timeout = 0;
    } else if (deadline_ != nullptr &&
               SetWaitableTimer(deadline_, &due, 0, nullptr, nullptr, FALSE)) {
      // Setting the timer also takes back a signal nobody waited for.
      count = 1;
    } else {
      timeout = static_cast<DWORD>(std::min<LONGLONG>((units + 9'999) / 10'000, INFINITE - 1));
    }
  }
  MsgWaitForMultipleObjectsEx(count, count != 0 ? &deadline_ : nullptr, timeout, QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
  DispatchPending();
}

void Win32Platform::WaitUntil(toolkit::TimePoint until) {
  while (Now() < until && !toolkit::ProgramHasEnded() && OutputsLit()) WaitOnce(until);
}

void Win32Platform::Present() {
  Win32Form::FlushAll();
  slot_ = refreshes_.After(Now());
}

void Win32Platform::PresentIfDue() {
  if (Win32Form::AnyPending() && OutputsLit() && Now() >= slot_ && !toolkit::ProgramHasEnded()) {
    Present();
  }
}

void Win32Platform::ProcessPendingEvents() {
  // The ticks of one wakeup show their drawing together, once they have
  // all run, unless they have taken longer than a refresh.
  const std::optional<toolkit::TimePoint> batch = Ticks().BatchStarted();
  if (!batch || Now() - *batch >= refreshes_.Period()) PresentIfDue();
  DispatchPending();
}

void Win32Platform::ProcessFrameEvents() {
  if (Win32Form::AnyPending() && OutputsLit()) {
    // The display takes this picture at the refresh after the last one's,
    // and the frame's yield returns then.
    WaitUntil(slot_);
    if (!toolkit::ProgramHasEnded() && OutputsLit()) {
      Present();
      WaitUntil(slot_);
    }
  }
  DispatchPending();
}

void Win32Platform::WaitForEvents(toolkit::TimePoint until) {
  PresentIfDue();
  // A drawing that waits for the display goes at its refresh.
  if (Win32Form::AnyPending() && OutputsLit()) until = std::min(until, std::max(Now(), slot_));
  WaitOnce(until);
  PresentIfDue();
}

toolkit::TimePoint Win32Platform::NextRefresh() {
  const toolkit::TimePoint free = std::max(Now(), slot_);
  // A drawing not yet shown goes then, and the next after it a refresh on.
  return Win32Form::AnyPending() ? refreshes_.After(free) : free;
}

bool Win32Platform::OutputsLit() { return !power_ || power_->Lit(); }

void Win32Platform::SetPointerHidden(bool hidden) {
  // user32 keeps the display counter itself; ours follows it one call a
  // change, so that the two agree on when the pointer shows.
  if (hidden == pointerHidden_) return;
  pointerHidden_ = hidden;
  ::ShowCursor(hidden ? FALSE : TRUE);
}

double Win32Platform::ScreenWidthTwips() const {
  return GetSystemMetrics(SM_CXSCREEN) * TwipsPerPixelX();
}

double Win32Platform::ScreenHeightTwips() const {
  return GetSystemMetrics(SM_CYSCREEN) * TwipsPerPixelY();
}

double Win32Platform::TwipsPerPixelX() const { return toolkit::TwipsPerPixel(ScreenDpiX()); }
double Win32Platform::TwipsPerPixelY() const { return toolkit::TwipsPerPixel(ScreenDpiY()); }

void Win32Platform::ShowError(std::u16string_view title, std::u16string_view message) {
  // The saver's window covers the screen, holds the pointer and hides it:
  // none of that may keep the user from the box.
  Win32Form::HideAll();
  while (::ShowCursor(TRUE) < 0) {
  }
  pointerHidden_ = false;
  const std::u16string caption(title);
  const std::u16string text(message);
  MessageBoxW(nullptr, Wide(text), Wide(caption),
              MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST);
}

}  // namespace win32

std::unique_ptr<toolkit::Platform> toolkit::CreateDesktopPlatform(int&, char**) {
  return std::make_unique<win32::Win32Platform>();
}
