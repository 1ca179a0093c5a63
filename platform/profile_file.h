// Profile files on disk: streaming reads, and writes that replace the file by
// rename (or, where the folder refuses new files, edit it in place).
#ifndef WINCOMPAT_PROFILE_FILE_H
#define WINCOMPAT_PROFILE_FILE_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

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

// The file that a profile path names: the path itself when something has
// that name, else the one name in its folder that differs from it only in
// ASCII letter case (the first in byte order when there are several), else
// the path as given.
std::string MatchFileName(const std::string& path);

// The file that a write through the path changes: MatchFileName's, and for
// a link its target, so that the link survives a replacement. False for a
// dangling link, whose target is not ours to make.
bool WrittenPath(const std::string& path, std::string& target);

// Whether the file at path is a profile, read through to its end in pieces
// (a file over kLargestProfile is refused from its size alone).
ReadStatus CheckProfile(const std::string& path);

// The whole of a profile for an edit, read through the descriptor from its
// current offset to the end: a regular
// file of at most kLargestProfile bytes, none of them NUL, no UTF-16 mark.
ReadStatus ReadWholeProfile(int fd, std::string& contents);
ReadStatus ReadWholeProfile(const std::string& path, std::string& contents);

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
// boundary followed by the old ones. A crash of the whole machine may leave
// any page of the pass old or new.
bool WriteInPlace(int fd, std::string_view before, std::string_view after);

// Creates a new file stem + 8 hex digits + suffix, exclusively and never
// through a link; -1 with errno set when the folder takes none.
int CreateExclusive(const std::string& stem, std::string_view suffix, mode_t mode,
                    std::string& path);

// Empty when the path is a folder of the user's own, not a link, that no one
// else may write and the user may; else what is wrong with it, in words.
std::string PrivateFolderProblem(const std::string& path);
// The user's own folder for scratch files: $XDG_RUNTIME_DIR when it passes
// PrivateFolderProblem, else tezsaver-<uid> in $TMPDIR (or /tmp), made with
// mode 0700 and checked the same way. Empty, with the reason in problem,
// when neither will do.
std::string UsersOwnFolder(std::string& problem);

// The names a scratch file of this process takes: stem, the process id, '-',
// then CreateExclusive's digits. RemoveStaleScratch removes, in the folder,
// the files of such a name (and the library's temporary and lock files of
// their writes, "." + name + "." + 8 hex digits + ".tmp" and "." + name +
// ".lock") that are regular files of
// this user and were left by a process that is gone, or are older than
// kStaleScratchSeconds; never anything else.
std::string ScratchStem(const std::string& stem);
inline constexpr long kStaleScratchSeconds = 24 * 60 * 60;
void RemoveStaleScratch(const std::string& folder, const std::string& stem);

// One writer of a profile at a time, for the read, the edit and the
// replacement together, so that writers at the same time all keep their
// change. The lock is a flock on ".<name>.lock" beside the profile, a file
// with no read bit (the write bits of the profile; the writer's own bit
// for a profile still to be made), so only those who may write the profile
// can open it, and no reader can hold it; its holder
// removes it when done (a writer that finds the name taken by a newer file
// tries again). Where the folder takes no new file (the write goes in place)
// the profile itself is locked: a write lock (fcntl, per open file) on its
// first byte, which only a descriptor open for writing can take; a reader's
// read lock in its way is passed over, the write going on unlocked, since
// writers never take read locks (a reader's flock is another kind of lock
// and meets none of these).
//
// No clock ends an honest wait: a writer waits as long as the holder is
// seen working, that is, as long as the profile keeps changing (each write
// replaces or rewrites it); it gives up only when the profile has not
// changed for kStuckHolderSeconds while the lock stays taken (a holder
// stopped in a debugger, or a lock that is never let go). The kernel drops
// the lock of a writer that dies; its file is reused by the next one.
inline constexpr int kStuckHolderSeconds = 30;
class WriterLock {
 public:
  explicit WriterLock(const std::string& target);
  ~WriterLock();
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  // False when the wait was given up, or no lock could be made (a link or
  // another user's file at the lock's name): nothing may be written then.
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  std::string path_;  // the lock file to remove, empty when the profile is locked
};

// Writes the value into the profile at path, creating the file when it is
// missing. False, with nothing changed, when anything fails.
bool WriteProfileValue(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value);

}  // namespace wincompat

#endif
