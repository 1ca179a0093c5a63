// The profile's files on Windows: whether the user may write them, the user's
// settings folder, and the scratch copy that replaces a profile in one step.
// File names compare without regard to case on Windows' own file systems, so
// a profile's path names its file as it stands.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "toolkit/system.h"

namespace toolkit::system {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A new, empty file of a unique name in the folder, made here with
// CREATE_NEW so that its handle proves it exists and is ours (a name from
// GetTempFileNameA proves neither: Wine returns one with no file made in a
// folder the user may not write). The name carries the process's id
// (tezsave-<pid>-<4 hex>.tmp), so that a later save can tell the copies of
// a save that was killed. INVALID_HANDLE_VALUE when the folder takes no new
// file.
HANDLE CreateUniqueIn(const std::string& folder, std::string& path) {
  static unsigned counter = 0;
  const unsigned seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[48];
    wsprintfA(name, "tezsave-%lu-%04X.tmp", GetCurrentProcessId(),
              (seed + ++counter * 40503u) & 0xFFFFu);
    path = JoinPath(folder, name);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  path.clear();
  return INVALID_HANDLE_VALUE;
}

// The process of a scratch copy's name, if the name is one.
bool ScratchProcess(const char* name, DWORD& process) {
  const std::string_view text = name;
  const std::string_view head = "tezsave-", tail = ".tmp";
  if (text.size() < head.size() + 2 + 4 + tail.size() || text.substr(0, head.size()) != head ||
      text.substr(text.size() - tail.size()) != tail) {
    return false;
  }
  const std::string_view middle = text.substr(head.size(), text.size() - head.size() - tail.size());
  const std::size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string_view::npos || middle.size() - dash - 1 != 4 || dash > 10) {
    return false;
  }
  unsigned long long id = 0;
  for (char c : middle.substr(0, dash)) {
    if (c < '0' || c > '9') return false;
    id = id * 10 + static_cast<unsigned>(c - '0');
  }
  for (char c : middle.substr(dash + 1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  if (id > 0xFFFFFFFFull) return false;
  process = static_cast<DWORD>(id);
  return true;
}

bool ProcessIsGone(DWORD id) {
  if (id == GetCurrentProcessId()) return false;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// Removes, in the folder, the scratch copies that saves left when they were
// killed: files of that name whose process is gone, or a day old; never
// another name, and only what the user may delete.
void RemoveStaleScratch(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(JoinPath(folder, "tezsave-*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME nowTime;
  GetSystemTimeAsFileTime(&nowTime);
  auto ticks = [](const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  constexpr ULONGLONG kDay = 24ull * 60 * 60 * 10'000'000;  // in 100 ns
  do {
    DWORD process = 0;
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        !ScratchProcess(found.cFileName, process)) {
      continue;
    }
    const bool old = ticks(nowTime) - ticks(found.ftLastWriteTime) > kDay;
    if (old || ProcessIsGone(process)) {
      const std::string path = JoinPath(folder, found.cFileName);
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(path.c_str());
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

constexpr ULONGLONG kLargestProfile = 16u << 20;

bool ReadFrom(HANDLE file, std::string& bytes) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || static_cast<ULONGLONG>(size.QuadPart) > kLargestProfile) {
    return false;
  }
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  bytes.clear();
  char buffer[65536];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != 0) && read > 0) {
    bytes.append(buffer, read);
    if (bytes.size() > kLargestProfile) return false;
  }
  return ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = ReadFrom(file, bytes);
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

bool WriteAt(HANDLE file, std::size_t offset, const std::string& bytes) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && WriteWholeFile(file, bytes);
}

// The same rewrite in place as the platform layer's on POSIX: room first,
// only the bytes from the first that differs, a shorter content padded with
// line feeds to the old length before the cut, and the old bytes put back
// when a write fails.
bool WriteInPlace(HANDLE file, const std::string& before, const std::string& after) {
  std::size_t same = 0;
  const std::size_t shorter = std::min(before.size(), after.size());
  while (same < shorter && before[same] == after[same]) ++same;
  if (after.size() > before.size() && !SetSize(file, after.size())) {
    (void)SetSize(file, before.size());
    return false;
  }
  std::string pass = after.substr(same);
  if (after.size() < before.size()) pass.append(before.size() - after.size(), '\n');
  const bool ok = WriteAt(file, same, pass) && SetSize(file, after.size()) && FlushFileBuffers(file);
  if (!ok) {
    (void)WriteAt(file, same, before.substr(same));
    (void)SetSize(file, before.size());
    (void)FlushFileBuffers(file);
  }
  return ok;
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
  HANDLE file = CreateUniqueIn(FolderOf(path), probe);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  DeleteFileA(probe.c_str());
  return true;
}

bool IsUnusableProfile(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (IsFolder(attributes)) return true;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return size > kLargestProfile;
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
  scratch = {};
  const DWORD attributes = AttributesOf(path);
  if (IsFolder(attributes)) return false;
  const bool missing = attributes == INVALID_FILE_ATTRIBUTES;
  std::string bytes;
  if (!missing && !ReadWholeFile(path, bytes)) return false;

  RemoveStaleScratch(FolderOf(path));
  HANDLE file = CreateUniqueIn(FolderOf(path), scratch.path);
  scratch.beside = file != INVALID_HANDLE_VALUE;
  if (!scratch.beside) {
    // The user's own temporary folder; the profile, which must exist, then
    // takes the copy's bytes in place.
    char temporary[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof temporary, temporary);
    if (missing || length == 0 || length >= sizeof temporary) return false;
    RemoveStaleScratch(temporary);
    file = CreateUniqueIn(temporary, scratch.path);
    if (file == INVALID_HANDLE_VALUE) return false;
    scratch.original = bytes;
  }
  // Written and read back through the handle that made the file.
  std::string copied;
  bool ok = WriteWholeFile(file, bytes) && FlushFileBuffers(file) && ReadFrom(file, copied) &&
            copied == bytes;
  ok = CloseHandle(file) && ok;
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
  // bytes in place, if it still holds what was copied.
  std::string bytes;
  const bool read = ReadWholeFile(scratch.path, bytes);
  RemoveScratch(scratch);
  if (!read) return false;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string now;
  bool ok = ReadFrom(file, now) && now == scratch.original &&
            WriteInPlace(file, scratch.original, bytes);
  ok = CloseHandle(file) && ok;
  return ok;
}

void RemoveScratch(const ScratchFile& scratch) {
  if (scratch.path.empty()) return;
  SetFileAttributesA(scratch.path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(scratch.path.c_str());
}

}  // namespace toolkit::system
