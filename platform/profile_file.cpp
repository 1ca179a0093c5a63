// Profiles are read a piece at a time and stop at their answer, so a huge or
// endless file costs no memory; they are replaced by rename, never rewritten
// in place, wherever the folder allows a new file: a reader, a crash or a
// full disk sees either the old or the new file, never a half-written one.
// The saver's own saves use the same rules (scratch copies, the rewrite in
// place, the writers' lock) from this file.
#include "profile_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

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

// O_NONBLOCK so that a FIFO at the path is refused instead of waited on.
int OpenForReading(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

ReadStatus OpenFailure() {
  return (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::kMissing : ReadStatus::kUnusable;
}

bool IsSmallRegularFile(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
         static_cast<std::uint64_t>(info.st_size) <= kLargestProfile;
}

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

// The library's own write in place: the profile as it was read, then the
// shared rewrite.
bool WriteTargetInPlace(const std::string& target, const struct stat& old, std::string_view before,
                        std::string_view after) {
  FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.Get() < 0) return false;
  struct stat now {};
  // Still the file that was read, and as long.
  if (::fstat(file.Get(), &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino ||
      static_cast<std::size_t>(now.st_size) != before.size()) {
    return false;
  }
  return WriteInPlace(file.Get(), before, after);
}

bool IsDecimal(std::string_view digits) {
  if (digits.empty() || digits.size() > 10) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsHexNumber(std::string_view digits) {
  if (digits.size() != 8) return false;
  for (char c : digits) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool ScratchName(std::string_view name, std::string_view stem, long& pid);

// A lock file's name is the profile's in lower case (one lock for every
// spelling of a name), so its scratch's is matched so too.
bool ScratchLockName(std::string_view name, std::string_view stem, long& pid) {
  const std::string_view lockSuffix = ".lock";
  if (name.size() <= 1 + lockSuffix.size() || name.front() != '.' ||
      name.substr(name.size() - lockSuffix.size()) != lockSuffix) {
    return false;
  }
  const std::string inner = LowerAscii(name.substr(1, name.size() - 1 - lockSuffix.size()));
  const std::string lowerStem = LowerAscii(stem);
  std::string upper = inner;
  // The digits as the scratch has them.
  const std::size_t dash = upper.rfind('-');
  if (dash == std::string::npos) return false;
  for (std::size_t i = dash + 1; i < upper.size(); ++i) {
    if (upper[i] >= 'a' && upper[i] <= 'f') upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
  }
  return inner.substr(0, lowerStem.size()) == lowerStem &&
         ScratchName(lowerStem + upper.substr(lowerStem.size()), lowerStem, pid);
}

// Whether a name is one of a scratch file of stem (or of the library's
// temporary file for it), and then the process that made it.
bool ScratchName(std::string_view name, std::string_view stem, long& pid) {
  const std::string_view temporarySuffix = ".tmp";
  // The library's ".<scratch>.<8 hex>.tmp", or the scratch itself.
  if (name.size() > 14 && name.front() == '.' && name.substr(name.size() - 4) == temporarySuffix &&
      name[name.size() - 13] == '.' && IsHexNumber(name.substr(name.size() - 12, 8)) &&
      name.substr(1, stem.size()) == stem) {
    name = name.substr(1, name.size() - 14);
  }
  if (name.substr(0, stem.size()) != stem) return false;
  name.remove_prefix(stem.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || !IsDecimal(name.substr(0, dash)) ||
      !IsHexNumber(name.substr(dash + 1))) {
    return false;
  }
  pid = std::strtol(std::string(name.substr(0, dash)).c_str(), nullptr, 10);
  return true;
}

}  // namespace

ReadStatus ReadWholeProfile(int fd, std::string& contents) {
  if (!IsSmallRegularFile(fd)) return ReadStatus::kUnusable;
  contents.clear();
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadStatus::kUnusable;
    }
    if (n == 0) break;
    // A file that grows meanwhile past the bound is no profile either.
    if (contents.size() + static_cast<std::size_t>(n) > kLargestProfile) return ReadStatus::kUnusable;
    contents.append(chunk, static_cast<std::size_t>(n));
  }
  if (std::memchr(contents.data(), '\0', contents.size()) != nullptr) return ReadStatus::kUnusable;
  if (HasUtf16Mark(contents)) return ReadStatus::kUnusable;
  return ReadStatus::kRead;
}

bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t written = offset < 0 ? ::write(fd, bytes.data(), bytes.size())
                                       : ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    if (offset >= 0) offset += written;
  }
  return true;
}

