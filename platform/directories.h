// The directories behind the Windows and system directory functions, for the
// other units of the layer.
#ifndef WINCOMPAT_DIRECTORIES_H
#define WINCOMPAT_DIRECTORIES_H

#include <optional>
#include <string>

namespace wincompat {

// The Windows directory without a final '/'; nothing when no home is known.
std::optional<std::string> WindowsDirectory();

// Creates directory and its missing parents, mode 0700, walking the path by
// the link rule of file_place.h. True when it exists as a directory
// afterwards.
bool CreateDirectories(const std::string& directory);

}  // namespace wincompat

#endif
