// The saver's timer on Windows, as the tick scheduler uses it: each tick
// switches the timer off, yields, and switches it on again, so the interval
// runs from the end of one tick to the start of the next. Prints how long
// that interval really is, for intervals of 10 ms (the default) and 1 ms:
//   wine build-windows/bin/win32_timer_bench.exe [TICKS]
// A plain program: Google Benchmark is not built for Windows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "toolkit/toolkit.h"
#include "toolkit/win32/win32_gdi.h"
#include "toolkit/win32/win32_timer.h"

namespace {

double Now() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void Measure(toolkit::Platform& platform, int interval, int ticks) {
  std::vector<double> waits;
  double armed = 0;
  std::unique_ptr<toolkit::Timer> timer;
  timer = platform.CreateTimer([&] {
    waits.push_back(Now() - armed);
    timer->SetEnabled(false);
    toolkit::YieldEvents();
    if (static_cast<int>(waits.size()) == ticks) {
      platform.QuitEventLoop(0);
      return;
    }
    armed = Now();
    timer->SetEnabled(true);
  });
  timer->SetInterval(interval);
  armed = Now();
  timer->SetEnabled(true);
  platform.RunEventLoop();
  std::sort(waits.begin(), waits.end());
  auto at = [&](double share) { return waits[static_cast<std::size_t>(share * (waits.size() - 1))]; };
  double sum = 0;
  for (double w : waits) sum += w;
  std::printf("interval %2d ms, %d ticks, %s timer: min %.2f  median %.2f  mean %.2f  p95 %.2f  max %.2f ms\n",
              interval, ticks,
              dynamic_cast<win32::Win32Timer&>(*timer).HighResolution() ? "high-resolution" : "plain",
              waits.front(), at(0.5), sum / waits.size(), at(0.95), waits.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
  auto platform = toolkit::CreateDesktopPlatform(argc, argv);
  toolkit::SetPlatform(platform.get());
  for (int interval : {10, 1}) Measure(*platform, interval, ticks);
  toolkit::SetPlatform(nullptr);
  return 0;
}
