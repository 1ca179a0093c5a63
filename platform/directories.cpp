/*
 * Finds two directories for Windows-style callers: a per-user settings folder taken from the
 * environment or the password database, and the folder of the module this code was loaded from.
 * Each lookup yields an optional path, which one shared helper turns into the
 * length-or-needed-size convention of the exported calls. Looking a path up creates nothing on
 * disk; making the folders is a separate step that goes through the descriptor walk.
 */
#include "directories.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "file_place.h"
#include "wincompat.h"

namespace wincompat {
namespace {

// Stops at one character so that the root survives: "/a//" becomes "/a", "///" becomes "/".
void DropTrailingSlashes(std::string& path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
}

std::optional<std::string> HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home);
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit to suggest.
  std::vector<char> scratch(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(::getuid(), &entry, scratch.data(), scratch.size(), &found);
    // ERANGE means the entry did not fit; once the buffer has reached 1 MiB it counts as a
    // failure.
    if (error == ERANGE && scratch.size() < (1u << 20)) {
      scratch.resize(scratch.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
      return std::nullopt;
    }
    return std::string(found->pw_dir);
  }
}

// With "/etc", a size of 4 writes nothing and returns 5, the room needed with the NUL; a size of 5
// writes it and returns 4. A result below size therefore means success.
UINT CopyPath(const std::optional<std::string>& path, LPSTR buf, UINT size) {
  // The upper bound keeps length + 1 from wrapping to 0.
  if (!path || path->size() >= UINT_MAX) return 0;
  const UINT length = static_cast<UINT>(path->size());
  if (buf == nullptr || size <= length) return length + 1;
  std::memcpy(buf, path->data(), length);
  buf[length] = '\0';
  return length;
}

std::optional<std::string> SystemDirectory() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&GetSystemDirectoryA), &info) == 0 ||
      info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
    return std::nullopt;
  }
  // The loader keeps the name the library was loaded by, which may be
  // relative to a directory the process has since left.
  std::string file;
  // Given a null buffer, realpath allocates the result with malloc, hence the free.
  if (char* resolved = ::realpath(info.dli_fname, nullptr)) {
    file = resolved;
    std::free(resolved);
  } else {
    file = info.dli_fname;
  }
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // For "/x.so" the cut would leave an empty string, so the root is named outright.
  return slash == 0 ? std::string("/") : file.substr(0, slash);
}

}  // namespace

std::optional<std::string> WindowsDirectory() {
  std::string directory;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored, as the base directory rules say.
  if (config != nullptr && config[0] == '/') {
    directory = config;
  } else {
    std::optional<std::string> home = HomeDirectory();
    if (!home) return std::nullopt;
    directory = std::move(*home);
    DropTrailingSlashes(directory);
    // A home of "/" gives "/.config", not "//.config".
    if (directory != "/") directory += '/';
    directory += ".config";
  }
  DropTrailingSlashes(directory);
  if (directory != "/") directory += '/';
  directory += "vekapi";
  return directory;
}

bool CreateDirectories(const std::string& directory) {
  // The temporary descriptor closes here; only its validity is kept.
  return OpenFolder(directory, true).Valid();
}

}  // namespace wincompat

extern "C" {

UINT WINAPI GetWindowsDirectoryA(LPSTR buf, UINT size) {
  // No exception, such as a failed string allocation, may unwind into a C caller, so it becomes 0,
  // the same answer as no path.
  try {
    return wincompat::CopyPath(wincompat::WindowsDirectory(), buf, size);
  } catch (...) {
    return 0;
  }
}

UINT WINAPI GetSystemDirectoryA(LPSTR buf, UINT size) {
  try {
    return wincompat::CopyPath(wincompat::SystemDirectory(), buf, size);
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
