// The profile's files on Windows: whether the user may write them, the user's
// settings folder, and the scratch copy that replaces a profile in one step.
// File names compare without regard to case on Windows' own file systems, so
// a profile's path names its file as it stands.
#include <windows.h>

#include <algorithm>
#include <string>

#include "toolkit/system.h"

namespace toolkit::system {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A new, empty file of a unique name in the folder (GetTempFileNameA makes
// it exclusively); false when the folder takes no new file.
bool CreateUniqueIn(const std::string& folder, std::string& path) {
  char name[MAX_PATH];
  if (GetTempFileNameA(folder.c_str(), "tez", 0, name) == 0) return false;
  path = name;
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char buffer[65536];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != 0) && read > 0) {
    bytes.append(buffer, read);
  }
  CloseHandle(file);
  return ok;
}

bool WriteWholeFile(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

bool SetSize(HANDLE file, std::size_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  // "C:\" keeps its separator: it is the folder.
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
  return path.substr(0, slash);
}

bool ProfileExists(const std::string& path) {
  return AttributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool MayWrite(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (IsFolder(attributes) || (attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }
  // No file yet: whether the folder takes a new one, tried with one.
  std::string probe;
  if (!CreateUniqueIn(FolderOf(path), probe)) return false;
  DeleteFileA(probe.c_str());
  return true;
}

std::string UserConfigDirectory() {
  // The user's roaming application data, where Windows programs keep a
  // user's settings.
  char folder[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("APPDATA", folder, sizeof folder);
  if (length == 0 || length >= sizeof folder) return {};
  return folder;
}

bool MakeDirectories(const std::string& path) {
  // Each folder from the top; one that exists, or that the user may not
  // make, is passed over: what counts is the folder at the end.
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      const std::string folder = path.substr(0, i);
      if (!folder.empty() && folder.back() != ':') CreateDirectoryA(folder.c_str(), nullptr);
    }
  }
  return IsFolder(AttributesOf(path));
}

bool MakeScratchCopy(const std::string& path, ScratchFile& scratch) {
  const DWORD attributes = AttributesOf(path);
  if (IsFolder(attributes)) return false;
  const bool missing = attributes == INVALID_FILE_ATTRIBUTES;
  std::string bytes;
  if (!missing && !ReadWholeFile(path, bytes)) return false;

  scratch = {};
  scratch.beside = CreateUniqueIn(FolderOf(path), scratch.path);
  if (!scratch.beside) {
    char temporary[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof temporary, temporary);
    if (length == 0 || length >= sizeof temporary || !CreateUniqueIn(temporary, scratch.path)) {
      return false;
    }
  }
  HANDLE file = CreateFileA(scratch.path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = file != INVALID_HANDLE_VALUE;
  if (ok) {
    ok = WriteWholeFile(file, bytes);
    ok = CloseHandle(file) && ok;
  }
  // A read-only profile makes a read-only copy, which the library then
  // refuses to write, as it refuses the profile.
  if (ok && !missing) {
    ok = SetFileAttributesA(scratch.path.c_str(), attributes & ~FILE_ATTRIBUTE_TEMPORARY) != 0;
  }
  if (!ok) RemoveScratch(scratch);
  return ok;
}

bool ReplaceWithScratch(const ScratchFile& scratch, const std::string& path) {
  if (scratch.beside) {
    // ReplaceFile keeps the profile's own attributes and security, as a
    // write in place would.
    const bool ok =
        ProfileExists(path)
            ? ReplaceFileA(path.c_str(), scratch.path.c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
            : MoveFileExA(scratch.path.c_str(), path.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) RemoveScratch(scratch);
    return ok;
  }

  // The profile's folder takes no new file: the profile takes the copy's
  // bytes in place, its room taken before the first byte changes.
  std::string bytes;
  const bool read = ReadWholeFile(scratch.path, bytes);
  RemoveScratch(scratch);
  if (!read) return false;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != 0;
  if (ok && static_cast<ULONGLONG>(size.QuadPart) < bytes.size()) ok = SetSize(file, bytes.size());
  LARGE_INTEGER start{};
  ok = ok && SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && WriteWholeFile(file, bytes) &&
       SetSize(file, bytes.size()) && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  return ok;
}

void RemoveScratch(const ScratchFile& scratch) {
  if (scratch.path.empty()) return;
  SetFileAttributesA(scratch.path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(scratch.path.c_str());
}

}  // namespace toolkit::system
