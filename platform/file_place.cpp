#include "file_place.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "profile_text.h"

namespace wincompat {
namespace {

// The kernel's own bound on the links of one walk.
constexpr int kMostLinks = 40;

// Where a name of the walk comes from: the path as given, the match of its
// last name in another letter case, or a link's target.
enum class Origin { kGiven, kMatched, kLinked };

struct Step {
  std::string name;
  Origin origin;
};

// Puts the names of path on the stack of names to walk, so that its first
// name is the next one taken (the stack's back).
void PushNames(std::vector<Step>& pending, std::string_view path, Origin origin) {
  std::size_t end = path.size();
  while (end > 0) {
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    if (end > begin) pending.push_back({std::string(path.substr(begin, end - begin)), origin});
    if (begin == 0) break;
    end = begin - 1;
  }
}

// A path of the folder the walk is in, links replaced by what they lead to,
// so that the kernel takes it to the same folder without following any.
class FolderText {
 public:
  void Restart(bool absolute) {
    absolute_ = absolute;
    names_.clear();
  }
  void Enter(const std::string& name) { names_.push_back(name); }
  void Leave() {
    if (!names_.empty() && names_.back() != "..") {
      names_.pop_back();
    } else if (!absolute_) {
      names_.push_back("..");
    }
  }
  std::string Text() const {
    std::string text = absolute_ ? "/" : "";
    for (const std::string& name : names_) {
      if (!text.empty() && text.back() != '/') text += '/';
      text += name;
    }
    return text.empty() ? "." : text;
  }

