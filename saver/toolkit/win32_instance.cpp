// One copy at a time on Windows: a named mutex in the session's namespace,
// named after the key. The kernel closes it when the process ends, however it
// ends, so a crash leaves nothing behind.
#include <windows.h>

#include <cstdint>
#include <string>

#include "toolkit/system.h"

namespace toolkit::system {

namespace {

// FNV-1a: a short, stable object name for a key of any length (a name may
// not hold the backslashes of a path).
std::uint64_t KeyHash(const std::string& key) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : key) {
    // Paths on Windows are the same in either case.
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace

InstanceLock AcquireSingleInstance(const std::string& key) {
  std::string name = "Local\\Tezsaver-";
  const std::uint64_t hash = KeyHash(key);
  for (int shift = 60; shift >= 0; shift -= 4) name += "0123456789abcdef"[(hash >> shift) & 0xF];
  // The session's namespace is the user's own: no other user's program can
  // take the name first.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) {
    return {InstanceLock::kUnavailable,
            "no se puede crear el objeto que asegura una sola copia (error " +
                std::to_string(GetLastError()) + ")"};
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return {InstanceLock::kRunning, {}};
  }
  // The handle stays open: the object lasts as long as the process.
  return {InstanceLock::kAcquired, {}};
}

}  // namespace toolkit::system
