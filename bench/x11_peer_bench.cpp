// "/S" on the native X11 backend beside the sliding-puzzle hack of the X
// screen-saver collection, in the same run on the same X server (an Xvfb of
// 1920 x 1080, see x11_peer_bench.sh): for the mixed run, the puzzle alone
// and the marquee alone, the CPU use of the client and of the X server, the
// resident memory, and the time from exec to the first frame on the screen;
// then how soon a key ends the saver. Rounds interleave the runs, so that a
// busy moment of the machine weighs on each alike; medians are shown.
//
//   x11_peer_bench --xserver-pid=PID --hack=PATH [--seconds=S] [--rounds=N]
//                  [--compare=PATH]
// The saver's runs are effect_saver's, beside this program. --compare names
// the x11_peer_bench of another build (an earlier commit's): the three runs
// of the effect_saver beside it join the rounds, marked with a "'", so that a
// change is measured against the hack and against what it changed in the
// same run.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The CPU time of every thread of the process, in nanoseconds, as the
// scheduler counts it (not in the clock ticks of /proc/PID/stat, of which a
// run of 1 % of a core over 10 s holds only ten).
long long CpuNanos(pid_t pid) {
  long long total = 0;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    long long ran = 0;
    if (schedstat >> ran) total += ran;
  }
  return total;
}

// The times the process went to sleep of its own (voluntary context
// switches), every thread: its wakeups.
long long Wakeups(pid_t pid) {
  long long total = 0;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atoll(line.c_str() + 24);
    }
  }
  return total;
}

long RssKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// A sample of the screen: every 54th row, whole.
std::vector<std::uint32_t> Sample(Display* display) {
  std::vector<std::uint32_t> pixels;
  const int width = DisplayWidth(display, DefaultScreen(display));
  const int height = DisplayHeight(display, DefaultScreen(display));
  for (int y = 27; y < height; y += 54) {
    XImage* row = XGetImage(display, DefaultRootWindow(display), 0, y, static_cast<unsigned>(width),
                            1, AllPlanes, ZPixmap);
    if (row == nullptr) continue;
    for (int x = 0; x < width; ++x) pixels.push_back(static_cast<std::uint32_t>(XGetPixel(row, x, 0)));
    XDestroyImage(row);
  }
  return pixels;
}

struct Run {
  double cpuClient = 0, cpuServer = 0;  // % of one core
  double wakeups = 0;                   // of the client, a second
  double rssMb = 0;
  double firstFrameMs = 0;
  double keyMs = -1;
};

// The desktop painted a colour no run draws, so that the first frame is the
// first change of the screen.
void PaintDesktop(Display* display) {
  XSetWindowBackground(display, DefaultRootWindow(display), 0xFF00FF);
  XClearWindow(display, DefaultRootWindow(display));
  XSync(display, False);
}

