// Where a path leads, found one folder at a time on descriptors, with
// symbolic links followed in user space by the rule the kernel applies when
// fs.protected_symlinks is set: in a folder that anyone may write and that
// has the sticky bit (/tmp, /var/tmp, a shared drop folder), a link is
// followed only when the caller owns it or the folder's owner does. Another
// user could otherwise plant a link there that sends a write wherever the
// caller may write. The rule holds whatever the kernel's setting, and every
// check is made on the descriptor that the next step goes through, never on
// a path looked at first and opened later.
#ifndef WINCOMPAT_FILE_PLACE_H
#define WINCOMPAT_FILE_PLACE_H

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace wincompat {

// A file descriptor, closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Gives the descriptor up to the caller, who closes it.
  int Release() { return std::exchange(fd_, -1); }
  // Closes now, reporting whether the last buffered write reached the file.
  bool Close() {
    const int fd = std::exchange(fd_, -1);
    return fd >= 0 && ::close(fd) == 0;
  }

 private:
  int fd_ = -1;
};

// Whether a folder is one that anyone may write and that has the sticky bit:
// there, only the owner of a name (or of the folder) may remove or replace
// it, and the rule above decides which links are followed.
bool IsSharedFolder(const struct stat& folder);
// Whether a name of that owner in the folder is to be trusted: always in a
// folder that is not shared, else only when the caller or the folder's
// owner owns it.
bool IsTrustedOwner(const struct stat& folder, uid_t owner);

enum class PlaceStatus {
  kFound,     // the name holds something that is not a link
  kMissing,   // the folder holds nothing of the name
  kRefused,   // the way goes through a link that the rule does not follow
  kDangling,  // the last name is a link whose target does not exist
  kFailed,    // anything else (a folder missing or closed to the caller, a
              // loop of links, a folder where a file should be): see error
};

// How the last name of the path is matched when nothing has it exactly.
enum class NameMatch {
  kExact,
  // As Windows finds files: the one name in the folder that differs only in
  // ASCII letter case, the first in byte order when there are several, and
  // never one that the rule does not trust (another user's name in a shared
  // folder). Only the name as given is matched so; a link's target is
  // taken exactly, as the kernel takes it.
  kAnyCase,
};

// What a path leads to: the folder that holds its last name, held open, and
// that name in it, every link on the way resolved.
struct Place {
  PlaceStatus status = PlaceStatus::kFailed;
  int error = 0;              // kFailed: the errno that stopped the walk
  Descriptor folder;          // kFound, kMissing: an O_PATH descriptor of the folder
  struct stat folderInfo {};  // that folder's
  std::string folderPath;     // a path of that folder with no link in it
  std::string name;           // the last name, as the folder holds it
  struct stat info {};        // kFound: what the name holds (not followed)

  bool Exists() const { return status == PlaceStatus::kFound; }
  bool Shared() const { return IsSharedFolder(folderInfo); }
  // Whether the name is the caller's to change: kFound, and trusted by the
  // rule (another user's file in a shared folder is read, never written).
  bool Trusted() const { return Exists() && IsTrustedOwner(folderInfo, info.st_uid); }
  std::string Path() const;
};

// Walks the path a name at a time from "/" or the current folder. A path
// that ends in '/' names no file: kFailed.
Place FindPlace(const std::string& path, NameMatch match);

// The folder at path, walked the same way, as an O_PATH descriptor; with
// make, each missing folder on the way is made (mode 0700) as it is met.
// Invalid, with errno set, when there is none (a link the rule refuses gives
// EACCES). folderPath, when given, receives a path of it with no link in it.
Descriptor OpenFolder(const std::string& path, bool make, std::string* folderPath = nullptr);

// A descriptor of the folder itself for what an O_PATH one cannot do
// (listing it, flushing it); invalid when the caller may not read it.
Descriptor ReadableFolder(int folderFd);

// Hastens the durability of a rename in the folder (it is already done).
void SyncFolder(int folderFd);

}  // namespace wincompat

#endif
