// The saver's effects on the backends that ship "/S": the X11 backend on an
// X display (an Xvfb, or a real one) and the Wayland backend on a
// compositor (a headless sway, say). Each figure beside its reference,
// measured in the same run on the same display:
//   - one step of a puzzle slide (two block copies and two yields, one of
//     which waits for the display) beside the same two block copies alone,
//     and beside one frame of the display: a yield that presents one pixel;
//   - one marquee tick beside its two block copies alone;
//   - the time from starting the saver to its first drawn frame beside that
//     of a bare form of the same backend;
//   - the saver's resident memory after it has drawn both effects, back in
//     its event loop between ticks, beside the bare form's.
//
//   saver_bench [--backend=x11|wayland] [benchmark flags]
//   saver_bench [--backend=x11|wayland] --cpu=SECONDS [--server-pid=PID]
//       the saver as "/S" runs it, with one effect at a time (the marquee,
//       the puzzle) and with ticks that draw nothing, at the default
//       settings, each for SECONDS: its CPU use, and the server's (the X
//       server or the compositor, PID), as % of one core; its wakeups a
//       second (voluntary context switches); and the slides' time a step
//       beside the display's frame
//   saver_bench --end-time=PROGRAM
//       PROGRAM /S on X, ended by SIGTERM once it has drawn a while, five
//       times: how long it takes to end, beside the same for a program that
//       ends at once, /bin/sleep (the end-to-end tests only check that it
//       ends)
//
// The backend is the one named, else Wayland where WAYLAND_DISPLAY names a
// compositor, else X11.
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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display/credits.h"
#include "display/marquee.h"
#include "display/puzzle.h"
#include "display/saver_window.h"
#include "settings.h"
#include "toolkit/toolkit.h"
#include "toolkit/x11/x11_platform.h"
#if TEZ_HAVE_WAYLAND
#include "toolkit/wayland/wayland_platform.h"
#endif

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string backendName;

// The backend of this run, or the end of the process with the reason.
std::unique_ptr<toolkit::Platform> MakePlatform(int& argc, char** argv) {
  std::string reason;
  std::unique_ptr<toolkit::Platform> platform;
  if (backendName == "x11") {
    platform = CreateX11Platform(argc, argv, &reason);
#if TEZ_HAVE_WAYLAND
  } else if (backendName == "wayland") {
    platform = CreateWaylandPlatform(argc, argv, reason);
#endif
  } else {
    reason = "no backend " + backendName + " in this build (x11, wayland)";
  }
  if (!platform) {
    std::fprintf(stderr, "saver_bench: %s\n", reason.c_str());
    std::_Exit(2);
  }
  return platform;
}

// The effects' surfaces and states, made once for the in-process benchmarks.
struct Program {
  std::unique_ptr<toolkit::Platform> platform;
  toolkit::FormEvents events;
  std::unique_ptr<toolkit::Form> form;
  std::unique_ptr<toolkit::PictureBox> picBmp[2];
  std::unique_ptr<toolkit::PictureBox> picSig;
  std::unique_ptr<toolkit::PictureBox> picTmp;
  PuzzleStateRecord puzzle;
  MarqueeStateRecord marquee;
};
Program* program = nullptr;

void MakeProgram(int& argc, char** argv) {
  program = new Program;
  program->platform = MakePlatform(argc, argv);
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
    program->picBmp[i]->SetAutoSize(true);
    program->picBmp[i]->SetAutoSize(false);
  }
  program->picSig = program->platform->CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  program->picTmp = program->platform->CreatePictureBox({toolkit::Picture::kNone, toolkit::kWhite});
  program->platform->ProcessPendingEvents();
}

// The puzzle set up with its hole in column 3, row 1, so a slide right and
// one back leave it where it was.
void SetUpPuzzle() {
  PuzzleStateRecord& puzzle = program->puzzle;
  puzzle = {};
  std::int16_t cycles = 2;
  PuzzleTick(puzzle, *program->form, *program->picSig, *program->picTmp, cycles);
  const double column = (3 + 0.5) / puzzle.Columns;
  const double row = (1 + 0.5) / puzzle.Rows;
  int draw = 0;
  toolkit::SetRandomSource([&draw, column, row] { return draw++ == 0 ? column : row; });
  PuzzleTick(puzzle, *program->form, *program->picSig, *program->picTmp, cycles);
  toolkit::SetRandomSource(nullptr);
}

