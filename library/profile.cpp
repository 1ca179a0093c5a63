// Profile files, the two system directories and temporary file names. Each
// call has its own buffers on its stack, so calls from several threads never
// share one.
#include "byte_string.h"

using namespace vekapi;

namespace {

constexpr UINT kPathBufferSize = 260;
constexpr DWORD kValueBufferSize = 4096;

// The platform returns the count it wrote; a count beyond the buffer would
// make us copy bytes that are not ours, so it is held to what the buffer has.
BSTR ValueResult(const char* value, DWORD count) {
  if (count > kValueBufferSize - 1) count = kValueBufferSize - 1;
  return NewString(reinterpret_cast<const Byte*>(value), count);
}

// An argument as the platform takes it: its text up to the first NUL within
// its byte length, in a string of the library's own with the NUL after it.
// The caller's string is read within its length and nowhere else: the NUL
// bytes behind a string are the allocator's, and a string that a caller put
// together itself may have none, its last byte the last one it may read.
class ArgumentText {
 public:
  explicit ArgumentText(BSTR argument)
      : copy_(NewString(BytesOf(argument), static_cast<UINT>(
                                               TextLength(BytesOf(argument), LengthOf(argument))))) {}
  ArgumentText(const ArgumentText&) = delete;
  ArgumentText& operator=(const ArgumentText&) = delete;
  ~ArgumentText() { SysFreeString(copy_); }
  // False when memory for the copy ran out.
  bool Made() const { return copy_ != nullptr; }
  LPCSTR Get() const { return reinterpret_cast<LPCSTR>(copy_); }

 private:
  BSTR copy_;
};

// A length of the buffer's size or more means the directory did not fit:
// nothing usable was written.
BSTR DirectoryResult(const char* path, UINT count) {
  if (count == 0 || count >= kPathBufferSize) return NewEmpty();
  return NewString(reinterpret_cast<const Byte*>(path), count);
}

}  // namespace

BSTR WINAPI VEKWinDir(void) {
  char path[kPathBufferSize];
  return DirectoryResult(path, GetWindowsDirectoryA(path, kPathBufferSize));
}

BSTR WINAPI VEKSysDir(void) {
  char path[kPathBufferSize];
  return DirectoryResult(path, GetSystemDirectoryA(path, kPathBufferSize));
}

BSTR WINAPI VEKGetTempFile(void) {
  char path[kPathBufferSize];
  if (GetTempFileNameA(".", "VEK", 0, path) == 0) return NewEmpty();
  size_t n = TextLength(reinterpret_cast<const Byte*>(path), kPathBufferSize);
  if (n == kPathBufferSize) return NewEmpty();
  return NewString(reinterpret_cast<const Byte*>(path), static_cast<UINT>(n));
}

BSTR WINAPI VEKGetWinIni(BSTR section, BSTR key) {
  if (LengthOf(section) == 0 || LengthOf(key) == 0) return NewEmpty();
  const ArgumentText sectionText(section), keyText(key);
  if (!sectionText.Made() || !keyText.Made()) return NewEmpty();
  char value[kValueBufferSize];
  DWORD n = GetProfileStringA(sectionText.Get(), keyText.Get(), "", value, kValueBufferSize);
  return ValueResult(value, n);
}

int32_t WINAPI VEKSetWinIni(BSTR section, BSTR key, BSTR value) {
  if (LengthOf(section) == 0 || LengthOf(key) == 0 || LengthOf(value) == 0) return 0;
  const ArgumentText sectionText(section), keyText(key), valueText(value);
  if (!sectionText.Made() || !keyText.Made() || !valueText.Made()) return 0;
  return WriteProfileStringA(sectionText.Get(), keyText.Get(), valueText.Get());
}

BSTR WINAPI VEKGetIni(BSTR section, BSTR key, BSTR file) {
  if (LengthOf(section) == 0 || LengthOf(key) == 0 || LengthOf(file) == 0) return NewEmpty();
  const ArgumentText sectionText(section), keyText(key), fileText(file);
  if (!sectionText.Made() || !keyText.Made() || !fileText.Made()) return NewEmpty();
  char value[kValueBufferSize];
  DWORD n = GetPrivateProfileStringA(sectionText.Get(), keyText.Get(), "", value, kValueBufferSize,
                                     fileText.Get());
  return ValueResult(value, n);
}

int32_t WINAPI VEKSetIni(BSTR section, BSTR key, BSTR value, BSTR file) {
  if (LengthOf(section) == 0 || LengthOf(key) == 0 || LengthOf(value) == 0 ||
      LengthOf(file) == 0) {
    return 0;
  }
  const ArgumentText sectionText(section), keyText(key), valueText(value), fileText(file);
  if (!sectionText.Made() || !keyText.Made() || !valueText.Made() || !fileText.Made()) return 0;
  return WritePrivateProfileStringA(sectionText.Get(), keyText.Get(), valueText.Get(),
                                    fileText.Get());
}
