// The saver's effects on a 1920 x 1080 form, each figure beside its
// reference measured in the same run:
//   - one step of a puzzle slide (two block copies and two yields) beside the
//     same two block copies alone;
//   - one marquee tick beside its two block copies alone;
//   - the time from starting the saver to its first drawn frame beside that
//     of a bare window of the forms layer (a plain Qt widget, nothing loaded);
//   - the saver's resident memory after it has drawn both effects, back in
//     its event loop between ticks.
// Runs on the offscreen platform with a 1920 x 1080 screen unless
// QT_QPA_PLATFORM says otherwise (e.g. xcb on Xvfb).
//
//   saver_bench [benchmark flags]
//   saver_bench --marquee-cpu=SECONDS --xserver-pid=PID     (on X: CPU use of
//       the saver, marquee only, at the default 10 ms interval, and of the X
//       server, over SECONDS; then the same for ticks that draw nothing)
//   saver_bench --slide-cpu=SECONDS --xserver-pid=PID       (on X: the puzzle
//       only, at the default settings: every slide's duration beside its
//       steps times the display's refresh interval, and the CPU use of the
//       saver and the X server during the slides beside the marquee's)
//   saver_bench --wayland-cpu=SECONDS --compositor-pid=PID  (in a Wayland
//       session: the marquee and the puzzle loops as a Wayland client, and
//       the same through Qt's Wayland platform at the same size, each with
//       the CPU use of the compositor)
//   saver_bench --end-time=PROGRAM      (on X: PROGRAM /S, ended by SIGTERM
//       once it has drawn a while, five times: how long it takes to end,
//       beside the same for a program that ends at once, /bin/sleep; the
//       end-to-end tests only check that it ends)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QScreen>

#include "display/credits.h"
#include "display/marquee.h"
#include "display/puzzle.h"
#include "display/saver_window.h"
#include "settings.h"
#include "offscreen_screen.h"
#include "toolkit/qt/qt_frame_clock.h"
#include "toolkit/toolkit.h"
#if TEZ_HAVE_WAYLAND
#include "toolkit/wayland/wayland_platform.h"
#endif

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The effects' surfaces, made once for the in-process benchmarks.
struct Program {
  std::unique_ptr<toolkit::Platform> platform;
  toolkit::FormEvents events;
  std::unique_ptr<toolkit::Form> form;
  std::unique_ptr<toolkit::PictureBox> picBmp[2];
  std::unique_ptr<toolkit::PictureBox> picSig;
  std::unique_ptr<toolkit::PictureBox> picTmp;
};
Program* program = nullptr;

void MakeProgram(int& argc, char** argv) {
  program = new Program;
  program->platform = toolkit::CreateDesktopPlatform(argc, argv);
  toolkit::SetPlatform(program->platform.get());
  InitCreditTexts();
  SaverSettings = DefaultSaverSettings();
  toolkit::FormStyle style;
  style.takeAllInput = false;
  program->form = program->platform->CreateForm(program->events, style);
  program->form->Move(0, 0, program->platform->ScreenWidthTwips(),
                      program->platform->ScreenHeightTwips());
  program->form->Show();
  const toolkit::Picture marquees[2] = {toolkit::Picture::kMarquee1, toolkit::Picture::kMarquee2};
  for (int i = 0; i < 2; ++i) {
    program->picBmp[i] = program->platform->CreatePictureBox({marquees[i], toolkit::kWhite});
  }
  program->picSig = program->platform->CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  program->picTmp = program->platform->CreatePictureBox({toolkit::Picture::kNone, toolkit::kWhite});
  program->platform->ProcessPendingEvents();
}

// The puzzle set up with its hole in column 3, row 1, so a slide right and
// one back leave it where it was.
void SetUpPuzzle() {
  PuzzleState = {};
  SaverSettings = DefaultSaverSettings();
  std::int16_t cycles = 2;
  PuzzleTick(*program->form, *program->picSig, *program->picTmp, cycles);
  const double column = (3 + 0.5) / SaverSettings.Columns;
  const double row = (1 + 0.5) / SaverSettings.Rows;
  int draw = 0;
  toolkit::SetRandomSource([&draw, column, row] { return draw++ == 0 ? column : row; });
  PuzzleTick(*program->form, *program->picSig, *program->picTmp, cycles);
  toolkit::SetRandomSource(nullptr);
}

