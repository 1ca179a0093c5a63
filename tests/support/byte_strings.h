// Byte strings as the library's callers hold them: made with
// SysAllocStringByteLen from any bytes, NUL bytes included, and freed with
// SysFreeString. Portable: the Windows test program uses it with OLEAUT32.
#ifndef TESTS_SUPPORT_BYTE_STRINGS_H
#define TESTS_SUPPORT_BYTE_STRINGS_H

#include <string>
#include <string_view>

#if defined(_WIN32)
#include <windows.h>
#include <oleauto.h>
#else
#include "wincompat.h"
#endif

namespace tez_test {

// A byte string that frees itself. Converts to BSTR, so it can be passed
// straight to an export: VEKGetIni(ByteString("S"), ...).
class ByteString {
 public:
  ByteString() = default;  // the null handle, the empty string
  explicit ByteString(std::string_view bytes);
  // Takes over a string a function returned.
  static ByteString Adopt(BSTR handle);
  ByteString(const ByteString&) = delete;
  ByteString& operator=(const ByteString&) = delete;
  ByteString(ByteString&& other) noexcept;
  ByteString& operator=(ByteString&& other) noexcept;
  ~ByteString();

  BSTR get() const { return handle_; }
  operator BSTR() const { return handle_; }
  // Its bytes, as counted by SysStringByteLen.
  std::string bytes() const;

 private:
  BSTR handle_ = nullptr;
};

// The bytes of a string a function returned, which is freed.
std::string TakeBytes(BSTR result);

}  // namespace tez_test

#endif