 private:
  bool absolute_ = false;
  std::vector<std::string> names_;
};

bool ReadLink(int linkFd, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(linkFd, "", buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    if (buffer.size() >= (1u << 16)) {
      errno = ENAMETOOLONG;
      return false;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The name in the folder that differs from name only in ASCII letter case,
// the first in byte order, leaving out the names the rule does not trust;
// empty when there is none.
std::string OtherCase(int folderFd, const struct stat& folder, const std::string& name) {
  Descriptor readable = ReadableFolder(folderFd);
  if (!readable.Valid()) return {};
  DIR* listing = ::fdopendir(readable.Get());
  if (listing == nullptr) return {};
  const int listed = readable.Release();
  std::string best;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view candidate = entry->d_name;
    if (candidate == name || !SameName(candidate, name)) continue;
    if (!best.empty() && candidate >= best) continue;
    if (IsSharedFolder(folder)) {
      struct stat info {};
      if (::fstatat(listed, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          !IsTrustedOwner(folder, info.st_uid)) {
        continue;
      }
    }
    best = candidate;
  }
  ::closedir(listing);
  return best;
}

// The walk of both FindPlace and OpenFolder: with folderWanted the whole
// path is a folder, else its last name is returned unopened.
Place Walk(const std::string& path, bool folderWanted, bool make, NameMatch match) {
  Place place;
  auto fail = [&place](int error) {
    place.status = PlaceStatus::kFailed;
    place.error = error;
    place.folder.Reset();
    return std::move(place);
  };
  if (path.empty()) return fail(ENOENT);
  if (!folderWanted && path.back() == '/') return fail(EISDIR);

  FolderText text;
  auto start = [&](bool absolute) {
    text.Restart(absolute);
    place.folder.Reset(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return place.folder.Valid() && ::fstat(place.folder.Get(), &place.folderInfo) == 0;
  };
  if (!start(path.front() == '/')) return fail(errno);

  std::vector<Step> pending;
  PushNames(pending, path, Origin::kGiven);
  int links = 0;
  int madeFolders = 0;
  // Once the last name proved a link, a target that is not there makes it a
  // dangling link rather than a missing file.
  bool lastWasLink = false;
  while (!pending.empty()) {
    const Step step = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    const bool wantsFile = last && !folderWanted;
    if (step.name == "." || step.name == "..") {
      if (wantsFile) return fail(EISDIR);
      if (step.name == ".") continue;
      Descriptor up(::openat(place.folder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      struct stat info {};
      if (!up.Valid() || ::fstat(up.Get(), &info) != 0) return fail(errno);
      place.folder = std::move(up);
      place.folderInfo = info;
      text.Leave();
      continue;
    }

    // A folder on the way is opened as one, so that an automount point there
    // is mounted as a path walk would mount it (a bare O_PATH open leaves it
    // unmounted); what is no folder, a link included, is then opened as is.
    constexpr int kNode = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    Descriptor node;
    if (!wantsFile) {
      node.Reset(::openat(place.folder.Get(), step.name.c_str(), kNode | O_DIRECTORY));
      if (!node.Valid() && (errno == ENOTDIR || errno == ELOOP)) {
        node.Reset(::openat(place.folder.Get(), step.name.c_str(), kNode));
      }
    } else {
      node.Reset(::openat(place.folder.Get(), step.name.c_str(), kNode));
    }
    if (!node.Valid()) {
      const int error = errno;
      if (error != ENOENT) return fail(error);
      if (lastWasLink) {
        place.status = PlaceStatus::kDangling;
        place.folder.Reset();
        return place;
      }
      if (wantsFile) {
        if (step.origin == Origin::kGiven && match == NameMatch::kAnyCase) {
          std::string other = OtherCase(place.folder.Get(), place.folderInfo, step.name);
          if (!other.empty()) {
            pending.push_back({std::move(other), Origin::kMatched});
            continue;
          }
        }
        place.status = PlaceStatus::kMissing;
        place.name = step.name;
        place.folderPath = text.Text();
        return place;
      }
      // A folder made here is walked into as any other (the bound keeps a
      // folder that another process removes at once from holding the walk).
      if (make && ++madeFolders < 1000 &&
          (::mkdirat(place.folder.Get(), step.name.c_str(), 0700) == 0 || errno == EEXIST)) {
        pending.push_back(step);
        continue;
      }
      return fail(make ? errno : ENOENT);
    }

    struct stat info {};
    if (::fstat(node.Get(), &info) != 0) return fail(errno);
    if (S_ISLNK(info.st_mode)) {
      if (!IsTrustedOwner(place.folderInfo, info.st_uid)) {
        place.status = PlaceStatus::kRefused;
        place.name = step.name;
        place.folderPath = text.Text();
        place.info = info;
        place.folder.Reset();
        return place;
      }
      std::string target;
      if (++links > kMostLinks) return fail(ELOOP);
      if (!ReadLink(node.Get(), target)) return fail(errno);
      if (target.empty()) return fail(ENOENT);
      lastWasLink = lastWasLink || last;
      PushNames(pending, target, Origin::kLinked);
      if (target.front() == '/' && !start(true)) return fail(errno);
      // A target of nothing but slashes is the root itself.
      if (pending.empty() && !folderWanted) return fail(EISDIR);
      continue;
    }
    if (wantsFile) {
      place.status = PlaceStatus::kFound;
      place.name = step.name;
      place.info = info;
      place.folderPath = text.Text();
      return place;
    }
    if (!S_ISDIR(info.st_mode)) return fail(ENOTDIR);
    place.folder = std::move(node);
    place.folderInfo = info;
    text.Enter(step.name);
  }
  if (!folderWanted) return fail(EISDIR);
  place.status = PlaceStatus::kFound;
  place.info = place.folderInfo;
  place.folderPath = text.Text();
  return place;
}

}  // namespace

bool IsSharedFolder(const struct stat& folder) {
  return S_ISDIR(folder.st_mode) && (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

bool IsTrustedOwner(const struct stat& folder, uid_t owner) {
  return !IsSharedFolder(folder) || owner == ::geteuid() || owner == folder.st_uid;
}

std::string Place::Path() const {
  if (!folderPath.empty() && folderPath.back() == '/') return folderPath + name;
  return folderPath + "/" + name;
}

Place FindPlace(const std::string& path, NameMatch match) { return Walk(path, false, false, match); }

Descriptor OpenFolder(const std::string& path, bool make, std::string* folderPath) {
  Place place = Walk(path, true, make, NameMatch::kExact);
  if (place.status == PlaceStatus::kRefused) {
    errno = EACCES;
  } else if (place.status == PlaceStatus::kDangling) {
    errno = ENOENT;
  } else if (place.status != PlaceStatus::kFound) {
    errno = place.error;
  }
  if (place.status != PlaceStatus::kFound) return {};
  if (folderPath != nullptr) *folderPath = place.folderPath;
  return std::move(place.folder);
}

Descriptor ReadableFolder(int folderFd) {
  return Descriptor(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void SyncFolder(int folderFd) {
  const Descriptor folder = ReadableFolder(folderFd);
  // The rename is done; this only hastens its durability, so a folder that
  // cannot be flushed changes nothing of the outcome.
  if (folder.Valid()) ::fsync(folder.Get());
}

}  // namespace wincompat