void BM_SlideStep(benchmark::State& state) {
  SetUpPuzzle();
  const int steps = 2 * TileWidth / SaverSettings.StepX;
  for (auto _ : state) {
    std::int32_t dx = SaverSettings.StepX;
    SlideTileHorizontal(dx);
    dx = -SaverSettings.StepX;
    SlideTileHorizontal(dx);
  }
  state.counters["step"] = benchmark::Counter(
      steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same copies as the two slides of BM_SlideStep, without the yields.
void BM_SlideStepCopies(benchmark::State& state) {
  SetUpPuzzle();
  const int w = TileWidth, h = TileHeight, step = SaverSettings.StepX;
  const int y = HoleRow * h;
  const int steps = 2 * w / step;
  for (auto _ : state) {
    for (int x = (HoleColumn + 1) * w; x >= HoleColumn * w + step; x -= step) {
      toolkit::BitBlt(SaverDC, x - step, y, w, h, SaverDC, x, y, toolkit::RasterOp::kSrcCopy);
      toolkit::BitBlt(SaverDC, x - step + w, y, step, h, nullptr, 0, 0,
                      toolkit::RasterOp::kBlackness);
    }
    for (int x = HoleColumn * w; x <= (HoleColumn + 1) * w - step; x += step) {
      toolkit::BitBlt(SaverDC, x + step, y, w, h, SaverDC, x, y, toolkit::RasterOp::kSrcCopy);
      toolkit::BitBlt(SaverDC, x, y, step, h, nullptr, 0, 0, toolkit::RasterOp::kBlackness);
    }
  }
  state.counters["step"] = benchmark::Counter(
      steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Marquee ticks of the wide picture over the whole width of the screen.
void BM_MarqueeTick(benchmark::State& state) {
  MarqueeState = {};
  toolkit::PictureBox& picture = *program->picBmp[1];
  MarqueeTick(*program->form, picture);
  const int start = MarqueeState.X;
  for (auto _ : state) {
    MarqueeTick(*program->form, picture);
    if (MarqueeState.X < -MarqueeState.PictureWidth + 1) MarqueeState.X = start;
  }
  state.counters["tick"] = benchmark::Counter(
      1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MarqueeTickCopies(benchmark::State& state) {
  MarqueeState = {};
  toolkit::PictureBox& picture = *program->picBmp[1];
  MarqueeTick(*program->form, picture);
  auto& s = MarqueeState;
  const int start = s.X;
  for (auto _ : state) {
    --s.X;
    toolkit::BitBlt(s.FormDC, s.X, s.Y, s.PictureWidth, s.PictureHeight, s.PictureDC, 0, 0,
                    toolkit::RasterOp::kSrcCopy);
    toolkit::BitBlt(s.FormDC, s.X + s.PictureWidth - 1, s.Y, 1, s.PictureHeight, nullptr, 0, 0,
                    toolkit::RasterOp::kBlackness);
    if (s.X < -s.PictureWidth + 1) s.X = start;
  }
  state.counters["tick"] = benchmark::Counter(
      1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Where a step's time goes beyond its copies: a yield with nothing to
// show, and a yield that brings one tile's area to the screen.
void BM_IdleYield(benchmark::State& state) {
  for (auto _ : state) toolkit::YieldEvents();
}

void BM_YieldPaintingATile(benchmark::State& state) {
  SetUpPuzzle();
  for (auto _ : state) {
    SaverDC->Changed(HoleColumn * TileWidth, HoleRow * TileHeight, TileWidth, TileHeight);
    toolkit::YieldEvents();
  }
}

BENCHMARK(BM_IdleYield)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_YieldPaintingATile)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_SlideStep)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_SlideStepCopies)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_MarqueeTick)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_MarqueeTickCopies)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

// Keeps the per-step and per-tick figures for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Keyed by the function's name, without the run's arguments.
      const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
      for (const auto& [counterName, counter] : run.counters) seconds[name] = counter.value;
    }
  }
  std::map<std::string, double> seconds;
};

// Child processes -------------------------------------------------------

long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

void Say(const std::string& line) {
  const std::string out = line + "\n";
  if (write(STDOUT_FILENO, out.data(), out.size()) < 0) std::_Exit(3);
}

// Peak and present resident memory, and the present one's anonymous and
// file-backed parts (the latter mostly the shared libraries), in kB.
void SayMemory() {
  Say("rss " + std::to_string(StatusKilobytes("VmHWM:")) + " " +
      std::to_string(StatusKilobytes("VmRSS:")) + " " + std::to_string(StatusKilobytes("RssAnon:")) +
      " " + std::to_string(StatusKilobytes("RssFile:")));
}

