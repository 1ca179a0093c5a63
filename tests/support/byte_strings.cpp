/*
 * Holds one BSTR per object: it is allocated by byte count, handed on by moves that leave null
 * behind, and freed on destruction.
 */
#include "byte_strings.h"

namespace tez_test {

ByteString::ByteString(std::string_view bytes)
    : handle_(SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()))) {}

ByteString ByteString::Adopt(BSTR handle) {
  ByteString s;
  s.handle_ = handle;
  return s;
}

ByteString::ByteString(ByteString&& other) noexcept : handle_(other.handle_) {
  other.handle_ = nullptr;
}

ByteString& ByteString::operator=(ByteString&& other) noexcept {
  // Without this test, moving a string onto itself would free it and then lose the handle.
  if (this != &other) {
    SysFreeString(handle_);
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

ByteString::~ByteString() { SysFreeString(handle_); }

std::string ByteString::bytes() const {
  if (handle_ == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(handle_), SysStringByteLen(handle_));
}

std::string TakeBytes(BSTR result) { return ByteString::Adopt(result).bytes(); }

}  // namespace tez_test
