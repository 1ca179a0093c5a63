// The built libvekapi.so, opened as a caller opens it (dlopen by path, dlsym
// by name), and a scratch folder for the files the tests make. Opening it
// first points the Windows directory and the current directory into that
// folder, so no test touches the user's own profiles.
#ifndef TESTS_LIBRARY_LOADED_LIBRARY_H
#define TESTS_LIBRARY_LOADED_LIBRARY_H

#include <string>

#include "vekapi.h"

namespace vektest {

// The address of an export, or null when the library has none of that name.
void* FindExport(const char* name);

template <typename Fn>
Fn Export(const char* name) {
  return reinterpret_cast<Fn>(FindExport(name));
}

// A folder of this test process's own; the current directory, and the
// parent of the Windows directory (XDG_CONFIG_HOME).
const std::string& ScratchDir();

// A byte string that frees itself.
class ByteString {
 public:
  ByteString() = default;
  explicit ByteString(const std::string& bytes)
      : handle_(SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()))) {}
  static ByteString Adopt(BSTR handle) {
    ByteString s;
    s.handle_ = handle;
    return s;
  }
  ByteString(const ByteString&) = delete;
  ByteString& operator=(const ByteString&) = delete;
  ByteString(ByteString&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  ~ByteString() { SysFreeString(handle_); }

  BSTR get() const { return handle_; }
  std::string bytes() const {
    return std::string(reinterpret_cast<const char*>(handle_), SysStringByteLen(handle_));
  }

 private:
  BSTR handle_ = nullptr;
};

}  // namespace vektest

#endif
