// Libraries on POSIX: dlopen and dlsym, with dlerror's reason on failure.
#include <dlfcn.h>

#include "toolkit/system.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace system {

namespace {

std::string LoaderError() {
  const char* message = dlerror();
  return message != nullptr ? message : "";
}

}  // namespace

LibraryHandle OpenLibrary(const std::string& path, std::string& error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) error = LoaderError();
  return library;
}

void* FindFunction(LibraryHandle library, const char* name, std::string& error) {
  dlerror();
  void* function = dlsym(library, name);
  if (function == nullptr) error = LoaderError();
  return function;
}

}  // namespace system
}  // namespace toolkit
