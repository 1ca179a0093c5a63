// The profile layout over bytes, apart from any file access, so that reading
// and editing follow one parser: a search takes lines one at a time, as they
// come from a file, and an edit works on the bytes of a whole file.
#ifndef WINCOMPAT_PROFILE_TEXT_H
#define WINCOMPAT_PROFILE_TEXT_H

#include <optional>
#include <string>
#include <string_view>

namespace wincompat {

// The UTF-8 byte-order mark: skipped on reading and kept on writing.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Whether text opens with a UTF-16 byte-order mark (either byte order): such
// a file is no profile of ours.
bool HasUtf16Mark(std::string_view text);

// The name with its surrounding blanks removed.
std::string_view TrimBlanks(std::string_view text);

// Whether two names are the same without regard to ASCII letter case (other
// bytes must match exactly): section and key names, and file names.
bool SameName(std::string_view a, std::string_view b);

// The search for one key, fed the file's lines (without their line endings)
// in order. The names are taken as given: TrimBlanks them first.
class ProfileSearch {
 public:
  ProfileSearch(std::string_view section, std::string_view key) : section_(section), key_(key) {}

  // Takes the next line; true once the search is over: the key is found, or
  // the section it lives in has ended (later sections of the same name are
  // never read).
  bool Feed(std::string_view line);
  // The value as it reads (trimmed, quotes removed), a view into the line
  // that ended the search; nothing when the key is missing.
  std::optional<std::string_view> Value() const { return value_; }

 private:
  std::string_view section_;
  std::string_view key_;
  bool inSection_ = false;
  std::optional<std::string_view> value_;
};

// Whether section, key and value can be written so that they read back the
// same (no line break, no ']' in the section, no '=' in the key, no key
// starting with ';' or '['). The names are the trimmed ones.
bool IsWritableEntry(std::string_view section, std::string_view key, std::string_view value);

// The text with value stored under key in section, every other byte kept
// (a UTF-8 byte-order mark at its start included).
std::string EditProfile(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace wincompat

#endif