void BM_SlideStep(benchmark::State& state) {
  SetUpPuzzle();
  PuzzleStateRecord& puzzle = program->puzzle;
  const int steps = 2 * puzzle.TileWidth / puzzle.StepX;
  for (auto _ : state) {
    std::int32_t dx = puzzle.StepX;
    SlideTileHorizontal(puzzle, dx);
    dx = -puzzle.StepX;
    SlideTileHorizontal(puzzle, dx);
  }
  state.counters["step"] = benchmark::Counter(
      steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same copies as the two slides of BM_SlideStep, without the yields.
void BM_SlideStepCopies(benchmark::State& state) {
  SetUpPuzzle();
  const PuzzleStateRecord& p = program->puzzle;
  const int w = p.TileWidth, h = p.TileHeight, step = p.StepX;
  const int y = p.HoleRow * h;
  const int steps = 2 * w / step;
  for (auto _ : state) {
    for (int x = (p.HoleColumn + 1) * w; x >= p.HoleColumn * w + step; x -= step) {
      toolkit::BitBlt(p.SaverDC, x - step, y, w, h, p.SaverDC, x, y, toolkit::RasterOp::kSrcCopy);
      toolkit::BitBlt(p.SaverDC, x - step + w, y, step, h, nullptr, 0, 0,
                      toolkit::RasterOp::kBlackness);
    }
    for (int x = p.HoleColumn * w; x <= (p.HoleColumn + 1) * w - step; x += step) {
      toolkit::BitBlt(p.SaverDC, x + step, y, w, h, p.SaverDC, x, y, toolkit::RasterOp::kSrcCopy);
      toolkit::BitBlt(p.SaverDC, x, y, step, h, nullptr, 0, 0, toolkit::RasterOp::kBlackness);
    }
  }
  // What the copies sent the display reaches it before the next benchmark.
  toolkit::YieldFrame();
  state.counters["step"] = benchmark::Counter(
      steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One frame of the display: a pixel changed, and the yield that shows it.
void BM_FrameYield(benchmark::State& state) {
  toolkit::Hdc screen = program->form->Handle();
  std::uint32_t pixel = 0xFF000000u;
  for (auto _ : state) {
    screen->Row(0)[0] = (pixel ^= 0x00FFFFFFu);
    screen->Changed(0, 0, 1, 1);
    toolkit::YieldFrame();
  }
}

// Marquee ticks of the wide picture over the whole width of the screen.
void BM_MarqueeTick(benchmark::State& state) {
  MarqueeStateRecord& marquee = program->marquee;
  marquee = {};
  toolkit::PictureBox& picture = *program->picBmp[1];
  MarqueeTick(marquee, *program->form, picture);
  const int start = marquee.X;
  for (auto _ : state) {
    MarqueeTick(marquee, *program->form, picture);
    if (marquee.X < -marquee.PictureWidth + 1) marquee.X = start;
  }
  state.counters["tick"] = benchmark::Counter(
      1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MarqueeTickCopies(benchmark::State& state) {
  MarqueeStateRecord& s = program->marquee;
  s = {};
  MarqueeTick(s, *program->form, *program->picBmp[1]);
  const int start = s.X;
  for (auto _ : state) {
    --s.X;
    toolkit::BitBlt(s.FormDC, s.X, s.Y, s.PictureWidth, s.PictureHeight, s.PictureDC, 0, 0,
                    toolkit::RasterOp::kSrcCopy);
    toolkit::BitBlt(s.FormDC, s.X + s.PictureWidth - 1, s.Y, 1, s.PictureHeight, nullptr, 0, 0,
                    toolkit::RasterOp::kBlackness);
    if (s.X < -s.PictureWidth + 1) s.X = start;
  }
  toolkit::YieldFrame();
  state.counters["tick"] = benchmark::Counter(
      1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Where a step's time goes beyond its copies and its frame: a yield with
// nothing to show, and a yield that sends one tile's area to the display.
void BM_IdleYield(benchmark::State& state) {
  for (auto _ : state) toolkit::YieldEvents();
}

void BM_YieldPaintingATile(benchmark::State& state) {
  SetUpPuzzle();
  const PuzzleStateRecord& p = program->puzzle;
  for (auto _ : state) {
    p.SaverDC->Changed(p.HoleColumn * p.TileWidth, p.HoleRow * p.TileHeight, p.TileWidth,
                       p.TileHeight);
    toolkit::YieldEvents();
  }
}

BENCHMARK(BM_IdleYield)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_YieldPaintingATile)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_FrameYield)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_SlideStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SlideStepCopies)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_MarqueeTick)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_MarqueeTickCopies)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

// Keeps each benchmark's time per unit (its counter), or per iteration.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Keyed by the function's name, without the run's arguments.
      const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
      seconds[name] = run.GetAdjustedRealTime() / 1e6;  // the unit is microseconds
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

// A bare form of the backend: shown, its first frame drawn.
int ChildBare(int argc, char** argv) {
  auto platform = MakePlatform(argc, argv);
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

frmVekSaver* loopSaver = nullptr;

std::int16_t SecondMarquee(PuzzleStateRecord&, toolkit::Form& form, toolkit::PictureBox&,
                           toolkit::PictureBox&, std::int16_t&) {
  return MarqueeTick(loopSaver->MarqueeState, form, *loopSaver->picBmp[1]);
}

// The puzzle in every mode, each slide timed: "slide across|up-down STEPS MS".
std::int16_t TimedPuzzle(PuzzleStateRecord& puzzle, toolkit::Form& form,
                         toolkit::PictureBox& picSig, toolkit::PictureBox& picTmp,
                         std::int16_t& cycles) {
  const bool slide = puzzle.Started && !puzzle.NeedHole;
  const std::int16_t column = puzzle.HoleColumn;
  const auto start = Clock::now();
  const std::int16_t done = PuzzleTick(puzzle, form, picSig, picTmp, cycles);
  if (slide) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const bool across = puzzle.HoleColumn != column;
    const int steps = across ? puzzle.TileWidth / puzzle.StepX : puzzle.TileHeight / puzzle.StepY;
    Say(std::string("slide ") + (across ? "across " : "up-down ") + std::to_string(steps) + " " +
        std::to_string(ms));
  }
  return done;
}
std::int16_t PuzzleForMarquee(MarqueeStateRecord&, toolkit::Form& form, toolkit::PictureBox&) {
  std::int16_t cycles = 2;
  return TimedPuzzle(loopSaver->PuzzleState, form, *loopSaver->picSig, *loopSaver->picTmp,
                     cycles);
}

// Ticks that draw nothing: what the scheduler's timer and yields cost alone.
std::int16_t NoMarquee(MarqueeStateRecord&, toolkit::Form&, toolkit::PictureBox&) { return 0; }
std::int16_t NoPuzzle(PuzzleStateRecord&, toolkit::Form&, toolkit::PictureBox&,
                      toolkit::PictureBox&, std::int16_t&) {
  return 0;
}

// The display's frame in milliseconds: the mean time of 60 frame yields
// that each show a changed pixel, after 30 more while the window comes up.
double FrameMs(toolkit::Form& form) {
  toolkit::Hdc screen = form.Handle();
  const auto frames = [screen](int n) {
    for (int i = 0; i < n; ++i) {
      screen->Changed(0, 0, 1, 1);
      toolkit::YieldFrame();
    }
  };
  frames(30);
  const auto start = Clock::now();
  frames(60);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 60;
}

enum class Loop { kNone, kMarquee, kEmpty, kPuzzle };

// The saver as the program starts it in "/S" mode, up to its first frame;
// then both effects for a while, and its resident memory. With a loop, it
// runs its own timer and event loop instead, every mode the same: a
// marquee, ticks that draw nothing, or the puzzle with its slides timed.
int ChildSaver(int argc, char** argv, Loop loop) {
  auto platform = MakePlatform(argc, argv);
  toolkit::SetPlatform(platform.get());
  SaverSettings.IniPath = toolkit::FromUtf8("/nonexistent/tezsaver.INI");
  InitCreditTexts();
  LoadSettings();
  toolkit::ShowCursor(false);
  int status = 0;
  if (loop != Loop::kNone) {
    SaverEffects effects{&MarqueeTick, &SecondMarquee};
    if (loop == Loop::kEmpty) effects = {&NoMarquee, &NoPuzzle};
    if (loop == Loop::kPuzzle) effects = {&PuzzleForMarquee, &TimedPuzzle};
    toolkit::RunHandler([&] {
      frmVekSaver saver(*platform, effects);
      loopSaver = &saver;
      saver.Move(0, 0, platform->ScreenWidthTwips(), platform->ScreenHeightTwips());
      saver.Show();
      // The display's frame, measured before the saver's first tick.
      saver.tmrSaver->SetEnabled(false);
      Say("frame-ms " + std::to_string(FrameMs(saver.Window())));
      saver.tmrSaver->SetEnabled(true);
      status = platform->RunEventLoop();
    });
    return status;
  }
  toolkit::RunHandler([&] {
    frmVekSaver saver(*platform);
    saver.Move(0, 0, platform->ScreenWidthTwips(), platform->ScreenHeightTwips());
    saver.Show();
    platform->ProcessPendingEvents();
    platform->ProcessPendingEvents();
    Say("frame");
    // From here the effects are driven by hand, not by the saver's timer:
    // the puzzle up to its second slide, both marquees a while.
    saver.tmrSaver->SetEnabled(false);
    toolkit::Form& form = saver.Window();
    std::int16_t cycles = 2;
    for (int i = 0; i < 4; ++i) {
      PuzzleTick(saver.PuzzleState, form, *saver.picSig, *saver.picTmp, cycles);
    }
    for (int p = 0; p < 2; ++p) {
      saver.MarqueeState = {};
      for (int i = 0; i < 300; ++i) MarqueeTick(saver.MarqueeState, form, *saver.picBmp[p]);
    }
    platform->ProcessPendingEvents();
    // Measured as the saver spends its time: in the event loop between ticks.
    auto idle = platform->CreateTimer([&] { platform->QuitEventLoop(0); });
    idle->SetInterval(20);
    idle->SetEnabled(true);
    platform->RunEventLoop();
    idle->SetEnabled(false);
    SayMemory();
  });
  return status;
}

pid_t Spawn(const std::string& mode, int* readEnd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string flag = "--child=" + mode;
  const std::string backend = "--backend=" + backendName;
  char* childArgv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(flag.c_str()),
                       const_cast<char*>(backend.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self.c_str(), &actions, nullptr, childArgv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  *readEnd = fds[0];
  return pid;
}

struct ChildRun {
  double firstFrameMs = 0;
  std::vector<std::string> lines;
};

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

// Over every thread of the process: the CPU time in nanoseconds as the
// scheduler counts it (finer than the clock ticks of /proc/PID/stat, of
// which a run of 1 % of a core over 10 s holds only ten), and the voluntary
// context switches, each a wakeup from a wait.
struct Usage {
  long long cpuNanos = 0;
  long long wakeups = 0;
};

Usage UsageOf(pid_t pid) {
  Usage usage;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    long long ran = 0;
    if (schedstat >> ran) usage.cpuNanos += ran;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
        usage.wakeups += std::atoll(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
      }
    }
  }
  return usage;
}

struct LoopUse {
  double saver = 0, server = 0;  // % of one core
  double wakeups = 0;            // the saver's, a second
  std::vector<std::string> lines;  // what the child printed
};

LoopUse LoopCpu(const std::string& mode, double seconds, pid_t server) {
  int fd = -1;
  const pid_t saver = Spawn(mode, &fd);
  if (saver < 0) return {};
  std::this_thread::sleep_for(std::chrono::seconds(2));  // past start-up
  const Usage saver0 = UsageOf(saver), server0 = server > 0 ? UsageOf(server) : Usage{};
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const Usage saver1 = UsageOf(saver), server1 = server > 0 ? UsageOf(server) : Usage{};
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  kill(saver, SIGTERM);
  int status = 0;
  waitpid(saver, &status, 0);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  LoopUse use;
  use.saver = 100.0 * static_cast<double>(saver1.cpuNanos - saver0.cpuNanos) / 1e9 / wall;
  use.server = 100.0 * static_cast<double>(server1.cpuNanos - server0.cpuNanos) / 1e9 / wall;
  use.wakeups = static_cast<double>(saver1.wakeups - saver0.wakeups) / wall;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) use.lines.push_back(line);
  return use;
}

// The three loops, one after the other, and the puzzle's slides beside the
// display's frame.
int LoopsCpu(double seconds, pid_t server) {
  struct Row {
    const char* what;
    LoopUse use;
  };
  std::vector<Row> rows;
  for (const char* mode : {"marquee-loop", "puzzle-loop", "empty-loop"}) {
    rows.push_back({mode, LoopCpu(mode, seconds, server)});
  }
  std::printf("\"/S\" on %s at the default settings, %.1f s each; %% of one core, wakeups a "
              "second of the saver:\n",
              backendName.c_str(), seconds);
  double frameMs = 0;
  for (const Row& row : rows) {
    const LoopUse& u = row.use;
    std::printf("  %-13s saver %6.2f   server %6.2f   together %6.2f   wakeups %6.1f\n", row.what,
                u.saver, u.server, u.saver + u.server, u.wakeups);
    for (const std::string& line : u.lines) std::sscanf(line.c_str(), "frame-ms %lf", &frameMs);
  }
  if (server <= 0) std::printf("  (no --server-pid: the server's share is not measured)\n");
  std::map<std::string, std::vector<double>> perStep;  // by kind and steps
  std::map<std::string, std::vector<double>> durations;
  for (const std::string& line : rows[1].use.lines) {
    char kind[16] = {};
    int steps = 0;
    double ms = 0;
    if (std::sscanf(line.c_str(), "slide %15s %d %lf", kind, &steps, &ms) == 3 && steps > 0) {
      const std::string key = std::string(kind) + " of " + std::to_string(steps) + " steps";
      durations[key].push_back(ms);
      perStep[key].push_back(ms / steps);
    }
  }
  std::printf("the display's frame %.2f ms; the puzzle's slides:\n", frameMs);
  for (const auto& [key, values] : durations) {
    std::printf("  %-24s %3zu slides, median %8.1f ms, %6.2f ms a step (%.2f frames)\n",
                key.c_str(), values.size(), Median(values), Median(perStep[key]),
                frameMs > 0 ? Median(perStep[key]) / frameMs : 0.0);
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
  pid_t server = 0;
  std::string endProgram;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--child=", 0) == 0) {
      child = arg.substr(8);
    } else if (arg.rfind("--backend=", 0) == 0) {
      backendName = arg.substr(10);
    } else if (arg.rfind("--cpu=", 0) == 0) {
      cpuSeconds = std::stod(arg.substr(6));
    } else if (arg.rfind("--server-pid=", 0) == 0) {
      server = static_cast<pid_t>(std::stol(arg.substr(13)));
    } else if (arg.rfind("--end-time=", 0) == 0) {
      endProgram = arg.substr(11);
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (backendName.empty()) {
    const char* wayland = getenv("WAYLAND_DISPLAY");
    backendName = wayland != nullptr && *wayland != '\0' ? "wayland" : "x11";
  }
  int restCount = static_cast<int>(rest.size());
  rest.push_back(nullptr);

  if (child == "bare") return ChildBare(restCount, rest.data());
  if (child == "saver") return ChildSaver(restCount, rest.data(), Loop::kNone);
  if (child == "marquee-loop") return ChildSaver(restCount, rest.data(), Loop::kMarquee);
  if (child == "empty-loop") return ChildSaver(restCount, rest.data(), Loop::kEmpty);
  if (child == "puzzle-loop") return ChildSaver(restCount, rest.data(), Loop::kPuzzle);
  if (cpuSeconds > 0) return LoopsCpu(cpuSeconds, server);
  if (!endProgram.empty()) return EndTime(endProgram);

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

  const double step = reporter.seconds["BM_SlideStep"] * 1e6;
  const double stepCopies = reporter.seconds["BM_SlideStepCopies"] * 1e6;
  const double frame = reporter.seconds["BM_FrameYield"] * 1e6;
  const double tick = reporter.seconds["BM_MarqueeTick"] * 1e6;
  const double tickCopies = reporter.seconds["BM_MarqueeTickCopies"] * 1e6;
  const double saverFrame = Median(saverMs), bareFrame = Median(bareMs);
  std::printf("\nsaver_bench on %s, form %g x %g\n", backendName.c_str(),
              program->form->ScaleWidth(), program->form->ScaleHeight());
  std::printf("  slide step     %8.2f us   its two block copies %8.2f us   one frame %8.2f us   "
              "%5.2f frames (one step a frame)\n",
              step, stepCopies, frame, frame > 0 ? step / frame : 0.0);
  std::printf("  marquee tick   %8.2f us   its two block copies %8.2f us   ratio %5.2f\n", tick,
              tickCopies, tick / tickCopies);
  std::printf("  first frame    %8.2f ms   bare form            %8.2f ms   ratio %5.2f (target <= 1.5)\n",
              saverFrame, bareFrame, saverFrame / bareFrame);
  const auto mb = [](long kb) { return kb / 1024.0; };
  std::printf("  resident memory after both effects %6.1f MB (peak %.1f; %.1f anonymous, %.1f "
              "libraries and files)   target under 40 MB\n",
              mb(saverMemory.now), mb(saverMemory.peak), mb(saverMemory.anon), mb(saverMemory.file));
  std::printf("  resident memory of the bare form   %6.1f MB (%.1f anonymous, %.1f libraries and "
              "files)\n",
              mb(bareMemory.now), mb(bareMemory.anon), mb(bareMemory.file));
  benchmark::Shutdown();
  return 0;
}
