// One copy at a time on POSIX: a flock on a file named after the key, in a
// folder only the user can write. The kernel drops the lock when the process
// ends, however it ends, so a crash leaves no stale lock.
//
// The folder is $XDG_RUNTIME_DIR when it is the user's own and no one else
// may write it, else tezsaver-<uid> in $TMPDIR (or /tmp), made with mode 0700.
// A shared temporary folder lets anyone make that name first: a link, a file
// or a folder of another user's there is never used, and without a folder
// there is no lock, which the caller must not take for "no other copy".
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "profile_file.h"
#include "toolkit/system.h"

namespace toolkit::system {

namespace {

// FNV-1a: a short, stable file name for a key of any length.
std::uint64_t KeyHash(const std::string& key) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : key) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The check of a folder of the user's own, the same as for scratch copies.
using wincompat::PrivateFolderProblem;

// The per-user folder in the temporary folder, made if missing.
std::string FallbackFolder() {
  const char* temp = std::getenv("TMPDIR");
  std::string base = temp != nullptr && *temp == '/' ? temp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return JoinPath(base, "tezsaver-" + std::to_string(geteuid()));
}

}  // namespace

InstanceLock AcquireSingleInstance(const std::string& key) {
  InstanceLock lock;
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') {
    const std::string problem = PrivateFolderProblem(runtime);
    if (problem.empty()) {
      folder = runtime;
    } else {
      lock.message = "XDG_RUNTIME_DIR no sirve para el bloqueo de una sola copia (" + problem + ")";
    }
  }
  if (folder.empty()) {
    folder = FallbackFolder();
    // Made for the user alone; an existing one must be so already.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      lock.result = InstanceLock::kUnavailable;
      lock.message = "no se puede crear la carpeta del bloqueo " + Quoted(folder) + ": " +
                     std::strerror(errno);
      return lock;
    }
    if (const std::string problem = PrivateFolderProblem(folder); !problem.empty()) {
      lock.result = InstanceLock::kUnavailable;
      lock.message = "no hay bloqueo de una sola copia: " + problem +
                     "; bórrelo o defina XDG_RUNTIME_DIR como una carpeta propia";
      return lock;
    }
    if (!lock.message.empty()) lock.message += "; se usa " + Quoted(folder);
  }

  char name[64];
  std::snprintf(name, sizeof name, "tezsaver-%016llx-%u.lock",
                static_cast<unsigned long long>(KeyHash(key)), static_cast<unsigned>(geteuid()));
  const std::string lockPath = JoinPath(folder, name);
  // O_NOFOLLOW: whatever lies at the name, only a file of our own is used.
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    lock.result = InstanceLock::kUnavailable;
    lock.message = "no se puede abrir el bloqueo " + Quoted(lockPath) + ": " + std::strerror(errno);
    return lock;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) {
      lock.result = InstanceLock::kRunning;
    } else {
      lock.result = InstanceLock::kUnavailable;
      lock.message =
          "no se puede tomar el bloqueo " + Quoted(lockPath) + ": " + std::strerror(error);
    }
    return lock;
  }
  // The descriptor stays open: the lock lasts as long as the process.
  lock.result = InstanceLock::kAcquired;
  return lock;
}

}  // namespace toolkit::system
