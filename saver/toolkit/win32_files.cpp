// The profile's files on Windows: whether the user may write them, the user's
// settings folder, and the scratch copy that replaces a profile in one step.
// File names compare without regard to case on Windows' own file systems, so
// a profile's path names its file as it stands.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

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

// Security descriptors and the like that the system allocates, freed when
// they go.
struct LocalMemory {
  HLOCAL memory = nullptr;
  ~LocalMemory() {
    if (memory != nullptr) LocalFree(memory);
  }
};

// The owners this user's links may have and be followed: the user, the
// owner the user's new files get (Administrators, for an elevated
// administrator), and those who may change any file anyway (the system,
// Administrators, TrustedInstaller).
bool IsUsersOrSystems(PSID owner) {
  if (IsWellKnownSid(owner, WinLocalSystemSid) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid)) {
    return true;
  }
  PSID installer = nullptr;
  if (ConvertStringSidToSidA("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                             &installer)) {
    const bool same = EqualSid(owner, installer) != FALSE;
    LocalFree(installer);
    if (same) return true;
  }
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  bool found = false;
  for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> buffer(size == 0 ? 1 : size);
    if (!GetTokenInformation(token, kind, buffer.data(), size, &size)) continue;
    const PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                       : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    found = found || EqualSid(owner, sid) != FALSE;
  }
  CloseHandle(token);
  return found;
}

// Whether the folder's access list lets users other than its owner add
// files or folders to it: everyone, any signed-in user, the users' group.
// A folder without one lets anyone do anything.
bool LetsOthersAdd(PACL dacl) {
  if (dacl == nullptr) return true;
  constexpr DWORD kAdding = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | GENERIC_WRITE | GENERIC_ALL;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) {
      continue;
    }
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    const PSID sid = &allowed->SidStart;
    if ((allowed->Mask & kAdding) != 0 &&
        (IsWellKnownSid(sid, WinWorldSid) || IsWellKnownSid(sid, WinAuthenticatedUserSid) ||
         IsWellKnownSid(sid, WinBuiltinUsersSid) || IsWellKnownSid(sid, WinInteractiveSid))) {
      return true;
    }
  }
  return false;
}

// Whether the link (a reparse point that names another file or folder: a
// symbolic link, a junction) at path, in folder, is one to refuse: the
// folder lets others add to it and the link is neither the user's, nor the
// folder owner's, nor the system's. A link whose owner cannot be told is
// refused too.
bool IsRefusedLink(const std::string& path, const std::string& folder) {
  HANDLE link = CreateFileA(path.c_str(), READ_CONTROL,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                            nullptr);
  PSID linkOwner = nullptr;
  LocalMemory linkSecurity;
  const bool known =
      link != INVALID_HANDLE_VALUE &&
      GetSecurityInfo(link, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &linkOwner, nullptr,
                      nullptr, nullptr, &linkSecurity.memory) == ERROR_SUCCESS;
  if (link != INVALID_HANDLE_VALUE) CloseHandle(link);
  PSID folderOwner = nullptr;
  PACL folderAccess = nullptr;
  LocalMemory folderSecurity;
  if (GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &folderOwner,
                            nullptr, &folderAccess, nullptr,
                            &folderSecurity.memory) != ERROR_SUCCESS) {
    return true;
  }
  if (!LetsOthersAdd(folderAccess)) return false;
  if (!known) return true;
  return !IsUsersOrSystems(linkOwner) && EqualSid(linkOwner, folderOwner) == FALSE;
}

// Whether the way to path goes through a link that IsRefusedLink refuses,
// looked at a name at a time from the drive or the share.
bool LeadsThroughRefusedLink(const std::string& path) {
  std::size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') {
    start = path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share\: the share is where the walk starts.
    const std::size_t server = path.find_first_of("\\/", 2);
    const std::size_t share = server == std::string::npos ? server : path.find_first_of("\\/", server + 1);
    if (share == std::string::npos) return false;
    start = share + 1;
  } else if (!path.empty() && IsSeparator(path[0])) {
    start = 1;
  }
  for (std::size_t begin = start; begin < path.size();) {
    std::size_t end = path.find_first_of("\\/", begin);
    if (end == std::string::npos) end = path.size();
    if (end > begin) {
      const std::string prefix = path.substr(0, end);
      WIN32_FIND_DATAA found;
      HANDLE search = FindFirstFileA(prefix.c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) return false;  // nothing further exists
      FindClose(search);
      // Only the reparse points that stand for another name are links
      // (cloud and deduplicated files are reparse points too).
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
          IsReparseTagNameSurrogate(found.dwReserved0)) {
        const std::string folder = begin == 0 ? std::string(".") : path.substr(0, begin);
        if (IsRefusedLink(prefix, folder)) return true;
      }
    }
    begin = end + 1;
  }
  return false;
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

ForeignProfile ForeignProfileOf(const std::string& path) {
  return LeadsThroughRefusedLink(path) ? ForeignProfile::kLink : ForeignProfile::kNone;
}

bool MayWrite(const std::string& path) {
  if (LeadsThroughRefusedLink(path)) return false;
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
  if (LeadsThroughRefusedLink(path)) return false;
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
  // A link put in the profile's way since the copy was made.
  if (LeadsThroughRefusedLink(path)) {
    RemoveScratch(scratch);
    return false;
  }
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