ReadStatus ReadWholeProfile(const std::string& path, std::string& contents) {
  FileDescriptor file(OpenForReading(path));
  if (file.Get() < 0) return OpenFailure();
  return ReadWholeProfile(file.Get(), contents);
}

bool WrittenPath(const std::string& path, std::string& target) {
  target = MatchFileName(path);
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
  char* resolved = ::realpath(target.c_str(), nullptr);
  if (resolved == nullptr) return false;
  target = resolved;
  std::free(resolved);
  return true;
}

ReadStatus CheckProfile(const std::string& path) {
  ProfileLines lines(path);
  std::string_view line;
  while (lines.Next(line)) {
  }
  return lines.Status();
}

bool WriteInPlace(int fd, std::string_view before, std::string_view after) {
  std::size_t same = 0;
  const std::size_t shorter = std::min(before.size(), after.size());
  while (same < shorter && before[same] == after[same]) ++same;
  if (after.size() > before.size()) {
    const int reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(before.size()),
                                     static_cast<off_t>(after.size() - before.size()));
    // A file system without fallocate still gets the write; its old bytes
    // come back if the disk fills up meanwhile.
    if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS) return false;
  }
  std::string pass(after.substr(same));
  if (after.size() < before.size()) pass.append(before.size() - after.size(), '\n');
  const off_t from = static_cast<off_t>(same);
  const bool ok = WriteAllAt(fd, pass, from) &&
                  ::ftruncate(fd, static_cast<off_t>(after.size())) == 0 && ::fsync(fd) == 0;
  if (!ok) {
    (void)WriteAllAt(fd, before.substr(same), from);
    (void)::ftruncate(fd, static_cast<off_t>(before.size()));
    (void)::fsync(fd);
  }
  return ok;
}

int CreateExclusive(const std::string& stem, std::string_view suffix, mode_t mode,
                    std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(RandomNumber()));
    path = stem + digits;
    path += suffix;
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

std::string PrivateFolderProblem(const std::string& path) {
  const auto quoted = [&] { return "\"" + path + "\""; };
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return quoted() + ": " + std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return quoted() + " es un enlace, no una carpeta";
  if (!S_ISDIR(info.st_mode)) return quoted() + " no es una carpeta";
  if (info.st_uid != ::geteuid()) return quoted() + " es de otro usuario";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return quoted() + " admite escritura de otros usuarios";
  if (::access(path.c_str(), W_OK | X_OK) != 0) return quoted() + ": " + std::strerror(errno);
  return {};
}

std::string UsersOwnFolder(std::string& problem) {
  problem.clear();
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    problem = PrivateFolderProblem(runtime);
    if (problem.empty()) return runtime;
  }
  const char* temp = std::getenv("TMPDIR");
  std::string folder = temp != nullptr && *temp == '/' ? temp : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  folder += "/tezsaver-" + std::to_string(::geteuid());
  (void)::mkdir(folder.c_str(), 0700);
  std::string own = PrivateFolderProblem(folder);
  if (own.empty()) return folder;
  problem = problem.empty() ? own : problem + "; " + own;
  return {};
}

std::string ScratchStem(const std::string& stem) {
  return stem + std::to_string(::getpid()) + "-";
}

