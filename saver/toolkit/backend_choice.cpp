// The choice among the backends of a table, what the session offers, and the
// loading of a backend module: portable, in the core, so that the rules are
// tested on tables of their own.
#include <cstdlib>
#include <string>

#include "toolkit/backends.h"
#include "toolkit/system.h"

namespace toolkit {

namespace {

// An unset variable and one set to nothing both give an empty view, so callers test for empty
// alone. The view points into the environment's own storage, so it must be used before the
// variable changes.
std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Skips the same entries as ChooseBackend, so the error lists just the names it would accept: with
// "x11" and "qt" built in, "x11, qt" for the saver but "qt" for the dialogs.
std::string NamesOf(std::span<const Backend> table, bool dialogsOnly) {
  std::string names;
  for (const Backend& backend : table) {
    if (backend.make == nullptr || (dialogsOnly && !backend.dialogs)) continue;
    if (!names.empty()) names += ", ";
    names += backend.name;
  }
  return names;
}

[[noreturn]] void FailModule(const std::string& path, const std::string& reason) {
  FailProgram(u"No se puede cargar el módulo " + system::PathText(path) + u" (" +
                  FromUtf8(reason) + u"): vuelva a instalar el programa.",
              kExitNoLibrary);
}

}  // namespace

const Backend* ChooseBackend(std::span<const Backend> table, BackendUse use,
                             std::string_view named, std::string& error) {
  const bool dialogs = use == BackendUse::kDialogs;
  if (!named.empty()) {
    for (const Backend& backend : table) {
      // An empty slot is passed over even when its name matches, so naming a backend this build
      // lacks ends in the error after the loop.
      if (backend.make == nullptr || backend.name != named) continue;
      if (dialogs && !backend.dialogs) {
        error = std::string(kBackendVariable) + "=\"" + std::string(named) +
                "\" no tiene los diálogos de /C; use uno de estos: " + NamesOf(table, true);
        return nullptr;
      }
      // The entry's offered is not asked here: a name overrides what the session seems to have.
      return &backend;
    }
    error = std::string(kBackendVariable) + "=\"" + std::string(named) +
            "\" no es ninguno de los medios de este programa; use uno de estos: " +
            NamesOf(table, dialogs);
    return nullptr;
  }
  for (const Backend& backend : table) {
    // The maker is tested first, so offered is never called on an empty slot.
    if (backend.make != nullptr && (!dialogs || backend.dialogs) && backend.offered(use)) {
      return &backend;
    }
  }
  error = "no hay ningún medio para mostrar ventanas en esta sesión";
  return nullptr;
}

bool XDisplayNamed() { return !Variable("DISPLAY").empty(); }

bool WaylandDisplayNamed() { return !Variable("WAYLAND_DISPLAY").empty(); }

bool QtPlatformNamedOtherThan(std::initializer_list<std::string_view> platforms) {
  std::string_view platform = Variable("QT_QPA_PLATFORM");
  // Without a ':' find gives npos, and substr then keeps the whole text.
  platform = platform.substr(0, platform.find(':'));
  if (platform.empty()) return false;
  for (std::string_view other : platforms) {
    if (platform == other) return false;
  }
  return true;
}

MadeBackend MakeModuleBackend(std::string_view file, int& argc, char** argv) {
  const std::string path = system::JoinPath(system::ProgramDirectory(), file);
  std::string error;
  system::LibraryHandle module = system::OpenLibrary(path, error);
  // FailModule does not return, so the lines below can count on a loaded module.
  if (module == nullptr) FailModule(path, error);
  void* entry = system::FindFunction(module, kBackendModuleEntry, error);
  if (entry == nullptr) FailModule(path, error);
  const BackendModule* record = reinterpret_cast<BackendModuleEntry>(entry)();
  // The version is checked before make is read, since a record from another build may be laid out
  // differently after it.
  if (record == nullptr || record->version != kBackendModuleVersion || record->make == nullptr) {
    FailModule(path, "es de otra versión del programa");
  }
  // The module is not closed, because the platform and the dialog function returned here run code
  // inside it.
  return record->make(argc, argv);
}

}  // namespace toolkit