// A bare window of the forms layer: shown, its first frame drawn.
int ChildBare(int argc, char** argv) {
  auto platform = toolkit::CreateDesktopPlatform(argc, argv);
  toolkit::SetPlatform(platform.get());
  toolkit::FormEvents events;
  toolkit::FormStyle style;
  style.takeAllInput = false;
  auto form = platform->CreateForm(events, style);
  form->Move(0, 0, platform->ScreenWidthTwips(), platform->ScreenHeightTwips());
  form->Show();
  platform->ProcessPendingEvents();
  platform->ProcessPendingEvents();
  Say("frame");
  SayMemory();
  return 0;
}

frmVekSaver* marqueeSaver = nullptr;
std::int16_t SecondMarquee(toolkit::Form& form, toolkit::PictureBox&, toolkit::PictureBox&,
                           std::int16_t&) {
  return MarqueeTick(form, *marqueeSaver->picBmp[1]);
}

// The puzzle in every mode, each slide timed: "slide across|up-down STEPS MS".
std::int16_t TimedPuzzle(toolkit::Form& form, toolkit::PictureBox& picSig,
                         toolkit::PictureBox& picTmp, std::int16_t& cycles) {
  const bool slide = PuzzleState.Started && !PuzzleState.NeedHole;
  const std::int16_t column = HoleColumn;
  const auto start = Clock::now();
  const std::int16_t done = PuzzleTick(form, picSig, picTmp, cycles);
  if (slide) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const bool across = HoleColumn != column;
    const int steps = across ? TileWidth / SaverSettings.StepX : TileHeight / SaverSettings.StepY;
    Say(std::string("slide ") + (across ? "across " : "up-down ") + std::to_string(steps) + " " +
        std::to_string(ms));
  }
  return done;
}
std::int16_t PuzzleForMarquee(toolkit::Form& form, toolkit::PictureBox&) {
  std::int16_t cycles = 2;
  return TimedPuzzle(form, *marqueeSaver->picSig, *marqueeSaver->picTmp, cycles);
}

// Ticks that draw nothing: what the scheduler's timer and yields cost alone.
std::int16_t NoMarquee(toolkit::Form&, toolkit::PictureBox&) { return 0; }
std::int16_t NoPuzzle(toolkit::Form&, toolkit::PictureBox&, toolkit::PictureBox&,
                      std::int16_t&) {
  return 0;
}

enum class Loop { kNone, kMarquee, kEmpty, kPuzzle };

// The saver as the program starts it in "/S" mode, up to its first frame;
// then both effects for a while, and its resident memory. With a loop, it
// runs its own timer and loop instead, every mode the same: a marquee,
// ticks that draw nothing, or the puzzle with its slides timed.
// The children's backend: the Wayland one where the parent asks for it.
std::unique_ptr<toolkit::Platform> ChildPlatform(int& argc, char** argv) {
#if TEZ_HAVE_WAYLAND
  if (getenv("TEZ_BENCH_WAYLAND") != nullptr) {
    std::string reason;
    auto platform = CreateWaylandPlatform(argc, argv, reason);
    if (!platform) {
      std::fprintf(stderr, "saver_bench: %s\n", reason.c_str());
      std::_Exit(2);
    }
    return platform;
  }
#endif
  return toolkit::CreateDesktopPlatform(argc, argv);
}

