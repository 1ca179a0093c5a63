// Whole-file reading and atomic replacement of profile files.
#ifndef WINCOMPAT_PROFILE_FILE_H
#define WINCOMPAT_PROFILE_FILE_H

#include <string>
#include <string_view>

namespace wincompat {

enum class ReadStatus {
  kRead,      // a regular, readable file without NUL bytes
  kMissing,   // no file at the path
  kUnusable,  // anything else: never to be read or written as a profile
};

// Reads the whole file at path into contents with one pass over it.
ReadStatus ReadProfileFile(const std::string& path, std::string& contents);

// Writes the value into the profile at path, creating the file when it is
// missing. False, with nothing changed, when anything fails.
bool WriteProfileValue(const std::string& path, std::string_view section, std::string_view key,
                       std::string_view value);

}  // namespace wincompat

#endif
