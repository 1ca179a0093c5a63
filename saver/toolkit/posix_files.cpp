// The profile's files on POSIX: whether the user may write them, the user's
// settings folder, and the scratch copy that replaces a profile in one step.
// The file rules themselves (names as the library finds them, what is a
// profile, writing in place) are the platform layer's, shared with the
// library's own writes.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "profile_file.h"
#include "toolkit/system.h"

namespace toolkit::system {

namespace {

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The two stems of a profile's scratch copies: beside it, and in the user's
// own folder.
std::string Stem(std::string_view head, const std::string& target) {
  std::string stem(head);
  stem.append(NameOf(target)).append(".save-");
  return stem;
}
std::string BesideStem(const std::string& target) {
  return JoinPath(FolderOf(target), Stem(".", target));
}
std::string OwnStem(const std::string& target) { return Stem("tezsaver-", target); }

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the rename is done; this only hastens its durability
  ::close(fd);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Opens the scratch copy for its last reading: a regular file of this user's
// with one name only, never a link; its bytes then come through this
// descriptor, so what is checked is what is copied.
bool ReadCheckedScratch(const ScratchFile& scratch, std::string& bytes, struct stat& info) {
  Descriptor file(::open(scratch.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1) return false;
  if (info.st_uid != ::geteuid() && info.st_uid != scratch.owner) return false;
  return wincompat::ReadWholeProfile(file.Get(), bytes) == wincompat::ReadStatus::kRead;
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
  return ::lstat(wincompat::MatchFileName(path).c_str(), &info) == 0;
}

bool IsUnusableProfile(const std::string& path) {
  return wincompat::CheckProfile(wincompat::MatchFileName(path)) == wincompat::ReadStatus::kUnusable;
}

bool MayWrite(const std::string& path) {
  const std::string file = wincompat::MatchFileName(path);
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
  scratch = {};
  std::string target;
  if (!wincompat::WrittenPath(path, target)) return false;
  auto turn = std::make_shared<wincompat::WriterLock>(target);
  if (!turn->Held()) return false;
  std::string bytes;
  struct stat info {};
  bool missing = false;
  {
    Descriptor file(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0) {
      if (errno != ENOENT) return false;
      missing = true;
    } else if (::fstat(file.Get(), &info) != 0 ||
               wincompat::ReadWholeProfile(file.Get(), bytes) != wincompat::ReadStatus::kRead) {
      return false;
    }
  }

  // Beside the profile: a new profile is made as any new file (0666 less the
  // umask), a copy keeps the file's bits, set once its owner is.
  const std::string besideStem = BesideStem(target);
  wincompat::RemoveStaleScratch(FolderOf(target), NameOf(besideStem));
  int fd = wincompat::CreateExclusive(wincompat::ScratchStem(besideStem), "", missing ? 0666 : 0600,
                                      scratch.path);
  scratch.beside = fd >= 0;
  if (fd < 0) {
    // A folder that refuses new files: the copy goes to the user's own
    // folder, which no one else may write, and the profile, which must
    // exist, takes its bytes in place.
    if (missing || (errno != EACCES && errno != EPERM && errno != EROFS)) return false;
    std::string problem;
    const std::string own = wincompat::UsersOwnFolder(problem);
    if (own.empty()) return false;
    wincompat::RemoveStaleScratch(own, OwnStem(target));
    fd = wincompat::CreateExclusive(wincompat::ScratchStem(JoinPath(own, OwnStem(target))), "", 0600,
                                    scratch.path);
    if (fd < 0) return false;
    scratch.original = bytes;
    scratch.device = info.st_dev;
    scratch.inode = info.st_ino;
  }
  scratch.turn = turn;
  scratch.owner = scratch.beside && !missing ? info.st_uid : ::geteuid();
  Descriptor file(fd);
  bool ok = true;
  if (!missing && scratch.beside) {
    if (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) {
      (void)::fchown(fd, info.st_uid, info.st_gid);
    }
    ok = ::fchmod(fd, info.st_mode & 07777) == 0;
  }
  // Read back through the same descriptor: the copy holds the profile's
  // bytes, whatever the disk did with the write.
  std::string copied;
  ok = ok && wincompat::WriteAllAt(fd, bytes, 0) && ::fsync(fd) == 0 &&
       wincompat::ReadWholeProfile(fd, copied) == wincompat::ReadStatus::kRead && copied == bytes;
  ok = file.Close() && ok;
  if (!ok) RemoveScratch(scratch);
  return ok;
}

bool ReplaceWithScratch(const ScratchFile& scratch, const std::string& path) {
  std::string target;
  std::string bytes;
  struct stat copy {};
  if (!wincompat::WrittenPath(path, target) || !ReadCheckedScratch(scratch, bytes, copy)) {
    RemoveScratch(scratch);
    return false;
  }
  if (scratch.beside) {
    struct stat named {};
    const bool ok = ::lstat(scratch.path.c_str(), &named) == 0 && named.st_dev == copy.st_dev &&
                    named.st_ino == copy.st_ino &&
                    ::rename(scratch.path.c_str(), target.c_str()) == 0;
    if (ok) {
      SyncFolder(FolderOf(target));
    } else {
      RemoveScratch(scratch);
    }
    return ok;
  }

  // The profile's folder takes no new file: the profile takes the copy's
  // bytes in place, if it is still the file that was copied, as it was.
  RemoveScratch(scratch);
  Descriptor file(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat info {};
  std::string now;
  if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || info.st_dev != scratch.device ||
      info.st_ino != scratch.inode ||
      wincompat::ReadWholeProfile(file.Get(), now) != wincompat::ReadStatus::kRead ||
      now != scratch.original) {
    return false;
  }
  bool ok = wincompat::WriteInPlace(file.Get(), scratch.original, bytes);
  ok = file.Close() && ok;
  return ok;
}

void RemoveScratch(const ScratchFile& scratch) {
  if (!scratch.path.empty()) ::unlink(scratch.path.c_str());
}

}  // namespace toolkit::system