int ChildSaver(int argc, char** argv, Loop loop) {
  auto platform = ChildPlatform(argc, argv);
  toolkit::SetPlatform(platform.get());
  const bool qt = QGuiApplication::instance() != nullptr;
  SaverSettings.IniPath = toolkit::FromUtf8("/nonexistent/tezsaver.INI");
  InitCreditTexts();
  LoadSettings();
  toolkit::ShowCursor(false);
  if (loop != Loop::kNone) {
    const auto refresh =
        QtFrameClock::RefreshInterval(qt ? QGuiApplication::primaryScreen() : nullptr);
    Say("refresh " + std::to_string(std::chrono::duration<double, std::milli>(refresh).count()));
    SaverEffects effects{&MarqueeTick, &SecondMarquee};
    if (loop == Loop::kEmpty) effects = {&NoMarquee, &NoPuzzle};
    if (loop == Loop::kPuzzle) effects = {&PuzzleForMarquee, &TimedPuzzle};
    frmVekSaver saver(*platform, effects);
    marqueeSaver = &saver;
    saver.Move(0, 0, platform->ScreenWidthTwips(), platform->ScreenHeightTwips());
    saver.Show();
    return platform->RunEventLoop();
  }
  frmVekSaver saver(*platform);
  saver.Move(0, 0, platform->ScreenWidthTwips(), platform->ScreenHeightTwips());
  saver.Show();
  platform->ProcessPendingEvents();
  platform->ProcessPendingEvents();
  Say("frame");
  // From here the effects are driven by hand, not by the saver's timer.
  saver.tmrSaver->SetEnabled(false);

  toolkit::Form& form = saver.Window();
  std::int16_t cycles = 2;
  for (int i = 0; i < 8; ++i) PuzzleTick(form, *saver.picSig, *saver.picTmp, cycles);
  for (int p = 0; p < 2; ++p) {
    MarqueeState = {};
    for (int i = 0; i < 300; ++i) MarqueeTick(form, *saver.picBmp[p]);
  }
  platform->ProcessPendingEvents();
  // Measured as the saver spends its time: in the event loop between ticks.
  auto idle = platform->CreateTimer([&] { platform->QuitEventLoop(0); });
  idle->SetInterval(20);
  idle->SetEnabled(true);
  platform->RunEventLoop();
  idle->SetEnabled(false);
  SayMemory();
  return 0;
}

struct ChildRun {
  double firstFrameMs = 0;
  std::vector<std::string> lines;
};

pid_t Spawn(const std::string& mode, int* readEnd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string flag = "--child=" + mode;
  char* childArgv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(flag.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self.c_str(), &actions, nullptr, childArgv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  *readEnd = fds[0];
  return pid;
}

ChildRun RunChild(const std::string& mode) {
  ChildRun run;
  const auto start = Clock::now();
  int fd = -1;
  const pid_t pid = Spawn(mode, &fd);
  if (pid < 0) return run;
  std::string pending;
  char buffer[256];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      if (line == "frame") {
        run.firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      }
      run.lines.push_back(line);
    }
  }
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// User and system time of a process, in clock ticks.
long long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) {
      stime = std::stoll(field);
      break;
    }
  }
  return utime + stime;
}

struct CpuUse {
  double saver = 0, server = 0;
  std::vector<std::string> lines;  // what the child printed
};

CpuUse LoopCpu(const std::string& mode, double seconds, pid_t server) {
  int fd = -1;
  const pid_t saver = Spawn(mode, &fd);
  if (saver < 0) return {};
  std::this_thread::sleep_for(std::chrono::seconds(2));  // past start-up
  const long long saver0 = CpuTicks(saver), server0 = server > 0 ? CpuTicks(server) : 0;
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const long long saver1 = CpuTicks(saver), server1 = server > 0 ? CpuTicks(server) : 0;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  kill(saver, SIGTERM);
  int status = 0;
  waitpid(saver, &status, 0);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
  CpuUse use{100.0 * (saver1 - saver0) / hz / wall, 100.0 * (server1 - server0) / hz / wall, {}};
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) use.lines.push_back(line);
  return use;
}

int MarqueeCpu(double seconds, pid_t server) {
  const CpuUse marquee = LoopCpu("marquee-loop", seconds, server);
  const CpuUse empty = LoopCpu("empty-loop", seconds, server);
  std::printf("marquee at 10 ms over %.1f s: saver %.2f %%, X server %.2f %%, together %.2f %% "
              "of one core (target under 2.5 %%)\n",
              seconds, marquee.saver, marquee.server, marquee.saver + marquee.server);
  std::printf("ticks that draw nothing, the same:  saver %.2f %%, X server %.2f %%, together "
              "%.2f %%\n",
              empty.saver, empty.server, empty.saver + empty.server);
  return 0;
}

