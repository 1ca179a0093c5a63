// Profile files on disk: streaming reads, and writes that replace the file by
// rename (or, where the folder refuses new files, edit it in place).
#ifndef WINCOMPAT_PROFILE_FILE_H
#define WINCOMPAT_PROFILE_FILE_H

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

// Writes the value into the profile at path, creating the file when it is
// missing. False, with nothing changed, when anything fails.
bool WriteProfileValue(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value);

}  // namespace wincompat

#endif
