// The exported profile functions: argument checks and the place of the file;
// the layout is profile_text's, the file handling profile_file's.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "directories.h"
#include "profile_file.h"
#include "profile_text.h"
#include "wincompat.h"

namespace wincompat {
namespace {

constexpr const char* kSystemProfile = "win.ini";

struct ProfilePath {
  std::string path;
  bool inWindowsDirectory = false;
};

// Windows takes '\' as well as '/' between folders: ".\rel.ini" is rel.ini
// in the current directory, as a program moved from Windows means it.
std::optional<ProfilePath> LocateProfile(LPCSTR file) {
  if (file == nullptr || file[0] == '\0') return std::nullopt;
  std::string path = file;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.find('/') != std::string::npos) return ProfilePath{std::move(path), false};
  std::optional<std::string> directory = WindowsDirectory();
  if (!directory) return std::nullopt;
  return ProfilePath{*directory + "/" + path, true};
}

// Windows cuts the default's trailing spaces, as its documentation says.
std::string_view DefaultValue(LPCSTR deflt) {
  std::string_view value = deflt != nullptr ? deflt : "";
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return value;
}

DWORD CopyValue(std::string_view value, LPSTR buf, DWORD size) {
  const std::size_t length = value.size() < size - 1 ? value.size() : size - 1;
  // memmove: a caller may hand in its buffer as the default too.
  std::memmove(buf, value.data(), length);
  buf[length] = '\0';
  return static_cast<DWORD>(length);
}

DWORD ReadValue(LPCSTR section, LPCSTR key, LPCSTR deflt, LPSTR buf, DWORD size, LPCSTR file) {
  if (buf == nullptr || size == 0) return 0;
  try {
    if (section != nullptr && key != nullptr) {
      if (const std::optional<ProfilePath> profile = LocateProfile(file)) {
        ProfileLines lines(profile->path);
        ProfileSearch search(TrimBlanks(section), TrimBlanks(key));
        std::string_view line;
        while (lines.Next(line)) {
          if (search.Feed(line)) break;
        }
        if (lines.Status() == ReadStatus::kRead && search.Value()) {
          return CopyValue(*search.Value(), buf, size);
        }
      }
    }
  } catch (...) {
    // Out of memory: the default, as for any file that cannot be read.
  }
  return CopyValue(DefaultValue(deflt), buf, size);
}

BOOL WriteValue(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (section == nullptr || key == nullptr || value == nullptr) return 0;
  try {
    const std::string_view sectionName = TrimBlanks(section);
    const std::string_view keyName = TrimBlanks(key);
    if (!IsWritableEntry(sectionName, keyName, value)) return 0;
    const std::optional<ProfilePath> profile = LocateProfile(file);
    if (!profile) return 0;
    if (profile->inWindowsDirectory) {
      const std::size_t slash = profile->path.rfind('/');
      if (!CreateDirectories(profile->path.substr(0, slash))) return 0;
    }
    return WriteProfileValue(profile->path, sectionName, keyName, value) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace
}  // namespace wincompat

extern "C" {

DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR deflt, LPSTR buf,
                                      DWORD size, LPCSTR file) {
  return wincompat::ReadValue(section, key, deflt, buf, size, file);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  return wincompat::WriteValue(section, key, value, file);
}

DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR deflt, LPSTR buf, DWORD size) {
  return wincompat::ReadValue(section, key, deflt, buf, size, wincompat::kSystemProfile);
}

BOOL WINAPI WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
  return wincompat::WriteValue(section, key, value, wincompat::kSystemProfile);
}

}  // extern "C"