// The slides of the puzzle loop beside the display's pace, and its CPU use
// beside the marquee's. The pipe holds what the child printed until it ends.
int SlideCpu(double seconds, pid_t server) {
  const CpuUse puzzle = LoopCpu("puzzle-loop", seconds, server);
  const CpuUse marquee = LoopCpu("marquee-loop", seconds, server);
  double refreshMs = 0;
  std::map<std::string, std::vector<double>> perStep;  // by kind and steps
  std::map<std::string, std::vector<double>> durations;
  for (const std::string& line : puzzle.lines) {
    char kind[16] = {};
    int steps = 0;
    double ms = 0;
    if (std::sscanf(line.c_str(), "refresh %lf", &ms) == 1) refreshMs = ms;
    if (std::sscanf(line.c_str(), "slide %15s %d %lf", kind, &steps, &ms) == 3 && steps > 0) {
      const std::string key = std::string(kind) + " of " + std::to_string(steps) + " steps";
      durations[key].push_back(ms);
      perStep[key].push_back(ms / steps);
    }
  }
  std::printf("display refresh %.2f ms; slides of the puzzle at the default settings over %.1f s:\n",
              refreshMs, seconds);
  for (const auto& [key, values] : durations) {
    std::printf("  %-24s %3zu slides, median %8.1f ms, %6.2f ms a step (%.2f refreshes)\n",
                key.c_str(), values.size(), Median(values), Median(perStep[key]),
                refreshMs > 0 ? Median(perStep[key]) / refreshMs : 0.0);
  }
  std::printf("CPU during slides: saver %.2f %%, X server %.2f %%, together %.2f %% of one core\n",
              puzzle.saver, puzzle.server, puzzle.saver + puzzle.server);
  std::printf("CPU of the marquee at 10 ms: saver %.2f %%, X server %.2f %%, together %.2f %%\n",
              marquee.saver, marquee.server, marquee.saver + marquee.server);
  return 0;
}

// The same loops as a Wayland client and through Qt's Wayland platform.
int WaylandCpu(double seconds, pid_t compositor) {
  struct Row {
    const char* what;
    CpuUse use;
  };
  std::vector<Row> rows;
  for (const bool wayland : {true, false}) {
    if (wayland) {
      setenv("TEZ_BENCH_WAYLAND", "1", 1);
    } else {
      unsetenv("TEZ_BENCH_WAYLAND");
      setenv("QT_QPA_PLATFORM", "wayland", 1);
    }
    for (const char* mode : {"marquee-loop", "puzzle-loop"}) {
      rows.push_back({nullptr, LoopCpu(mode, seconds, compositor)});
      rows.back().what = mode;
    }
  }
  std::printf("CPU over %.1f s each, %% of one core (saver, compositor, together):\n", seconds);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CpuUse& u = rows[i].use;
    std::printf("  %-8s %-13s saver %6.2f   compositor %6.2f   together %6.2f\n",
                i < 2 ? "wayland" : "qt", rows[i].what, u.saver, u.server, u.saver + u.server);
  }
  return 0;
}

