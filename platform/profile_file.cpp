// Profiles are read a piece at a time and stop at their answer, so a huge or
// endless file costs no memory; they are replaced by rename, never rewritten
// in place, wherever the folder allows a new file: a reader, a crash or a
// full disk sees either the old or the new file, never a half-written one.
// The saver's own saves use the same rules (the writer's turn, the checks of
// a copy, the rewrite in place, the clean-up of scratch files) from this file.
#include "profile_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

ReadStatus OpenFailure(int error) {
  return (error == ENOENT || error == ENOTDIR) ? ReadStatus::kMissing : ReadStatus::kUnusable;
}

bool IsSmallRegularFile(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
         static_cast<std::uint64_t>(info.st_size) <= kLargestProfile;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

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

// Takes "pid-" and 8 hex digits off the front of rest (pid 0 for the
// earlier form of the 8 digits alone).
bool TakeScratchNumber(std::string_view& rest, long& pid) {
  pid = 0;
  const std::size_t dash = rest.find('-');
  if (dash != std::string_view::npos && IsDecimal(rest.substr(0, dash)) &&
      IsHexNumber(rest.substr(dash + 1, 8))) {
    pid = std::strtol(std::string(rest.substr(0, dash)).c_str(), nullptr, 10);
    rest.remove_prefix(dash + 1 + 8);
    return true;
  }
  if (!IsHexNumber(rest.substr(0, 8))) return false;
  rest.remove_prefix(8);
  return true;
}

bool IsScratchName(std::string_view name, std::string_view stem, std::string_view suffix, long& pid) {
  if (name.substr(0, stem.size()) != stem) return false;
  name.remove_prefix(stem.size());
  return TakeScratchNumber(name, pid) && name == suffix;
}

// A scratch name of stem, or the library's temporary file of one; pid is the
// process that made it, 0 when the name does not tell.
bool IsLeftoverName(std::string_view name, std::string_view stem, std::string_view suffix,
                    long& pid) {
  if (IsScratchName(name, stem, suffix, pid)) return true;
  const std::string_view temporarySuffix = ".tmp";
  if (name.size() <= 1 + temporarySuffix.size() || name.front() != '.' ||
      name.substr(name.size() - temporarySuffix.size()) != temporarySuffix) {
    return false;
  }
  const std::string_view inner = name.substr(1, name.size() - 1 - temporarySuffix.size());
  const std::size_t dot = inner.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view tail = inner.substr(dot + 1);
  long writer = 0;
  if (!TakeScratchNumber(tail, writer) || !tail.empty()) return false;
  if (!IsScratchName(inner.substr(0, dot), stem, suffix, pid)) return false;
  if (writer != 0) pid = writer;
  return true;
}

// The stem of the library's temporary files of a profile: "." + its name +
// ".", short enough for NAME_MAX whatever the profile's own name.
std::string TemporaryStem(const std::string& name) {
  std::string stem(1, '.');
  stem.append(name, 0, 200).push_back('.');
  return stem;
}

// What shows a holder at work: any change of the file at the name.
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

ProfileMark MarkOf(int folderFd, const std::string& name) {
  ProfileMark mark;
  mark.exists = ::fstatat(folderFd, name.c_str(), &mark.info, AT_SYMLINK_NOFOLLOW) == 0;
  return mark;
}

double Now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The wait for a holder of the turn, for as long as it is seen at work.
class HolderWatch {
 public:
  // Pauses a little; false instead once the profile has not changed for
  // kStuckHolderSeconds.
  bool Pause(int folderFd, const std::string& name) {
    const ProfileMark now = MarkOf(folderFd, name);
    const double at = Now();
    if (!started_ || !(now == seen_)) {
      started_ = true;
      seen_ = now;
      lastChange_ = at;
      pauseNs_ = 1'000'000;
    } else if (at - lastChange_ >= kStuckHolderSeconds) {
      return false;
    }
    const timespec pause{0, pauseNs_};
    ::nanosleep(&pause, nullptr);
    pauseNs_ = std::min(pauseNs_ * 2, 50'000'000L);
    return true;
  }

 private:
  bool started_ = false;
  ProfileMark seen_;
  double lastChange_ = 0;
  long pauseNs_ = 1'000'000;
};

enum class Turn { kTaken, kGoOn, kGivenUp, kFailed };

// The write lock on the profile's first byte, waited for while its holder
// works. kGoOn: no lock to take, and the write goes on without one (a
// reader's read lock in the way, a file system without locks).
Turn TakeTurn(int file, int folderFd, const std::string& name, HolderWatch& watch) {
  for (;;) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    if (::fcntl(file, F_OFD_SETLK, &range) == 0) return Turn::kTaken;
    if (errno == EINTR) continue;
    if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return Turn::kGoOn;
    if (errno != EAGAIN && errno != EACCES) return Turn::kFailed;
    struct flock holder = range;
    if (::fcntl(file, F_OFD_GETLK, &holder) == 0) {
      // Writers never take read locks: one in the way is a reader's.
      if (holder.l_type == F_RDLCK) return Turn::kGoOn;
      // Let go meanwhile: at once again.
      if (holder.l_type == F_UNLCK) continue;
    }
    if (!watch.Pause(folderFd, name)) return Turn::kGivenUp;
  }
}

