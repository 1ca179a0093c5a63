#include "startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dialogs/config_dialog.h"
#include "display/credits.h"
#include "display/saver_window.h"
#include "settings.h"
#include "toolkit/toolkit.h"

#ifndef TEZSAVER_VERSION
#define TEZSAVER_VERSION "0"
#endif

std::u16string CommandLine(const std::vector<std::string>& arguments) {
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += arguments[i];
  }
  return toolkit::FromUtf8(joined);
}

std::u16string UpperCase(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& c : upper) {
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
      c = static_cast<char16_t>(c - 0x20);
    } else if (c == 0xFF) {
      c = 0x178;
    }
  }
  return upper;
}

StartMode ModeOf(std::u16string_view commandLine) {
  if (commandLine == u"--help") return StartMode::kHelp;
  if (commandLine == u"--version") return StartMode::kVersion;
  const std::u16string upper = UpperCase(commandLine);
  if (upper == u"/S") return StartMode::kSaver;
  if (upper == u"/C") return StartMode::kConfig;
  return StartMode::kNothing;
}

std::u16string IniPathFor(std::string_view programPath) {
  const auto slash = programPath.rfind('/');
  std::string directory = slash == std::string_view::npos ? "." : std::string(programPath.substr(0, slash));
  std::string name(slash == std::string_view::npos ? programPath : programPath.substr(slash + 1));
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  // A program in the root directory: "/" and the name, never "//", which
  // POSIX leaves to each system.
  if (directory.empty() || directory.back() != '/') directory += '/';
  return toolkit::FromAnsi(directory + name + ".INI");
}

namespace {

// FNV-1a: a short, stable file name for a path of any length.
std::uint64_t PathHash(const std::string& path) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string LockDirectory() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
    return runtime;
  }
  const char* temp = std::getenv("TMPDIR");
  return temp != nullptr && *temp ? temp : "/tmp";
}

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace

bool AcquireSingleInstance(const std::string& programPath) {
  char canonical[4096];
  const std::string path = realpath(programPath.c_str(), canonical) != nullptr ? canonical
                                                                             : programPath;
  char name[64];
  std::snprintf(name, sizeof name, "/tezsaver-%016llx-%u.lock",
                static_cast<unsigned long long>(PathHash(path)), static_cast<unsigned>(getuid()));
  const std::string lockPath = LockDirectory() + name;
  // O_NOFOLLOW: a link planted in a shared temporary directory is not ours.
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return !held;
  }
  // The descriptor stays open: the kernel drops the lock when the process
  // ends, however it ends.
  return true;
}

int RunProgram(int argc, char** argv) {
  const std::vector<std::string> arguments = Arguments(argc, argv);
  const StartMode mode = ModeOf(CommandLine(arguments));
  if (mode == StartMode::kHelp) {
    std::puts("Uso: tezsaver /S (protector de pantalla) | /C (configuración)");
    return 0;
  }
  if (mode == StartMode::kVersion) {
    std::puts("tezsaver " TEZSAVER_VERSION);
    return 0;
  }

  const std::string program = toolkit::ProgramPath();
  if (!AcquireSingleInstance(program)) return 0;
  SaverSettings.IniPath = IniPathFor(program);

  // Only the modes that show a window need a display; every other command
  // line must work without one. Made before the settings are read, so that
  // a missing library is reported in a box too.
  std::unique_ptr<toolkit::Platform> platform;
  if (mode == StartMode::kSaver || mode == StartMode::kConfig) {
    platform = toolkit::CreateDesktopPlatform(argc, argv);
    toolkit::SetPlatform(platform.get());
  }

  InitCreditTexts();
  LoadSettings();

  int status = 0;
  if (ModeOf(CommandLine(arguments)) == StartMode::kSaver) {
    toolkit::ShowCursor(false);
    frmVekSaver saver(*platform);
    saver.Move(0, 0, platform->ScreenWidthTwips(), platform->ScreenHeightTwips());
    saver.Show();
    status = platform->RunEventLoop();
  } else if (ModeOf(CommandLine(arguments)) == StartMode::kConfig) {
    ShowSaverConfigModal();
    SaveSettings();
  }
  toolkit::SetPlatform(nullptr);
  return status;
}