// PROGRAM ARGUMENT, run for a while, then SIGTERM: the milliseconds from the
// signal to its end. -1 when it could not be started or ended by itself.
double EndAfterTerm(const std::string& path, const char* argument) {
  char* childArgv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(argument), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, childArgv, environ) != 0) return -1;
  std::this_thread::sleep_for(std::chrono::seconds(2));  // up and drawing
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != 0) return -1;
  const auto start = Clock::now();
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int EndTime(const std::string& saverPath) {
  std::vector<double> saver, sleeper;
  for (int i = 0; i < 5; ++i) {
    saver.push_back(EndAfterTerm(saverPath, "/S"));
    sleeper.push_back(EndAfterTerm("/bin/sleep", "60"));
  }
  if (std::count(saver.begin(), saver.end(), -1.0) > 0) {
    std::fprintf(stderr, "saver_bench: %s /S did not run until the signal\n", saverPath.c_str());
    return 1;
  }
  const double ms = Median(saver), reference = Median(sleeper);
  std::printf("end after SIGTERM: saver %.1f ms, /bin/sleep %.1f ms (medians of 5; target: the "
              "saver within 1000 ms)\n",
              ms, reference);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string child;
  double cpuSeconds = 0;
  double slideSeconds = 0;
  double waylandSeconds = 0;
  pid_t server = 0;
  std::string endProgram;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--child=", 0) == 0) {
      child = arg.substr(8);
    } else if (arg.rfind("--marquee-cpu=", 0) == 0) {
      cpuSeconds = std::stod(arg.substr(14));
    } else if (arg.rfind("--slide-cpu=", 0) == 0) {
      slideSeconds = std::stod(arg.substr(12));
    } else if (arg.rfind("--end-time=", 0) == 0) {
      endProgram = arg.substr(11);
    } else if (arg.rfind("--xserver-pid=", 0) == 0) {
      server = static_cast<pid_t>(std::stol(arg.substr(14)));
    } else if (arg.rfind("--wayland-cpu=", 0) == 0) {
      waylandSeconds = std::stod(arg.substr(14));
    } else if (arg.rfind("--compositor-pid=", 0) == 0) {
      server = static_cast<pid_t>(std::stol(arg.substr(17)));
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  rest.push_back(nullptr);

  if (child == "bare") return ChildBare(restCount, rest.data());
  if (child == "saver") return ChildSaver(restCount, rest.data(), Loop::kNone);
  if (child == "marquee-loop") return ChildSaver(restCount, rest.data(), Loop::kMarquee);
  if (child == "empty-loop") return ChildSaver(restCount, rest.data(), Loop::kEmpty);
  if (child == "puzzle-loop") return ChildSaver(restCount, rest.data(), Loop::kPuzzle);
  if (cpuSeconds > 0) return MarqueeCpu(cpuSeconds, server);
  if (slideSeconds > 0) return SlideCpu(slideSeconds, server);
  if (waylandSeconds > 0) return WaylandCpu(waylandSeconds, server);
  if (!endProgram.empty()) return EndTime(endProgram);

  // The offscreen platform unless told otherwise.
  std::optional<OffscreenScreen> screen;
  if (getenv("QT_QPA_PLATFORM") == nullptr) screen.emplace(1920, 1080);
  benchmark::Initialize(&restCount, rest.data());
  MakeProgram(restCount, rest.data());
  SummaryReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::vector<double> saverMs, bareMs;
  struct Memory {
    long peak = -1, now = -1, anon = -1, file = -1;
  } saverMemory, bareMemory;
  auto memoryOf = [](const ChildRun& run, Memory& m) {
    for (const std::string& line : run.lines) {
      if (line.rfind("rss ", 0) == 0) {
        std::sscanf(line.c_str(), "rss %ld %ld %ld %ld", &m.peak, &m.now, &m.anon, &m.file);
      }
    }
  };
  for (int i = 0; i < 7; ++i) {
    const ChildRun bare = RunChild("bare");
    bareMs.push_back(bare.firstFrameMs);
    memoryOf(bare, bareMemory);
    const ChildRun saver = RunChild("saver");
    saverMs.push_back(saver.firstFrameMs);
    memoryOf(saver, saverMemory);
  }

  const char* qpa = getenv("QT_QPA_PLATFORM");
  const double step = reporter.seconds["BM_SlideStep"] * 1e6;
  const double stepCopies = reporter.seconds["BM_SlideStepCopies"] * 1e6;
  const double tick = reporter.seconds["BM_MarqueeTick"] * 1e6;
  const double tickCopies = reporter.seconds["BM_MarqueeTickCopies"] * 1e6;
  const double saverFrame = Median(saverMs), bareFrame = Median(bareMs);
  std::printf("\nsaver_bench on %s, form %g x %g\n", qpa ? qpa : "?", program->form->ScaleWidth(),
              program->form->ScaleHeight());
  std::printf("  slide step     %8.2f us   its two block copies %8.2f us   ratio %5.2f (target <= 3)\n",
              step, stepCopies, step / stepCopies);
  if (qpa != nullptr && std::strncmp(qpa, "xcb", 3) == 0) {
    // On a display each step waits for a refresh; --slide-cpu tells its cost.
    std::printf("  slide step on X: %.2f ms, one refresh of %.2f ms\n", step / 1000,
                std::chrono::duration<double, std::milli>(
                    QtFrameClock::RefreshInterval(QGuiApplication::primaryScreen()))
                    .count());
  }
  std::printf("  marquee tick   %8.2f us   its two block copies %8.2f us   ratio %5.2f\n", tick,
              tickCopies, tick / tickCopies);
  std::printf("  first frame    %8.2f ms   bare window          %8.2f ms   ratio %5.2f (target <= 1.5)\n",
              saverFrame, bareFrame, saverFrame / bareFrame);
  const auto mb = [](long kb) { return kb / 1024.0; };
  std::printf("  resident memory after both effects %6.1f MB (peak %.1f; %.1f anonymous, %.1f "
              "libraries and files)   target under 40 MB\n",
              mb(saverMemory.now), mb(saverMemory.peak), mb(saverMemory.anon), mb(saverMemory.file));
  std::printf("  resident memory of the bare window %6.1f MB (%.1f anonymous, %.1f libraries and "
              "files)\n",
              mb(bareMemory.now), mb(bareMemory.anon), mb(bareMemory.file));
  benchmark::Shutdown();
  return 0;
}