// Whether a profile made for this write is to give way to one of another
// spelling that another writer made meanwhile and whose name comes first in
// byte order, so that writers of one profile under several spellings meet
// in one file, the one that a later walk of either spelling finds.
bool AnotherSpellingFirst(int folderFd, const struct stat& folder, const std::string& name) {
  Descriptor readable = ReadableFolder(folderFd);
  if (!readable.Valid()) return false;
  DIR* listing = ::fdopendir(readable.Get());
  if (listing == nullptr) return false;
  const int listed = readable.Release();
  bool first = false;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view candidate = entry->d_name;
    if (candidate >= name || !SameName(candidate, name)) continue;
    struct stat info {};
    if (::fstatat(listed, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        IsTrustedOwner(folder, info.st_uid)) {
      first = true;
      break;
    }
  }
  ::closedir(listing);
  return first;
}

}  // namespace

ReadStatus ReadWholeProfile(int fd, std::string& contents) {
  if (!IsSmallRegularFile(fd)) return ReadStatus::kUnusable;
  contents.clear();
  char chunk[65536];
  for (;;) {
    const ssize_t n =
        ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(contents.size()));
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
    // The old bytes go back where the pass wrote (they fit the room they
    // had), and only once they are back is the file cut to its old length:
    // cut after a restore that failed too, it would lose the new bytes'
    // tail as well as the old ones.
    if (WriteAllAt(fd, before.substr(same), from) &&
        ::ftruncate(fd, static_cast<off_t>(before.size())) == 0) {
      ::fsync(fd);
    }
  }
  return ok;
}

int CreateExclusive(int folderFd, const std::string& stem, std::string_view suffix, mode_t mode,
                    std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(RandomNumber()));
    name = stem + digits;
    name += suffix;
    const int fd = ::openat(folderFd, name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool CopyOwnerAndMode(int fd, const struct stat& of) {
  bool ownerKept = of.st_uid == ::geteuid();
  bool groupKept = of.st_gid == ::getegid();
  // Owner first: giving a file away clears the set-id bits that the mode
  // then puts back.
  if (!ownerKept || !groupKept) {
    if (::fchown(fd, of.st_uid, of.st_gid) == 0) {
      ownerKept = groupKept = true;
    } else if (!groupKept && ::fchown(fd, static_cast<uid_t>(-1), of.st_gid) == 0) {
      groupKept = true;
    }
  }
  mode_t mode = of.st_mode & 07777;
  if (!ownerKept) mode &= ~static_cast<mode_t>(S_ISUID);
  if (!groupKept) mode &= ~static_cast<mode_t>(S_ISGID);
  return ::fchmod(fd, mode) == 0;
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
  // One that is there already is checked as a new one is.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    const std::string made = "\"" + folder + "\": " + std::strerror(errno);
    problem = problem.empty() ? made : problem + "; " + made;
    return {};
  }
  std::string own = PrivateFolderProblem(folder);
  if (own.empty()) return folder;
  problem = problem.empty() ? own : problem + "; " + own;
  return {};
}

std::string ScratchStem(const std::string& stem) {
  return stem + std::to_string(::getpid()) + "-";
}

