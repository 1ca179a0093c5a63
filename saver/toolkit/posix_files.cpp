// The profile's files on POSIX: whether the user may write them, the user's
// settings folder, and the scratch copy that replaces a profile in one step.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "toolkit/system.h"

namespace toolkit::system {

namespace {

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The file a profile's path names, as the library finds it: the path when
// anything has that name, else the first name in byte order in the same
// folder that differs from it only in ASCII letter case; the path when none
// does (a new file keeps the caller's spelling).
std::string AsSpelt(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return path;
  const std::string folder = FolderOf(path);
  const std::string name = NameOf(path);
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return path;
  std::string found;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view candidate = entry->d_name;
    if (SameIgnoringAsciiCase(candidate, name) && (found.empty() || candidate < found)) {
      found = candidate;
    }
  }
  ::closedir(listing);
  return found.empty() ? path : JoinPath(folder, found);
}

// The file a write through the path changes: the profile as spelt, and a
// link's target, so that the link survives the replacement (as the
// library's own writes do). False for a dangling link.
bool WrittenPath(const std::string& path, std::string& target) {
  target = AsSpelt(path);
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
  char* resolved = ::realpath(target.c_str(), nullptr);
  if (resolved == nullptr) return false;
  target = resolved;
  std::free(resolved);
  return true;
}

// Reads a whole regular file. missing is set when there is no file.
bool ReadRegularFile(const std::string& path, std::string& bytes, bool& missing,
                     struct stat& info) {
  missing = false;
  // O_NONBLOCK: a FIFO at the path is refused, never waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    missing = errno == ENOENT;
    return missing;
  }
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  bytes.clear();
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

bool WriteAll(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

std::uint32_t RandomNumber() {
  std::uint32_t number;
  if (::getrandom(&number, sizeof number, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof number)) {
    return number;
  }
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_nsec) ^ (static_cast<std::uint32_t>(::getpid()) << 16);
}

// Creates a new file stem + 8 hex digits, exclusively; -1 with errno set
// when the folder takes none. Not of the library's temporary form (stem,
// digits, ".tmp"), so that its clean-up never takes a scratch copy.
int CreateUnique(const std::string& stem, mode_t mode, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(RandomNumber()));
    path = stem + digits;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

std::string TemporaryFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); IsAbsolute(runtime)) return runtime;
  if (const char* temp = std::getenv("TMPDIR"); IsAbsolute(temp)) return temp;
  return "/tmp";
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the rename is done; this only hastens its durability
  ::close(fd);
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool ProfileExists(const std::string& path) {
  struct stat info {};
  return ::lstat(AsSpelt(path).c_str(), &info) == 0;
}

bool MayWrite(const std::string& path) {
  const std::string file = AsSpelt(path);
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
  }
  // A dangling link is not ours to make a file for.
  if (errno != ENOENT || ::lstat(file.c_str(), &info) == 0) return false;
  return ::faccessat(AT_FDCWD, FolderOf(file).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string UserConfigDirectory() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); IsAbsolute(config)) return config;
  std::string home;
  if (const char* variable = std::getenv("HOME"); IsAbsolute(variable)) {
    home = variable;
  } else if (const passwd* account = ::getpwuid(::getuid()); account != nullptr &&
                                                                IsAbsolute(account->pw_dir)) {
    home = account->pw_dir;
  }
  return home.empty() ? std::string() : JoinPath(home, ".config");
}

bool MakeDirectories(const std::string& path) {
  // Each folder from the top; one that exists, or that the user may not
  // make, is passed over: what counts is the folder at the end.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    (void)::mkdir(path.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeScratchCopy(const std::string& path, ScratchFile& scratch) {
  std::string target;
  if (!WrittenPath(path, target)) return false;
  std::string bytes;
  bool missing = false;
  struct stat info {};
  if (!ReadRegularFile(target, bytes, missing, info)) return false;

  // A new profile is made as any new file (0666 less the umask); a copy keeps
  // the file's bits, set once its owner is.
  scratch = {};
  int fd = CreateUnique(FolderOf(target) + "/." + NameOf(target) + ".save-",
                        missing ? 0666 : 0600, scratch.path);
  scratch.beside = fd >= 0;
  if (fd < 0) {
    fd = CreateUnique(TemporaryFolder() + "/tezsaver-" + NameOf(target) + ".save-", 0600,
                      scratch.path);
  }
  if (fd < 0) return false;
  bool ok = true;
  if (!missing) {
    if (scratch.beside && (info.st_uid != ::geteuid() || info.st_gid != ::getegid())) {
      (void)::fchown(fd, info.st_uid, info.st_gid);
    }
    // In a shared temporary folder the copy stays the user's alone.
    ok = ::fchmod(fd, info.st_mode & (scratch.beside ? 07777 : 0700)) == 0;
  }
  ok = ok && WriteAll(fd, bytes, 0);
  ok = ::close(fd) == 0 && ok;
  if (!ok) RemoveScratch(scratch);
  return ok;
}

bool ReplaceWithScratch(const ScratchFile& scratch, const std::string& path) {
  std::string target;
  if (!WrittenPath(path, target)) {
    RemoveScratch(scratch);
    return false;
  }
  if (scratch.beside) {
    const bool ok = ::rename(scratch.path.c_str(), target.c_str()) == 0;
    if (ok) {
      SyncFolder(FolderOf(target));
    } else {
      RemoveScratch(scratch);
    }
    return ok;
  }

  // The file's folder takes no new file: the file takes the copy's bytes in
  // place, its room reserved before the first byte changes.
  std::string bytes;
  bool missing = false;
  struct stat info {};
  const bool read = ReadRegularFile(scratch.path, bytes, missing, info) && !missing;
  RemoveScratch(scratch);
  if (!read) return false;
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  const auto size = static_cast<off_t>(bytes.size());
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            (size <= info.st_size || ::posix_fallocate(fd, 0, size) == 0);
  ok = ok && WriteAll(fd, bytes, 0) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok;
}

void RemoveScratch(const ScratchFile& scratch) {
  if (!scratch.path.empty()) ::unlink(scratch.path.c_str());
}

}  // namespace toolkit::system
