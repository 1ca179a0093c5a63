// Temporary names are claimed by an exclusive create, so two processes can
// never be handed the same name and a planted link is never followed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "random_number.h"
#include "wincompat.h"

namespace {

constexpr UINT kNumbers = 0xFFFF;  // 1 to FFFF: 0 is the failure result

void PutDigits(std::string& name, std::size_t at, UINT number) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i) {
    name[at + static_cast<std::size_t>(i)] = kHex[number & 0xF];
    number >>= 4;
  }
}

}  // namespace

extern "C" UINT WINAPI GetTempFileNameA(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR buf) {
  if (dir == nullptr || buf == nullptr) return 0;
  try {
    std::string name = dir;
    if (!name.empty() && name.back() != '/') name += '/';
    if (prefix != nullptr) name.append(prefix, ::strnlen(prefix, 3));
    const std::size_t digitsAt = name.size();
    name += "0000.tmp";
    if (name.size() >= MAX_PATH) return 0;

    if (unique != 0) {
      PutDigits(name, digitsAt, unique & 0xFFFF);
      std::memcpy(buf, name.c_str(), name.size() + 1);
      return unique;
    }
    const UINT start = wincompat::RandomNumber() % kNumbers;
    for (UINT i = 0; i < kNumbers; ++i) {
      const UINT number = 1 + (start + i) % kNumbers;
      PutDigits(name, digitsAt, number);
      int fd;
      do {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      } while (fd < 0 && errno == EINTR);
      if (fd >= 0) {
        ::close(fd);
        std::memcpy(buf, name.c_str(), name.size() + 1);
        return number;
      }
      if (errno != EEXIST) return 0;  // the directory refuses new files: no number will do
    }
    return 0;
  } catch (...) {
    return 0;
  }
}
