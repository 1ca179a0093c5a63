#include "loaded_library.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace vektest {
namespace {

void* OpenLibrary() {
  ScratchDir();
  void* handle = dlopen(VEKAPI_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "cannot open %s: %s\n", VEKAPI_LIBRARY_PATH, dlerror());
    std::abort();
  }
  return handle;
}

// Kept apart from the std::string, which is destroyed before exit handlers
// registered during its construction run.
char scratchPath[64];

void RemoveScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchPath, ignored);
}

}  // namespace

const std::string& ScratchDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/vekapi-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    setenv("XDG_CONFIG_HOME", pattern, 1);
    std::snprintf(scratchPath, sizeof scratchPath, "%s", pattern);
    std::atexit(RemoveScratchDir);
    return std::string(pattern);
  }();
  return dir;
}

void* FindExport(const char* name) {
  static void* handle = OpenLibrary();
  return dlsym(handle, name);
}

}  // namespace vektest