void RemoveStaleScratch(const std::string& folder, const std::string& stem) {
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return;
  DIR* listing = ::fdopendir(folderFd);
  if (listing == nullptr) {
    ::close(folderFd);
    return;
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  while (const dirent* entry = ::readdir(listing)) {
    long pid = 0;
    if (!ScratchName(entry->d_name, stem, pid) && !ScratchLockName(entry->d_name, stem, pid)) continue;
    struct stat info {};
    if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    const bool gone = pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
                      errno == ESRCH;
    const bool old = now.tv_sec - info.st_mtim.tv_sec > kStaleScratchSeconds;
    if (gone || old) (void)::unlinkat(folderFd, entry->d_name, 0);
  }
  ::closedir(listing);
}

namespace {

// What shows a holder at work: any change of the profile at the path.
struct ProfileMark {
  bool exists = false;
  struct stat info {};
  bool operator==(const ProfileMark& other) const {
    if (exists != other.exists) return false;
    if (!exists) return true;
    return info.st_dev == other.info.st_dev && info.st_ino == other.info.st_ino &&
           info.st_size == other.info.st_size && info.st_mtim.tv_sec == other.info.st_mtim.tv_sec &&
           info.st_mtim.tv_nsec == other.info.st_mtim.tv_nsec &&
           info.st_ctim.tv_sec == other.info.st_ctim.tv_sec &&
           info.st_ctim.tv_nsec == other.info.st_ctim.tv_nsec;
  }
};

ProfileMark MarkOf(const std::string& path) {
  ProfileMark mark;
  mark.exists = ::stat(path.c_str(), &mark.info) == 0;
  return mark;
}

double Now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

WriterLock::WriterLock(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string lockPath = folder;
  lockPath.append(".").append(LowerAscii(std::string_view(name).substr(0, 200))).append(".lock");

  ProfileMark seen = MarkOf(target);
  double lastChange = Now();
  long pauseNs = 1'000'000;
  for (;;) {
    struct stat profile {};
    const bool profileExists = ::stat(target.c_str(), &profile) == 0;
    // The lock file takes the profile's write bits, so that whoever may
    // write the profile may take it, and no one may read it; for a profile
    // still to be made, its maker's alone (a lock anyone could open, left
    // by a killed writer, could be held by anyone).
    const mode_t writeBits = profileExists ? profile.st_mode & 0222 : 0200;
    bool made = false;
    int fd = ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                    writeBits == 0 ? 0200 : writeBits);
    if (fd >= 0) {
      made = true;
    } else if (errno == EEXIST) {
      fd = ::open(lockPath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      // Gone meanwhile: its holder is done; try again at once.
      if (fd < 0 && errno == ENOENT) continue;
      // A link, or a lock file the user may not open: not a lock of the
      // profile's writers. One that is another writer's is let go soon.
      if (fd < 0 && errno != EACCES) return;
    } else if (profileExists && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      // A folder that refuses new files: the profile is written in place,
      // and locked itself, with a write lock on its first byte, which only
      // a descriptor open for writing can take. A reader may still hold a
      // read lock there, which keeps the write lock away; writers never take
      // one, so a read lock in the way is a reader's, and the write goes on
      // without the lock rather than wait for it.
      fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      if (fd < 0) return;
      struct flock range {};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      range.l_start = 0;
      range.l_len = 1;
      if (::fcntl(fd, F_OFD_SETLK, &range) == 0) {
        fd_ = fd;
        held_ = true;
        return;
      }
      struct flock holder = range;
      if ((errno == EAGAIN || errno == EACCES) && ::fcntl(fd, F_OFD_GETLK, &holder) == 0 &&
          holder.l_type == F_RDLCK) {
        fd_ = fd;
        held_ = true;
        return;
      }
      ::close(fd);
      fd = -1;
    } else {
      return;
    }
    if (fd >= 0) {
      if (made) {
        // The mode without the umask's say; the profile's owner where the
        // writer may give it (the superuser), so its other writers may open it.
        (void)::fchmod(fd, writeBits == 0 ? 0200 : writeBits);
        if (profileExists && ::geteuid() == 0) (void)::fchown(fd, profile.st_uid, profile.st_gid);
      }
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) == 0 && ::lstat(lockPath.c_str(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
          fd_ = fd;
          held_ = true;
          path_ = lockPath;
          return;
        }
        // The holder removed it before this writer had it: a newer one.
        ::close(fd);
        continue;
      }
      ::close(fd);
    }
    // Taken. Waited for as long as the profile changes.
    const ProfileMark now = MarkOf(target);
    const double at = Now();
    if (!(now == seen)) {
      seen = now;
      lastChange = at;
      pauseNs = 1'000'000;
    } else if (at - lastChange >= kStuckHolderSeconds) {
      return;
    }
    const timespec pause{0, pauseNs};
    ::nanosleep(&pause, nullptr);
    pauseNs = std::min(pauseNs * 2, 50'000'000L);
  }
}

WriterLock::~WriterLock() {
  if (fd_ < 0) return;
  // Removed while still held, so that a writer that opened it meanwhile
  // sees a name that is no longer its file and starts again.
  if (!path_.empty()) (void)::unlink(path_.c_str());
  ::close(fd_);
}

ProfileLines::ProfileLines(const std::string& path) : fd_(OpenForReading(path)) {
  struct stat info {};
  if (fd_ < 0) {
    status_ = OpenFailure();
  } else if (!IsSmallRegularFile(fd_) || ::fstat(fd_, &info) != 0) {
    status_ = ReadStatus::kUnusable;
  } else {
    size_ = static_cast<std::size_t>(info.st_size);
  }
}

ProfileLines::~ProfileLines() {
  if (fd_ >= 0) ::close(fd_);
}

// Reads the next piece behind the unread bytes; false at the end of the file
// or on an error (then Status() says so).
bool ProfileLines::Fill() {
  // Pieces of 64 KB, or what the file has left when that is less (one byte
  // more, so that the read that meets the end is normally the next).
  constexpr std::size_t kLargestPiece = 65536;
  const std::size_t left = size_ > total_ ? size_ - total_ : 0;
  const std::size_t piece = std::clamp<std::size_t>(left + 1, 512, kLargestPiece);
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() < end_ + piece) buffer_.resize(end_ + piece);
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) status_ = ReadStatus::kUnusable;
    if (n <= 0) {
      atEnd_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(n);
    total_ += static_cast<std::size_t>(n);
    if (total_ > kLargestProfile) {
      status_ = ReadStatus::kUnusable;
      atEnd_ = true;
      return false;
    }
    return true;
  }
}

