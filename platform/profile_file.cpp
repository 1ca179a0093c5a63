// Profiles are read whole with one read call and replaced by rename, never
// rewritten in place: a reader, a crash or a full disk sees either the old or
// the new file, never a half-written one.
#include "profile_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "profile_text.h"
#include "random_number.h"

namespace wincompat {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  // Closes now, reporting whether the last buffered write reached the file.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The path that the rename must replace: a profile reached through a link is
// the link's target, so that the link survives the write.
bool ReplacedPath(const std::string& path, std::string& target) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    target = path;
    return true;
  }
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return false;  // a dangling link: creating its target is not ours to do
  target = resolved;
  std::free(resolved);
  return true;
}

// Writers take turns per folder: each reads, edits and replaces its profile
// while it holds this lock, so two programs that write different keys of one
// profile at the same time both keep their change, and a temporary file that
// a writer finds under the lock can only be left over from one that was
// killed. The kernel drops the lock of a writer that dies.
class FolderLock {
 public:
  explicit FolderLock(const std::string& directory)
      : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;  // a folder we may not list: written unlocked, as before
    // A writer holds the lock for one write only; one that never lets go
    // (stopped in a debugger) makes this write fail rather than hang.
    constexpr int kAttempts = 5000;
    const timespec pause{0, 2'000'000};
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      ::nanosleep(&pause, nullptr);
    }
    timedOut_ = true;
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool TimedOut() const { return timedOut_; }
  bool Held() const { return held_; }
  int Fd() const { return fd_; }

 private:
  int fd_;
  bool held_ = false;
  bool timedOut_ = false;
};

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Removes what killed writers left: names of the form stem + 8 hex digits +
// ".tmp", the form WriteProfileValue gives its temporary files.
void RemoveLeftovers(int directoryFd, const std::string& stemName) {
  const int listFd = ::dup(directoryFd);
  if (listFd < 0) return;
  DIR* listing = ::fdopendir(listFd);
  if (listing == nullptr) {
    ::close(listFd);
    return;
  }
  constexpr std::size_t kDigits = 8;
  const std::string_view suffix = ".tmp";
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.size() != stemName.size() + kDigits + suffix.size()) continue;
    if (name.substr(0, stemName.size()) != stemName) continue;
    if (name.substr(name.size() - suffix.size()) != suffix) continue;
    const std::string_view digits = name.substr(stemName.size(), kDigits);
    bool hex = true;
    for (char c : digits) hex = hex && IsHexDigit(c);
    if (hex) (void)::unlinkat(directoryFd, entry->d_name, 0);
  }
  ::closedir(listing);
}

void SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the rename is already done; this only hastens its durability
  ::close(fd);
}

}  // namespace

ReadStatus ReadProfileFile(const std::string& path, std::string& contents) {
  // O_NONBLOCK so that a FIFO at the path is refused instead of waited on.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.Get() < 0) {
    return (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::kMissing : ReadStatus::kUnusable;
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return ReadStatus::kUnusable;

  // One byte more than the size, so that the read reaching end of file is
  // normally the second and last call; a file that grows meanwhile is still
  // read whole.
  contents.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == contents.size()) contents.resize(contents.size() * 2);
    const ssize_t n = ::read(file.Get(), contents.data() + got, contents.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadStatus::kUnusable;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  contents.resize(got);
  if (std::memchr(contents.data(), '\0', contents.size()) != nullptr) return ReadStatus::kUnusable;
  return ReadStatus::kRead;
}

bool WriteProfileValue(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value) {
  std::string target;
  if (!ReplacedPath(path, target)) return false;

  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // Short enough for NAME_MAX whatever the profile's own name.
  std::string stemName(1, '.');
  stemName.append(base, 0, 200).push_back('.');
  const std::string stem = directory + stemName;

  const FolderLock lock(directory);
  if (lock.TimedOut()) return false;
  if (lock.Held()) RemoveLeftovers(lock.Fd(), stemName);

  std::string contents;
  const ReadStatus status = ReadProfileFile(target, contents);
  if (status == ReadStatus::kUnusable) return false;
  const bool exists = status == ReadStatus::kRead;
  struct stat old {};
  if (exists) {
    if (::stat(target.c_str(), &old) != 0) return false;
    // No write bit at all marks a read-only profile even for the superuser,
    // whom access() would let through.
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
  }

  const std::string edited = EditProfile(contents, section, key, value);

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(RandomNumber()));
    temporary = stem + digits + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                exists ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  FileDescriptor file(fd);

  bool ok = true;
  if (exists) {
    // Owner first: changing it may clear the set-id bits that chmod restores.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      (void)::fchown(fd, old.st_uid, old.st_gid);
    }
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  }
  ok = ok && WriteAll(fd, edited) && ::fsync(fd) == 0;
  ok = file.Close() && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncDirectory(directory);
  return true;
}

}  // namespace wincompat