Run Measure(Display* display, const std::vector<std::string>& args, pid_t server, double seconds,
            bool key) {
  Run run;
  PaintDesktop(display);
  const std::vector<std::uint32_t> before = Sample(display);
  const auto start = Clock::now();
  const pid_t pid = Spawn(args);
  if (pid < 0) return run;
  while (Clock::now() - start < std::chrono::seconds(10) && Sample(display) == before) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run.firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // past start-up
  const long long client0 = CpuNanos(pid), server0 = CpuNanos(server);
  const long long woken0 = Wakeups(pid);
  const auto from = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const long long client1 = CpuNanos(pid), server1 = CpuNanos(server);
  const long long woken1 = Wakeups(pid);
  const double wall = std::chrono::duration<double>(Clock::now() - from).count();
  run.wakeups = static_cast<double>(woken1 - woken0) / wall;
  run.rssMb = static_cast<double>(RssKilobytes(pid)) / 1024.0;
  run.cpuClient = 100.0 * static_cast<double>(client1 - client0) / 1e9 / wall;
  run.cpuServer = 100.0 * static_cast<double>(server1 - server0) / 1e9 / wall;
  int status = 0;
  if (key) {
    const KeyCode a = XKeysymToKeycode(display, XK_a);
    const auto pressed = Clock::now();
    XTestFakeKeyEvent(display, a, True, CurrentTime);
    XTestFakeKeyEvent(display, a, False, CurrentTime);
    XSync(display, False);
    for (int i = 0; i < 2000 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    run.keyMs = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
  }
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string hack = "/usr/libexec/xscreensaver/slidescreen", compare;
  pid_t server = 0;
  double seconds = 10;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--xserver-pid=", 0) == 0) server = static_cast<pid_t>(std::stol(arg.substr(14)));
    if (arg.rfind("--hack=", 0) == 0) hack = arg.substr(7);
    if (arg.rfind("--seconds=", 0) == 0) seconds = std::stod(arg.substr(10));
    if (arg.rfind("--rounds=", 0) == 0) rounds = std::stoi(arg.substr(9));
    if (arg.rfind("--compare=", 0) == 0) compare = arg.substr(10);
  }
  if (server <= 0) {
    std::fprintf(stderr, "usage: x11_peer_bench --xserver-pid=PID [--hack=PATH] [--seconds=S]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_peer_bench: no display\n");
    return 2;
  }
  const auto saverBeside = [](const std::filesystem::path& program) {
    return (program.parent_path() / "effect_saver").string();
  };
  const std::string saver = saverBeside(std::filesystem::read_symlink("/proc/self/exe"));
  std::map<std::string, std::vector<std::string>> runs = {{"hack", {hack, "-root"}}};
  std::vector<std::string> names = {"hack"};
  std::vector<std::pair<std::string, std::string>> builds = {{"", saver}};
  if (!compare.empty()) builds.emplace_back("'", saverBeside(std::filesystem::absolute(compare)));
  for (const auto& [mark, program] : builds) {
    for (const char* effect : {"mixed", "puzzle", "marquee"}) {
      runs[effect + mark] = {program, "--backend=x11", std::string("--effect=") + effect};
      names.push_back(effect + mark);
    }
  }
  std::map<std::string, std::vector<Run>> results;
  for (int round = 0; round < rounds; ++round) {
    for (const std::string& name : names) {
      results[name].push_back(Measure(display, runs.at(name), server, seconds, name == "mixed"));
    }
  }
  const auto median = [&](const std::string& name, double Run::*field) {
    std::vector<double> v;
    for (const Run& r : results[name]) v.push_back(r.*field);
    return Median(v);
  };
  const double hackCpu = median("hack", &Run::cpuClient) + median("hack", &Run::cpuServer);
  const double hackRss = median("hack", &Run::rssMb);
  const double hackFrame = median("hack", &Run::firstFrameMs);
  std::printf("x11_peer_bench: %d rounds of %.0f s on a %d x %d screen; medians\n", rounds, seconds,
              DisplayWidth(display, 0), DisplayHeight(display, 0));
  std::printf("  %-8s %8s %8s %8s %6s %8s %8s %6s %9s %6s\n", "run", "client%", "server%", "cpu%",
              "x hack", "wakeup/s", "rss MB", "x hack", "frame ms", "x hack");
  for (const std::string& name : names) {
    const double client = median(name, &Run::cpuClient);
    const double srv = median(name, &Run::cpuServer);
    const double rss = median(name, &Run::rssMb);
    const double frame = median(name, &Run::firstFrameMs);
    std::printf("  %-8s %8.3f %8.3f %8.3f %6.2f %8.1f %8.1f %6.2f %9.1f %6.2f\n", name.c_str(),
                client, srv, client + srv, (client + srv) / hackCpu, median(name, &Run::wakeups),
                rss, rss / hackRss, frame, frame / hackFrame);
  }
  std::printf("  goals: cpu <= 1.0 x hack, rss <= 1.5 x, first frame <= 2 x\n");
  std::printf("  a key ends the mixed run in %.1f ms (median; goal 20 ms)\n",
              median("mixed", &Run::keyMs));
  XCloseDisplay(display);
  return 0;
}
