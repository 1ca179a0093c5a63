// One copy at a time on POSIX: a flock on a file in the user's runtime
// folder, named after the key. The kernel drops the lock when the process
// ends, however it ends, so a crash leaves no stale lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

std::string LockDirectory() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
    return runtime;
  }
  const char* temp = std::getenv("TMPDIR");
  return temp != nullptr && *temp ? temp : "/tmp";
}

}  // namespace

bool AcquireSingleInstance(const std::string& key) {
  char name[64];
  std::snprintf(name, sizeof name, "/tezsaver-%016llx-%u.lock",
                static_cast<unsigned long long>(KeyHash(key)), static_cast<unsigned>(getuid()));
  const std::string lockPath = LockDirectory() + name;
  // O_NOFOLLOW: a link planted in a shared temporary directory is not ours.
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return !held;
  }
  // The descriptor stays open: the lock lasts as long as the process.
  return true;
}

}  // namespace toolkit::system
