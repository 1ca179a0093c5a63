// The program's file and command line on POSIX.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/system.h"
#include "toolkit/toolkit.h"

namespace toolkit::system {

std::string ProgramPath() {
  // A larger buffer while the link fills the one given; the kernel itself
  // gives no path over a page, and a program that cannot know its folder
  // cannot find its libraries or its profile: it says so and ends, rather
  // than take "." for its folder and "" for its name.
  for (std::size_t size = 4096; size <= (std::size_t{1} << 20); size *= 4) {
    std::string path(size, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) break;
    if (static_cast<std::size_t>(n) < size) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
  }
  const int error = errno;
  std::fprintf(stderr,
               "tezsaver: no se puede saber en qu\u00e9 carpeta est\u00e1 el programa "
               "(/proc/self/exe: %s); p\u00f3ngalo en una carpeta de ruta m\u00e1s corta\n",
               std::strerror(error));
  std::fflush(stderr);
  std::exit(kExitFault);
}

std::string ProgramDirectory() {
  const std::string path = ProgramPath();
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ProgramName() {
  const std::string path = ProgramPath();
  std::string name = path.substr(path.rfind('/') + 1);
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

const char* HostWindowVariable() { return "XSCREENSAVER_WINDOW"; }

void EndBySignal(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  std::_Exit(128 + signalNumber);
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // A file in the root directory: "/" and the name, never "//", which POSIX
  // leaves to each system.
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::u16string PathText(const std::string& path) { return FromUtf8(path); }

std::u16string CommandLineText(int argc, char** argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  return FromUtf8(joined);
}

}  // namespace toolkit::system
