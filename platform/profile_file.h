// Profile files on disk: streaming reads, and writes that replace the file by
// rename (or, where the folder refuses new files, edit it in place). Paths
// are walked by the link rule of file_place.h.
#ifndef WINCOMPAT_PROFILE_FILE_H
#define WINCOMPAT_PROFILE_FILE_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "file_place.h"

namespace wincompat {

// A settings file is small: a larger file is no profile, so that no read or
// write ever holds a huge file.
inline constexpr std::size_t kLargestProfile = 16u << 20;

enum class ReadStatus {
  kRead,      // a regular, readable file that is a profile so far
  kMissing,   // no file at the path
  kUnusable,  // anything else: never to be read or written as a profile
};

// The lines of a profile, read from the file a piece at a time: memory of
// the order of the longest line, whatever the size of the file.
class ProfileLines {
 public:
  // The profile at path, its last name matched as Windows matches it; a
  // link the rule does not follow makes it kUnusable, and anything but a
  // regular file is not even opened.
  explicit ProfileLines(const std::string& path);
  ~ProfileLines();
  ProfileLines(const ProfileLines&) = delete;
  ProfileLines& operator=(const ProfileLines&) = delete;

  // kMissing or kUnusable from the start, or kUnusable from the line on
  // that showed the file is no profile (a NUL byte, a UTF-16 mark, more than
  // kLargestProfile bytes).
  ReadStatus Status() const { return status_; }
  // The next line without its line ending, valid until the next call; false
  // at the end, or once Status() is not kRead.
  bool Next(std::string_view& line);

 private:
  bool Fill();

  int fd_ = -1;
  ReadStatus status_ = ReadStatus::kRead;
  std::string buffer_;
  std::size_t begin_ = 0;  // the unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
  std::size_t size_ = 0;   // the file's size when opened
  std::size_t total_ = 0;  // bytes read from the file
  bool atEnd_ = false;
  bool started_ = false;
};

// Whether the file at path is a profile, read through to its end in pieces
// (a file over kLargestProfile is refused from its size alone).
ReadStatus CheckProfile(const std::string& path);

// The whole of a profile for an edit, read through the descriptor from the
// file's first byte: a regular file of at most kLargestProfile bytes, none
// of them NUL, no UTF-16 mark.
ReadStatus ReadWholeProfile(int fd, std::string& contents);

// Writes all the bytes at offset (from the current offset when negative).
bool WriteAllAt(int fd, std::string_view bytes, off_t offset);

// Rewrites a file in place, through fd (open for writing), from the bytes
// before to the bytes after, for a folder that refuses new files. The room a
// longer file needs is reserved first, so a full disk fails before a byte
// changes; only the bytes from the first one that differs are written, in
// one pass, and the file is then cut to its new length. A new content
// shorter than the old is written padded with line feeds to the old length,
// so the file never holds new bytes followed by old ones once the pass is
// done. A write that fails puts the old bytes back (which needs no new room)
// and returns false.
//
// What a kill can leave: the old file; the new one; the new one followed by
// empty lines (killed between the pass and the cut: the same settings, the
// same text but for the blank lines); and, killed inside the pass itself,
// which the kernel may stop between pages, the new bytes up to a page
// boundary followed by the old ones. A crash of the whole machine, or an
// I/O error that keeps even the old bytes from going back, may leave any
// page of the pass old or new.
bool WriteInPlace(int fd, std::string_view before, std::string_view after);

// Creates a new file stem + 8 hex digits + suffix in the folder (stem may be
// a path, from AT_FDCWD), exclusively and never through a link; -1 with
// errno set when the folder takes none. name receives what was made.
int CreateExclusive(int folderFd, const std::string& stem, std::string_view suffix, mode_t mode,
                    std::string& name);

// Gives a new file that takes another's place that file's owner, group and
// permission bits, as far as the caller may: the superuser gives any owner,
// another user only a group of its own, and a set-id bit goes with an owner
// or group the file could not keep. False when the bits cannot be set.
bool CopyOwnerAndMode(int fd, const struct stat& of);

// Empty when the path is a folder of the user's own, not a link, that no one
// else may write and the user may; else what is wrong with it, in words.
std::string PrivateFolderProblem(const std::string& path);
// The user's own folder for scratch files: $XDG_RUNTIME_DIR when it passes
// PrivateFolderProblem, else tezsaver-<uid> in $TMPDIR (or /tmp), made with
// mode 0700 and checked the same way. Empty, with the reason in problem,
// when neither will do.
std::string UsersOwnFolder(std::string& problem);

// Scratch files: what a write makes beside a profile before it takes the
// profile's place. Their names are stem + the process id + '-' + 8 hex
// digits + a suffix (ScratchStem(stem) is the part before the digits), so
// that the file of a writer that was killed tells who left it.
//
// RemoveStaleScratch is the one rule by which such files are removed, in
// the folder: the names stem + pid + '-' + 8 hex digits + suffix (or the
// earlier form without "pid-"), and the library's temporary files of them
// ("." + that name + "." + pid + '-' + 8 hex digits + ".tmp"), that are
// regular files of the caller's own and were left by a process that is gone
// or are older than kStaleScratchSeconds (the earlier form, which names no
// process, by its age alone). Nothing else is ever removed.
std::string ScratchStem(const std::string& stem);
inline constexpr long kStaleScratchSeconds = 24 * 60 * 60;
void RemoveStaleScratch(int folderFd, std::string_view stem, std::string_view suffix);

// Why a profile is not for the caller to write because of another user: a
// link on its way that the rule of file_place.h does not follow, or, in a
// folder anyone may write that has the sticky bit, a profile that is
// neither the caller's nor the folder's owner's (the sticky bit keeps the
// caller from replacing it, and its owner could hold its lock).
enum class ForeignProfile { kNone, kLink, kFile };
ForeignProfile ForeignProfileOf(const std::string& path);

// Whether a write of the profile at path could go through: an existing
// regular file that is the caller's to change (see ForeignProfile) with a
// write bit set that the caller may write (no write bit marks a read-only
// file even for the superuser), or, where there is none, a folder that
// takes new files. A dangling link is no file to make.
bool MayWriteProfile(const std::string& path);

// One writer of a profile at a time, for the read, the edit and the
// replacement together, so that writers at the same time all keep their
// change.
//
// The profile's path is walked by the link rule of file_place.h (its last
// name matched as Windows matches it), and the writer opens the profile for
// writing and takes a write lock (fcntl, per open file) on its first byte:
// only a descriptor open for writing can take one, so only those who may
// write the profile can hold its turn, and no file of anyone else's stands
// between two writers. A profile that does not exist yet is created
// exclusively, empty, then locked. A writer that gets the lock checks that
// the name still holds the file it locked and, when the holder replaced it
// meanwhile, takes the new one. A reader's read lock in the way is passed
// over, the write going on without the lock (writers never take read locks,
// and waiting for a reader would let any reader stall every write); so is a
// file system that keeps no locks.
//
// No clock ends an honest wait: a writer waits as long as the holder is
// seen working, that is, as long as the profile keeps changing (each write
// replaces or rewrites it); it gives up only when the profile has not
// changed for kStuckHolderSeconds while the lock stays taken (a holder
// stopped in a debugger, or a lock that is never let go). The kernel drops
// the lock of a writer that dies.
inline constexpr int kStuckHolderSeconds = 30;
class WriterLock {
 public:
  explicit WriterLock(const std::string& path);
  // Lets go of the turn. A profile that the lock created and that is still
  // empty and at its name (no write replaced it) is removed first, so that a
  // write that fails leaves nothing made.
  ~WriterLock();
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

