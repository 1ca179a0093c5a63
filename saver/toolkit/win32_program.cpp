// The program's file and command line on Windows. Paths are the bytes of the
// ANSI code page, as the profile functions of the library take them.
#include <windows.h>

#include <cstdlib>

#include "toolkit/system.h"
#include "toolkit/toolkit.h"
#include "toolkit/win32_program.h"

namespace toolkit::system {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

// Windows asks a program to end by its messages, never by a signal: nothing
// notes one, and this is never reached.
const char* HostWindowVariable() { return nullptr; }

void EndBySignal(int signalNumber) { std::_Exit(128 + signalNumber); }

std::string ProgramPath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  // Started by a short 8.3 name (as the display settings may do), the
  // program still knows itself by its own name, and so its profile.
  std::string longPath(MAX_PATH, '\0');
  const DWORD n = GetLongPathNameA(path.c_str(), longPath.data(), static_cast<DWORD>(longPath.size()));
  if (n > longPath.size()) {
    longPath.resize(n);
    if (GetLongPathNameA(path.c_str(), longPath.data(), n) != n - 1) return path;
    longPath.resize(n - 1);
    return longPath;
  }
  if (n == 0) return path;
  longPath.resize(n);
  return longPath;
}

std::string ProgramDirectory() {
  const std::string path = ProgramPath();
  const auto separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  // A drive's root keeps its backslash ("C:\"), as does a bare root.
  if (separator == 0 || (separator == 2 && path[1] == ':')) return path.substr(0, separator + 1);
  return path.substr(0, separator);
}

std::string ProgramName() {
  const std::string path = ProgramPath();
  std::string name = path.substr(path.find_last_of("\\/") + 1);
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path.empty() || !IsSeparator(path.back())) path += '\\';
  path += name;
  return path;
}

std::u16string ArgumentsOf(std::u16string_view commandLine) {
  std::size_t i = 0;
  if (i < commandLine.size() && commandLine[i] == u'"') {
    // A quoted name ends at the next quote; no quote can be part of it.
    const std::size_t close = commandLine.find(u'"', 1);
    i = close == std::u16string_view::npos ? commandLine.size() : close + 1;
  } else {
    while (i < commandLine.size() && !IsBlank(commandLine[i])) ++i;
  }
  while (i < commandLine.size() && IsBlank(commandLine[i])) ++i;
  return std::u16string(commandLine.substr(i));
}

std::u16string PathText(const std::string& path) { return FromAnsi(path); }

std::u16string CommandLineText(int, char**) {
  // As Windows hands it over, not as the C runtime would split it.
  const wchar_t* line = GetCommandLineW();
  if (line == nullptr) return {};
  return ArgumentsOf(reinterpret_cast<const char16_t*>(line));
}

}  // namespace toolkit::system
