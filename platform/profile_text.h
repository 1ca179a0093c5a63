// The profile layout over the bytes of a whole file, apart from any file
// access, so that reading and editing follow one parser.
#ifndef WINCOMPAT_PROFILE_TEXT_H
#define WINCOMPAT_PROFILE_TEXT_H

#include <optional>
#include <string>
#include <string_view>

namespace wincompat {

// The name with its surrounding blanks removed.
std::string_view TrimBlanks(std::string_view text);

// The value of key in section as it reads (trimmed, quotes removed), or
// nothing when the section or the key is missing. The names are taken as
// given: TrimBlanks them first.
std::optional<std::string_view> FindProfileValue(std::string_view text, std::string_view section,
                                                 std::string_view key);

// Whether section, key and value can be written so that they read back the
// same (no line break, no ']' in the section, no '=' in the key, no key
// starting with ';' or '['). The names are the trimmed ones.
bool IsWritableEntry(std::string_view section, std::string_view key, std::string_view value);

// The text with value stored under key in section, every other byte kept.
std::string EditProfile(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace wincompat

#endif
