// Byte strings: a 32-bit count, the bytes, two NUL bytes.
#include <cstdlib>
#include <cstring>

#include "wincompat.h"

BSTR WINAPI SysAllocStringByteLen(LPCSTR psz, UINT len) {
  if (len > 0xFFFFFFFFu - 6u) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(std::size_t{len} + 6u));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &len, 4);
  // Without a source the bytes are left as malloc gives them, as on Windows:
  // every caller writes the whole string, and zeroing it first would cost a
  // second pass over the result.
  if (psz != nullptr) std::memcpy(block + 4, psz, len);
  block[4 + len] = 0;
  block[5 + len] = 0;
  return reinterpret_cast<BSTR>(block + 4);
}

UINT WINAPI SysStringByteLen(BSTR bstr) {
  if (bstr == nullptr) return 0;
  UINT len;
  std::memcpy(&len, reinterpret_cast<unsigned char*>(bstr) - 4, 4);
  return len;
}

void WINAPI SysFreeString(BSTR bstr) {
  if (bstr != nullptr) std::free(reinterpret_cast<unsigned char*>(bstr) - 4);
}
