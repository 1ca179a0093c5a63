// Late binding of library functions by file and name. A library is looked
// for beside the program first, so an installed copy is never shadowed by
// one elsewhere on the system's search path.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "toolkit/toolkit.h"

namespace toolkit {

namespace {

std::string& ProgramDirectoryOverride() {
  static std::string directory;
  return directory;
}

[[noreturn]] void FailBinding(const std::string& message) {
  std::fprintf(stderr, "tezsaver: %s\n", message.c_str());
  std::fflush(stderr);
  if (Platform* platform = InstalledPlatform()) {
    platform->ShowError(u"Tezsaver", FromUtf8(message));
  }
  // Nothing may be written after a failed binding, and unwinding through the
  // caller would run the rest of its procedure: leave at once.
  std::_Exit(2);
}

}  // namespace

std::string ProgramPath() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

std::string ProgramDirectory() {
  if (!ProgramDirectoryOverride().empty()) return ProgramDirectoryOverride();
  std::string path = ProgramPath();
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void SetProgramDirectoryForTests(std::string directory) {
  ProgramDirectoryOverride() = std::move(directory);
}

void* BindFunction(const char* libraryFile, const char* functionName) {
  static std::map<std::string, void*> libraries;
  static std::map<std::pair<std::string, std::string>, void*> functions;

  const auto key = std::make_pair(std::string(libraryFile), std::string(functionName));
  if (auto found = functions.find(key); found != functions.end()) return found->second;

  void*& library = libraries[libraryFile];
  if (library == nullptr) {
    std::string directory = ProgramDirectory();
    if (!directory.empty() && directory.back() != '/') directory += '/';
    library = dlopen((directory + libraryFile).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) library = dlopen(libraryFile, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      libraries.erase(libraryFile);
      FailBinding(std::string("No se puede cargar la biblioteca ") + libraryFile +
                  " (función " + functionName + ").");
    }
  }
  void* function = dlsym(library, functionName);
  if (function == nullptr) {
    FailBinding(std::string("No se encuentra la función ") + functionName +
                " en la biblioteca " + libraryFile + ".");
  }
  functions.emplace(key, function);
  return function;
}

}  // namespace toolkit
