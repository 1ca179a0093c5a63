// The saver's ticks on Windows, as the tick scheduler runs them: each tick
// switches the timer off, yields, moves a dot one pixel across a form over
// the screen (the marquee's step), yields, and switches the timer on again.
// For intervals of 10 ms (the default) and 1 ms it prints the ticks a second
// beside those a timer that woke the program for each tick would give, and
// the event loop's wakeups a second beside the display's refreshes; then the
// wakeups while the display is off for as long (the system's notices brought
// to the backend's window as the system sends them), and the ticks around:
//   wine build-windows/bin/win32_timer_bench.exe [SECONDS]
// A plain program: Google Benchmark is not built for Windows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "toolkit/toolkit.h"
#include "toolkit/win32/win32_platform.h"

namespace {

using Seconds = std::chrono::duration<double>;

struct Run {
  long ticks = 0;
  long waits = 0;
  double seconds = 0;
  double tickSeconds = 0;  // the ticks' own time, summed
};

class Ticker {
 public:
  Ticker(win32::Win32Platform& platform, toolkit::Form& form) : platform_(platform), form_(form) {
    dot_.Reset(1, 1, toolkit::kWhite);
    timer_ = platform.CreateTimer([this] { Tick(); });
    stop_ = platform.CreateTimer([this] { platform_.QuitEventLoop(0); });
  }

  // Runs the ticks for that long, the event loop ended by a second timer.
  Run Measure(int interval, double seconds) {
    Run run;
    run_ = &run;
    timer_->SetInterval(interval);
    stop_->SetInterval(static_cast<int>(seconds * 1000));
    const long waits = platform_.Ticks().Waits();
    const auto start = platform_.Now();
    timer_->SetEnabled(true);
    stop_->SetEnabled(true);
    platform_.RunEventLoop();
    timer_->SetEnabled(false);
    stop_->SetEnabled(false);
    run.seconds = Seconds(platform_.Now() - start).count();
    run.waits = platform_.Ticks().Waits() - waits;
    run_ = nullptr;
    return run;
  }

 private:
  void Tick() {
    const auto start = platform_.Now();
    timer_->SetEnabled(false);
    toolkit::YieldEvents();
    x_ = (x_ + 1) % static_cast<int>(form_.ScaleWidth());
    toolkit::BitBlt(form_.Handle(), x_, 10, 1, 1, &dot_, 0, 0, toolkit::RasterOp::kSrcCopy);
    toolkit::YieldEvents();
    timer_->SetEnabled(true);
    ++run_->ticks;
    run_->tickSeconds += Seconds(platform_.Now() - start).count();
  }

  win32::Win32Platform& platform_;
  toolkit::Form& form_;
  toolkit::Surface dot_;
  std::unique_ptr<toolkit::Timer> timer_;
  std::unique_ptr<toolkit::Timer> stop_;
  Run* run_ = nullptr;
  int x_ = 0;
};

// The display's power as the system tells it, brought to the backend's
// window by a window of the bench's (one wakeup each), from a thread that
// posts after a while; the clock's wakeups are noted at each.
constexpr UINT kPower = WM_APP + 1;
long wakeupsAt[2];
toolkit::TimePoint timeAt[2];

LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kPower) return DefWindowProcW(window, message, wParam, lParam);
  auto& platform = dynamic_cast<win32::Win32Platform&>(toolkit::CurrentPlatform());
  POWERBROADCAST_SETTING setting{};
  // GUID_SESSION_DISPLAY_STATUS: 0 off, 1 on.
  setting.PowerSetting = {
      0x2b84c20e, 0xad23, 0x4ddf, {0x93, 0xdb, 0x05, 0xff, 0xbd, 0x7e, 0xfc, 0xa5}};
  setting.DataLength = sizeof(DWORD);
  const DWORD state = static_cast<DWORD>(wParam);
  std::memcpy(setting.Data, &state, sizeof state);
  SendMessageW(platform.DisplayPowerWindow(), WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE,
               reinterpret_cast<LPARAM>(&setting));
  wakeupsAt[state] = platform.Ticks().Waits();
  timeAt[state] = platform.Now();
  return 0;
}

struct Posts {
  HWND window;
  DWORD darkAfterMs, darkForMs;
};

DWORD WINAPI PostPower(void* parameter) {
  const auto* posts = static_cast<Posts*>(parameter);
  Sleep(posts->darkAfterMs);
  PostMessageW(posts->window, kPower, 0, 0);
  Sleep(posts->darkForMs);
  PostMessageW(posts->window, kPower, 1, 0);
  return 0;
}

void Print(const char* what, int interval, const Run& run, double refreshes) {
  const double tick = run.ticks > 0 ? run.tickSeconds / run.ticks : 0;
  std::printf("%-14s interval %2d ms: %7.1f ticks/s (a timer that woke each tick: %6.1f)   %6.1f "
              "wakeups/s (refreshes %5.1f/s)\n",
              what, interval, run.ticks / run.seconds, 1.0 / (interval / 1000.0 + tick),
              run.waits / run.seconds, refreshes);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5.0;
  auto made = toolkit::CreateDesktopPlatform(argc, argv);
  auto& platform = dynamic_cast<win32::Win32Platform&>(*made);
  toolkit::SetPlatform(&platform);
  toolkit::FormEvents events;
  toolkit::FormStyle style;
  auto form = platform.CreateForm(events, style);
  form->Move(0, 0, platform.ScreenWidthTwips(), platform.ScreenHeightTwips());
  form->Show();
  const double refreshes = 1.0 / Seconds(platform.Refreshes().Period()).count();
  std::printf("refresh %.2f ms, from %s\n", 1000.0 / refreshes,
              platform.Refreshes().FromCompositor() ? "the compositor's timing"
                                                    : "the display mode");
  Ticker ticker(platform, *form);
  for (int interval : {10, 1}) Print("lit", interval, ticker.Measure(interval, seconds), refreshes);

  // Lit for a second, dark for the length of a run, lit for a second: the
  // ticks' second timer counts logical time, which stops while dark.
  WNDCLASSW benchClass{};
  benchClass.lpfnWndProc = &BenchWindowProc;
  benchClass.lpszClassName = L"TezsaverTimerBench";
  RegisterClassW(&benchClass);
  HWND bench = CreateWindowW(L"TezsaverTimerBench", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             nullptr, nullptr);
  Posts posts{bench, 1000, static_cast<DWORD>(seconds * 1000)};
  HANDLE poster = CreateThread(nullptr, 0, &PostPower, &posts, 0, nullptr);
  const Run whole = ticker.Measure(10, 2);
  WaitForSingleObject(poster, INFINITE);
  CloseHandle(poster);
  DestroyWindow(bench);
  const double dark = Seconds(timeAt[1] - timeAt[0]).count();
  std::printf("%-14s interval 10 ms: %ld wakeups in %.1f s dark, the notice of light among "
              "them; %ld ticks in %.1f s lit before and after\n",
              "dark", wakeupsAt[1] - wakeupsAt[0], dark, whole.ticks, whole.seconds - dark);
  form.reset();
  toolkit::SetPlatform(nullptr);
  return 0;
}
