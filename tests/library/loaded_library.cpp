/*
 * Opens the library once, on the first lookup, after ScratchDir has redirected the current
 * directory and the configuration home.
 */
#include "loaded_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "scratch_folder.h"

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

}  // namespace

const std::string& ScratchDir() {
  static const tez_test::ScratchFolder folder("vekapi-test-");
  // Declared after `folder`, whose path it needs. It runs once, so later calls do not change the
  // directory again.
  static const bool ready = [] {
    folder.UseAsConfigHome("");
    return ::chdir(folder.path().c_str()) == 0;
  }();
  if (!ready) std::abort();
  return folder.path();
}

void* FindExport(const char* name) {
  static void* handle = OpenLibrary();
  return dlsym(handle, name);
}

}  // namespace vektest