bool ProfileLines::Next(std::string_view& line) {
  if (status_ != ReadStatus::kRead) return false;
  if (!started_) {
    started_ = true;
    while (!atEnd_ && end_ < kUtf8Mark.size()) Fill();
    const std::string_view head(buffer_.data(), end_);
    if (HasUtf16Mark(head)) status_ = ReadStatus::kUnusable;
    if (head.substr(0, kUtf8Mark.size()) == kUtf8Mark) begin_ = kUtf8Mark.size();
  }
  std::size_t scanned = begin_;
  for (;;) {
    if (status_ != ReadStatus::kRead) return false;
    const char* bytes = buffer_.data();
    std::size_t i = scanned;
    while (i < end_ && bytes[i] != '\n' && bytes[i] != '\r') ++i;
    // A CR at the end of what is read may be the first half of a CRLF.
    const bool complete = i < end_ && (bytes[i] == '\n' || i + 1 < end_ || atEnd_);
    if (complete || (atEnd_ && i > begin_)) {
      line = std::string_view(bytes + begin_, i - begin_);
      std::size_t next = i;
      if (i < end_) next += (bytes[i] == '\r' && i + 1 < end_ && bytes[i + 1] == '\n') ? 2 : 1;
      begin_ = next;
      if (std::memchr(line.data(), '\0', line.size()) != nullptr) {
        status_ = ReadStatus::kUnusable;
        return false;
      }
      return true;
    }
    if (atEnd_) return false;
    const std::size_t offset = i - begin_;
    Fill();
    scanned = begin_ + offset;
  }
}

std::string MatchFileName(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 || errno != ENOENT) return path;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string_view name =
      slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return path;
  std::string best;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view candidate = entry->d_name;
    if (SameName(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  ::closedir(listing);
  if (best.empty()) return path;
  return slash == std::string::npos ? best : path.substr(0, slash + 1) + best;
}

bool WriteProfileValue(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value) {
  std::string target;
  if (!WrittenPath(path, target)) return false;

  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);

  const WriterLock lock(target);
  if (!lock.Held()) return false;
  // A file to be made may have been made meanwhile, under another spelling,
  // by a writer this one waited for.
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) != 0) {
    const std::string matched = MatchFileName(target);
    if (matched != target && !WrittenPath(matched, target)) return false;
  }
  const std::size_t nameAt = target.rfind('/');
  const std::string base = nameAt == std::string::npos ? target : target.substr(nameAt + 1);
  // Short enough for NAME_MAX whatever the profile's own name.
  std::string stemName(1, '.');
  stemName.append(base, 0, 200).push_back('.');
  const std::string stem = directory + stemName;
  if (const int folderFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      folderFd >= 0) {
    RemoveLeftovers(folderFd, stemName);
    ::close(folderFd);
  }

  std::string contents;
  const ReadStatus status = ReadWholeProfile(target, contents);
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
  const int fd = CreateExclusive(stem, ".tmp", exists ? 0600 : 0666, temporary);
  if (fd < 0) {
    // A folder that refuses new files: the profile itself may still be ours.
    if (exists && (errno == EACCES || errno == EPERM)) {
      return WriteTargetInPlace(target, old, contents, edited);
    }
    return false;
  }
  FileDescriptor file(fd);

  bool ok = true;
  if (exists) {
    // Owner first: changing it may clear the set-id bits that chmod restores.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      (void)::fchown(fd, old.st_uid, old.st_gid);
    }
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  }
  ok = ok && WriteAllAt(fd, edited, -1) && ::fsync(fd) == 0;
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
