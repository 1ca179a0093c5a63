// The profile's files on POSIX: the user's settings folder and the saver's
// scratch copy, which replaces a profile in one step. The file rules (how a
// path is walked and its links followed, what is a profile, who may write
// it, the writer's turn, the checks of a copy, the rewrite in place, the
// clean-up of scratch files) are the platform layer's, shared with the
// library's own writes; what is here is only the saver's: where its copy
// goes and what it is called.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "file_place.h"
#include "profile_file.h"
#include "toolkit/system.h"

namespace toolkit::system {

namespace {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The stems of a profile's scratch copies: beside it, and in the user's own
// folder.
std::string BesideStem(const std::string& name) { return "." + name + ".save-"; }
std::string OwnStem(const std::string& name) { return "tezsaver-" + name + ".save-"; }

const wincompat::WriterLock& TurnOf(const ScratchFile& scratch) {
  return *static_cast<const wincompat::WriterLock*>(scratch.turn.get());
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool ProfileExists(const std::string& path) {
  const wincompat::PlaceStatus status =
      wincompat::FindPlace(path, wincompat::NameMatch::kAnyCase).status;
  return status == wincompat::PlaceStatus::kFound || status == wincompat::PlaceStatus::kRefused ||
         status == wincompat::PlaceStatus::kDangling;
}

bool IsUnusableProfile(const std::string& path) {
  return wincompat::CheckProfile(path) == wincompat::ReadStatus::kUnusable;
}

ForeignProfile ForeignProfileOf(const std::string& path) {
  switch (wincompat::ForeignProfileOf(path)) {
    case wincompat::ForeignProfile::kLink:
      return ForeignProfile::kLink;
    case wincompat::ForeignProfile::kFile:
      return ForeignProfile::kFile;
    case wincompat::ForeignProfile::kNone:
      break;
  }
  return ForeignProfile::kNone;
}

bool MayWrite(const std::string& path) { return wincompat::MayWriteProfile(path); }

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

bool MakeDirectories(const std::string& path) { return wincompat::OpenFolder(path, true).Valid(); }

bool MakeScratchCopy(const std::string& path, ScratchFile& scratch) {
  scratch = {};
  auto turn = std::make_shared<wincompat::WriterLock>(path);
  if (!turn->Held()) return false;
  std::string bytes;
  if (wincompat::ReadWholeProfile(turn->File(), bytes) != wincompat::ReadStatus::kRead) return false;

  // Beside the profile, with its owner and bits.
  const int folder = turn->Folder();
  const std::string besideStem = BesideStem(turn->Name());
  wincompat::RemoveStaleScratch(folder, besideStem, "");
  std::string name;
  wincompat::Descriptor file(
      wincompat::CreateExclusive(folder, wincompat::ScratchStem(besideStem), "", 0600, name));
  scratch.beside = file.Valid();
  if (scratch.beside) {
    scratch.name = name;
    scratch.path = JoinPath(turn->FolderPath(), name);
  } else {
    // A folder that refuses new files: the copy goes to the user's own
    // folder, which no one else may write, and the profile, which must
    // exist, takes its bytes in place.
    if (turn->Created() || (errno != EACCES && errno != EPERM && errno != EROFS)) return false;
    std::string problem;
    const std::string own = wincompat::UsersOwnFolder(problem);
    if (own.empty()) return false;
    const wincompat::Descriptor ownFolder = wincompat::OpenFolder(own, false);
    if (!ownFolder.Valid()) return false;
    const std::string ownStem = OwnStem(turn->Name());
    wincompat::RemoveStaleScratch(ownFolder.Get(), ownStem, "");
    file.Reset(wincompat::CreateExclusive(ownFolder.Get(), wincompat::ScratchStem(ownStem), "", 0600,
                                          name));
    if (!file.Valid()) return false;
    scratch.path = JoinPath(own, name);
    scratch.original = bytes;
  }
  scratch.turn = turn;
  scratch.owner = scratch.beside ? turn->Info().st_uid : ::geteuid();
  bool ok = !scratch.beside || wincompat::CopyOwnerAndMode(file.Get(), turn->Info());
  // Read back through the same descriptor: the copy holds the profile's
  // bytes, whatever the disk did with the write.
  std::string copied;
  ok = ok && wincompat::WriteAllAt(file.Get(), bytes, 0) && ::fsync(file.Get()) == 0 &&
       wincompat::ReadWholeProfile(file.Get(), copied) == wincompat::ReadStatus::kRead &&
       copied == bytes;
  ok = file.Close() && ok;
  if (!ok) RemoveScratch(scratch);
  return ok;
}

bool ReplaceWithScratch(const ScratchFile& scratch, const std::string&) {
  if (!scratch.turn) return false;
  const wincompat::WriterLock& turn = TurnOf(scratch);
  std::string bytes;
  struct stat copy {};
  if (scratch.beside) {
    const bool ok =
        wincompat::ReadCheckedCopy(turn.Folder(), scratch.name, scratch.owner, bytes, copy) &&
        wincompat::ReplaceWithCopy(turn, scratch.name, copy);
    if (!ok) RemoveScratch(scratch);
    return ok;
  }
  // The profile's folder takes no new file: the profile takes the copy's
  // bytes in place, if it still holds what was copied.
  const bool read =
      wincompat::ReadCheckedCopy(AT_FDCWD, scratch.path, scratch.owner, bytes, copy);
  RemoveScratch(scratch);
  return read && wincompat::RewriteLocked(turn, scratch.original, bytes);
}

void RemoveScratch(const ScratchFile& scratch) {
  if (scratch.path.empty()) return;
  // Beside the profile, by its name in the folder the turn holds.
  if (scratch.beside && scratch.turn) {
    ::unlinkat(TurnOf(scratch).Folder(), scratch.name.c_str(), 0);
  } else {
    ::unlink(scratch.path.c_str());
  }
}

}  // namespace toolkit::system
