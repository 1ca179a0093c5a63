#include "toolkit/win32/win32_platform.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "toolkit/display_refresh.h"
#include "toolkit/win32/win32_form.h"
#include "toolkit/win32/win32_picture_box.h"
#include "toolkit/win32/win32_timer.h"

namespace win32 {

namespace {

// The handles of the timers that are on, in the order of All().
std::vector<Win32Timer*> TimersOn(std::vector<HANDLE>& handles) {
  std::vector<Win32Timer*> on;
  handles.clear();
  for (Win32Timer* timer : Win32Timer::All()) {
    if (timer->Enabled() && timer->Event() != nullptr) {
      on.push_back(timer);
      handles.push_back(timer->Event());
    }
  }
  return on;
}

// The time between the display's refreshes (a rate of 0 or 1 means the
// hardware's default, which tells nothing).
toolkit::Duration RefreshPeriod() {
  HDC screen = GetDC(nullptr);
  const int rate = screen != nullptr ? GetDeviceCaps(screen, VREFRESH) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return toolkit::RefreshPeriodOf(rate > 1 ? rate : 0);
}

LONGLONG CounterNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace

Win32Platform::Win32Platform() {
  Win32Form::RegisterWindowClass();
  frameTimer_ = CreatePreciseTimer();
}

Win32Platform::~Win32Platform() {
  if (pointerHidden_) ::ShowCursor(TRUE);
  if (frameTimer_ != nullptr) CloseHandle(frameTimer_);
}

std::unique_ptr<toolkit::Form> Win32Platform::CreateForm(toolkit::FormEvents& events,
                                                         const toolkit::FormStyle& style) {
  return std::make_unique<Win32Form>(events, style);
}

std::unique_ptr<toolkit::PictureBox> Win32Platform::CreatePictureBox(
    const toolkit::PictureSource& source) {
  return std::make_unique<Win32PictureBox>(source);
}

std::unique_ptr<toolkit::Timer> Win32Platform::CreateTimer(std::function<void()> onTick) {
  return std::make_unique<Win32Timer>(std::move(onTick));
}

void Win32Platform::DispatchPending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // For the event loop; a yield goes on with what else is waiting.
      quit_ = true;
      quitStatus_ = static_cast<int>(message.wParam);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32Platform::FireDueTimers() {
  std::vector<HANDLE> handles;
  const std::vector<Win32Timer*> on = TimersOn(handles);
  for (std::size_t i = 0; i < on.size(); ++i) {
    // A zero wait takes the signal of a timer that is due.
    if (WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0) on[i]->Fire();
  }
}

void Win32Platform::ProcessPendingEvents() {
  Win32Form::FlushAll();
  DispatchPending();
  FireDueTimers();
}

void Win32Platform::ProcessFrameEvents() {
  ProcessPendingEvents();
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const LONGLONG interval = static_cast<LONGLONG>(
      std::chrono::duration<double>(RefreshPeriod()).count() *
      static_cast<double>(frequency.QuadPart));
  LONGLONG now = CounterNow();
  // The first frame, or one more than a refresh late, starts the grid anew:
  // it is shown at once.
  if (nextFrame_ == 0 || now - nextFrame_ > interval) nextFrame_ = now;
  while (now < nextFrame_ && frameTimer_ != nullptr && !toolkit::ProgramHasEnded()) {
    // Relative, in units of 100 ns.
    LARGE_INTEGER due;
    due.QuadPart = -((nextFrame_ - now) * 10'000'000 / frequency.QuadPart + 1);
    if (!SetWaitableTimer(frameTimer_, &due, 0, nullptr, nullptr, FALSE)) break;
    MsgWaitForMultipleObjectsEx(1, &frameTimer_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    DispatchPending();
    now = CounterNow();
  }
  nextFrame_ += interval;
}

int Win32Platform::RunEventLoop() {
  // A quit asked of an earlier loop is that loop's; the end of the program
  // is seen below whenever it came.
  quit_ = false;
  std::vector<HANDLE> handles;
  while (!quit_ && !toolkit::ProgramHasEnded()) {
    // What a handler drew outside a yield reaches the screen before the loop
    // waits.
    Win32Form::FlushAll();
    const std::vector<Win32Timer*> on = TimersOn(handles);
    const auto count = static_cast<DWORD>(handles.size());
    const DWORD woken = MsgWaitForMultipleObjectsEx(count, handles.data(), INFINITE, QS_ALLINPUT,
                                                    MWMO_INPUTAVAILABLE);
    if (woken < WAIT_OBJECT_0 + count) on[woken - WAIT_OBJECT_0]->Fire();
    DispatchPending();
  }
  return toolkit::ProgramHasEnded() ? toolkit::ProgramEndStatus() : quitStatus_;
}

void Win32Platform::QuitEventLoop(int status) {
  quit_ = true;
  quitStatus_ = status;
  // Wakes a wait of the loop.
  PostQuitMessage(status);
}

void Win32Platform::WaitForEvents(toolkit::TimePoint until) {
  Win32Form::FlushAll();
  DWORD timeout = INFINITE;
  if (until != toolkit::kNever) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Now()).count();
    timeout = left <= 0 ? 0 : static_cast<DWORD>(left);
  }
  MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  DispatchPending();
}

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
