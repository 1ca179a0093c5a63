// Libraries on Windows: LoadLibrary and GetProcAddress, with the system's own
// words for a failure.
#include <windows.h>

#include "toolkit/system.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace system {

namespace {

// The system's message for an error code, in UTF-8 and on one line.
std::string ErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string message;
  if (length != 0 && text != nullptr) message.assign(reinterpret_cast<char16_t*>(text), length);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == u'\r' || message.back() == u'\n' ||
                              message.back() == u' ' || message.back() == u'.')) {
    message.pop_back();
  }
  if (message.empty()) return "error " + std::to_string(code);
  return ToUtf8(message);
}

bool IsBareName(const std::string& path) {
  return path.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

LibraryHandle OpenLibrary(const std::string& path, std::string& error) {
  // No box of the system's own about a missing file: the program says it.
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = nullptr;
  if (IsBareName(path)) {
    // The system's search, without the current folder: whatever folder the
    // saver was started in, no library planted there is loaded.
    SetDllDirectoryW(L"");
    library = LoadLibraryA(path.c_str());
  } else {
    // A library beside the program finds its own libraries beside it too.
    library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  if (library == nullptr) error = ErrorText(GetLastError());
  SetErrorMode(previousMode);
  return library;
}

void* FindFunction(LibraryHandle library, const char* name, std::string& error) {
  FARPROC function = GetProcAddress(static_cast<HMODULE>(library), name);
  if (function == nullptr) error = ErrorText(GetLastError());
  return reinterpret_cast<void*>(function);
}

}  // namespace system
}  // namespace toolkit
