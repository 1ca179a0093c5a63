// The built libvekapi.so, opened as a caller opens it (dlopen by path, dlsym
// by name), and a scratch folder for the files the tests make. Opening it
// first points the Windows directory and the current directory into that
// folder, so no test touches the user's own profiles.
#ifndef TESTS_LIBRARY_LOADED_LIBRARY_H
#define TESTS_LIBRARY_LOADED_LIBRARY_H

#include <string>

#include "byte_strings.h"
#include "vekapi.h"

namespace vektest {

using tez_test::ByteString;

// The address of an export, or null when the library has none of that name.
void* FindExport(const char* name);

template <typename Fn>
Fn Export(const char* name) {
  return reinterpret_cast<Fn>(FindExport(name));
}

// A folder of this test process's own, removed at exit; the current
// directory, and XDG_CONFIG_HOME (so the Windows directory is its "vekapi").
const std::string& ScratchDir();

}  // namespace vektest

#endif