void RemoveStaleScratch(int folderFd, std::string_view stem, std::string_view suffix) {
  Descriptor readable = ReadableFolder(folderFd);
  if (!readable.Valid()) return;
  DIR* listing = ::fdopendir(readable.Get());
  if (listing == nullptr) return;
  const int listed = readable.Release();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  while (const dirent* entry = ::readdir(listing)) {
    long pid = 0;
    if (!IsLeftoverName(entry->d_name, stem, suffix, pid)) continue;
    struct stat info {};
    if (::fstatat(listed, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    const bool gone = pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
                      errno == ESRCH;
    const bool old = now.tv_sec - info.st_mtim.tv_sec > kStaleScratchSeconds;
    // One that cannot be removed stays for a later save to try.
    if (gone || old) ::unlinkat(listed, entry->d_name, 0);
  }
  ::closedir(listing);
}

ForeignProfile ForeignProfileOf(const std::string& path) {
  const Place place = FindPlace(path, NameMatch::kAnyCase);
  if (place.status == PlaceStatus::kRefused) return ForeignProfile::kLink;
  if (place.Exists() && !place.Trusted()) return ForeignProfile::kFile;
  return ForeignProfile::kNone;
}

bool MayWriteProfile(const std::string& path) {
  const Place place = FindPlace(path, NameMatch::kAnyCase);
  if (place.status == PlaceStatus::kMissing) {
    return ::faccessat(place.folder.Get(), ".", W_OK | X_OK, AT_EACCESS) == 0;
  }
  return place.Trusted() && S_ISREG(place.info.st_mode) &&
         (place.info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
         ::faccessat(place.folder.Get(), place.name.c_str(), W_OK, AT_EACCESS) == 0;
}

WriterLock::WriterLock(const std::string& path) {
  // A name that changes kind under the writer (a link or another file put
  // in its place between the walk and the open) is walked again a few
  // times; a holder's replacement of the file is not counted: that is
  // another writer's progress.
  constexpr int kMostChanges = 8;
  int changes = 0;
  HolderWatch watch;
  for (;;) {
    file_.Reset();
    created_ = false;
    place_ = FindPlace(path, NameMatch::kAnyCase);
    const int folder = place_.folder.Get();
    if (place_.status == PlaceStatus::kMissing) {
      // Made empty, then locked; an empty profile reads as none.
      file_.Reset(::openat(folder, place_.name.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
      if (!file_.Valid()) {
        if (errno == EEXIST && ++changes < kMostChanges) continue;
        return;
      }
      created_ = true;
    } else if (place_.status == PlaceStatus::kFound) {
      // Another user's file in a shared folder is not the caller's to
      // replace (the sticky bit says so) nor to wait for; anything but a
      // regular file is no profile; and no write bit at all marks a
      // read-only profile even for the superuser, whom the open would let
      // through.
      if (!place_.Trusted() || !S_ISREG(place_.info.st_mode) ||
          (place_.info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return;
      }
      file_.Reset(::openat(folder, place_.name.c_str(),
                           O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
      if (!file_.Valid()) {
        if ((errno == ELOOP || errno == ENOENT) && ++changes < kMostChanges) continue;
        return;
      }
    } else {
      return;
    }
    if (::fstat(file_.Get(), &info_) != 0 || !S_ISREG(info_.st_mode)) return;
    if (!created_ && (info_.st_dev != place_.info.st_dev || info_.st_ino != place_.info.st_ino)) {
      if (++changes < kMostChanges) continue;
      return;
    }

    const Turn turn = TakeTurn(file_.Get(), folder, place_.name, watch);
    if (turn == Turn::kGivenUp || turn == Turn::kFailed) {
      created_ = false;  // another writer holds it: not this one's to remove
      return;
    }
    // The holder may have put a newer file at the name meanwhile: that one
    // is the profile now.
    struct stat named {};
    if (::fstatat(folder, place_.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != info_.st_dev || named.st_ino != info_.st_ino) {
      created_ = false;
      continue;
    }
    if (created_ && AnotherSpellingFirst(folder, place_.folderInfo, place_.name)) {
      ::unlinkat(folder, place_.name.c_str(), 0);
      created_ = false;
      continue;
    }
    if (::fstat(file_.Get(), &info_) != 0) return;
    held_ = true;
    return;
  }
}

WriterLock::~WriterLock() {
  if (!held_ || !created_) return;
  struct stat named {};
  struct stat made {};
  if (::fstatat(place_.folder.Get(), place_.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      ::fstat(file_.Get(), &made) == 0 && named.st_dev == made.st_dev &&
      named.st_ino == made.st_ino && made.st_size == 0) {
    ::unlinkat(place_.folder.Get(), place_.name.c_str(), 0);
  }
}

bool ReplaceProfile(const WriterLock& turn, std::string_view before, std::string_view after) {
  const int folder = turn.Folder();
  std::string temporary;
  Descriptor file(CreateExclusive(folder, ScratchStem(TemporaryStem(turn.Name())), ".tmp", 0600,
                                  temporary));
  if (!file.Valid()) {
    // A folder that refuses new files: the profile itself may still be ours.
    if (!turn.Created() && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      struct stat now {};
      return ::fstat(turn.File(), &now) == 0 && static_cast<std::size_t>(now.st_size) == before.size() &&
             WriteInPlace(turn.File(), before, after);
    }
    return false;
  }
  bool ok = CopyOwnerAndMode(file.Get(), turn.Info()) && WriteAllAt(file.Get(), after, 0) &&
            ::fsync(file.Get()) == 0;
  ok = file.Close() && ok;
  ok = ok && ::renameat(folder, temporary.c_str(), folder, turn.Name().c_str()) == 0;
  if (!ok) {
    ::unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  SyncFolder(folder);
  return true;
}

bool ReadCheckedCopy(int folderFd, const std::string& name, uid_t owner, std::string& bytes,
                     struct stat& info) {
  const Descriptor file(
      ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1) return false;
  if (info.st_uid != ::geteuid() && info.st_uid != owner) return false;
  return ReadWholeProfile(file.Get(), bytes) == ReadStatus::kRead;
}

bool ReplaceWithCopy(const WriterLock& turn, const std::string& name, const struct stat& info) {
  const int folder = turn.Folder();
  struct stat named {};
  if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != info.st_dev || named.st_ino != info.st_ino ||
      ::renameat(folder, name.c_str(), folder, turn.Name().c_str()) != 0) {
    return false;
  }
  SyncFolder(folder);
  return true;
}

bool RewriteLocked(const WriterLock& turn, std::string_view expected, std::string_view bytes) {
  std::string now;
  return ReadWholeProfile(turn.File(), now) == ReadStatus::kRead && now == expected &&
         WriteInPlace(turn.File(), expected, bytes);
}

ProfileLines::ProfileLines(const std::string& path) {
  const Place place = FindPlace(path, NameMatch::kAnyCase);
  switch (place.status) {
    case PlaceStatus::kFound:
      break;
    case PlaceStatus::kMissing:
    case PlaceStatus::kDangling:
      status_ = ReadStatus::kMissing;
      return;
    case PlaceStatus::kRefused:
      status_ = ReadStatus::kUnusable;
      return;
    case PlaceStatus::kFailed:
      status_ = OpenFailure(place.error);
      return;
  }
  if (!S_ISREG(place.info.st_mode) ||
      static_cast<std::uint64_t>(place.info.st_size) > kLargestProfile) {
    status_ = ReadStatus::kUnusable;
    return;
  }
  // O_NONBLOCK, should a FIFO take the name meanwhile: refused, not waited on.
  fd_ = ::openat(place.folder.Get(), place.name.c_str(),
                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat info {};
  if (fd_ < 0) {
    status_ = OpenFailure(errno) == ReadStatus::kMissing ? ReadStatus::kMissing : ReadStatus::kUnusable;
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

bool WriteProfileValue(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value) {
  const WriterLock turn(path);
  if (!turn.Held()) return false;
  RemoveStaleScratch(turn.Folder(), TemporaryStem(turn.Name()), ".tmp");
  std::string contents;
  if (ReadWholeProfile(turn.File(), contents) != ReadStatus::kRead) return false;
  return ReplaceProfile(turn, contents, EditProfile(contents, section, key, value));
}

}  // namespace wincompat
