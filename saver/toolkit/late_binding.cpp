// Late binding of library functions by library and name. A library is looked
// for beside the program first, so an installed copy is never shadowed by
// one elsewhere on the system's search path.
#include <map>
#include <string>
#include <utility>

#include "toolkit/system.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace {

[[noreturn]] void FailBinding(const std::string& message, const std::string& reason) {
  std::string text = message;
  if (!reason.empty()) text += " (" + reason + ")";
  // Nothing may be written after a failed binding, and unwinding through the
  // caller would run the rest of its procedure: the program ends here.
  FailProgram(FromUtf8(text), kExitNoLibrary);
}

}  // namespace

std::string LibraryFileName(Library library) {
  // The file names come from the build, which names the libraries it makes.
  switch (library) {
    case Library::kVekapi:
      return TEZ_VEKAPI_FILE;
    case Library::kVekdes:
      return TEZ_VEKDES_FILE;
  }
  return {};
}

void* BindFunction(Library which, const char* functionName) {
  static std::map<Library, system::LibraryHandle> libraries;
  static std::map<std::pair<Library, std::string>, void*> functions;

  const auto key = std::make_pair(which, std::string(functionName));
  if (auto found = functions.find(key); found != functions.end()) return found->second;

  const std::string file = LibraryFileName(which);
  system::LibraryHandle& library = libraries[which];
  if (library == nullptr) {
    std::string error;
    library = system::OpenLibrary(system::JoinPath(system::ProgramDirectory(), file), error);
    if (library == nullptr) {
      // The copy beside the program explains best why it failed; the
      // system's search is only the fallback.
      std::string searchError;
      library = system::OpenLibrary(file, searchError);
    }
    if (library == nullptr) {
      libraries.erase(which);
      FailBinding("No se puede cargar la biblioteca " + file + " (función " + functionName + ").",
                  error);
    }
  }
  std::string error;
  void* function = system::FindFunction(library, functionName, error);
  if (function == nullptr) {
    FailBinding(std::string("No se encuentra la función ") + functionName + " en la biblioteca " +
                    file + ".",
                error);
  }
  functions.emplace(key, function);
  return function;
}

}  // namespace toolkit