  // False when nothing may be written: the profile is another user's (see
  // ForeignProfile), no regular file, read-only, in a folder that takes no
  // new file while it does not exist, or the wait was given up.
  bool Held() const { return held_; }
  // The profile, open for reading and writing.
  int File() const { return file_.Get(); }
  // Its folder (an O_PATH descriptor), a path of that folder with no link in
  // it, and its name there.
  int Folder() const { return place_.folder.Get(); }
  const std::string& FolderPath() const { return place_.folderPath; }
  const std::string& Name() const { return place_.name; }
  // The profile's owner, group and mode once locked.
  const struct stat& Info() const { return info_; }
  // Whether the profile was made for this write.
  bool Created() const { return created_; }

 private:
  Place place_;
  Descriptor file_;
  struct stat info_ {};
  bool held_ = false;
  bool created_ = false;
};

// The profile takes new bytes, under the writer's turn: a new file made
// beside it and renamed over it, or, where the folder refuses new files, the
// file itself rewritten in place (WriteInPlace). False, with the profile as
// it was, when anything fails.
bool ReplaceProfile(const WriterLock& turn, std::string_view before, std::string_view after);

// The checks of a copy that is to take a profile's place, for a caller that
// had it written through the profile functions: the file at name in the
// folder (AT_FDCWD: a path) is a regular file, not a link, with one name, of
// the caller's own or of owner's, and a profile; bytes and info then come
// through the descriptor that checked it, so what is checked is what is used.
bool ReadCheckedCopy(int folderFd, const std::string& name, uid_t owner, std::string& bytes,
                     struct stat& info);
// Renames the copy at name in the profile's folder over the profile, if the
// name still holds the file that ReadCheckedCopy checked (info).
bool ReplaceWithCopy(const WriterLock& turn, const std::string& name, const struct stat& info);
// Rewrites the profile in place to bytes, if it still holds expected.
bool RewriteLocked(const WriterLock& turn, std::string_view expected, std::string_view bytes);

// Writes the value into the profile at path, creating the file when it is
// missing. False, with nothing changed, when anything fails.
bool WriteProfileValue(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value);

}  // namespace wincompat

#endif
