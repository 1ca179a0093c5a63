// The choice among the backends of a table, what the session offers, and the
// loading of a backend module: portable, in the core, so that the rules are
// tested on tables of their own.
#include "toolkit/backend_choice.h"

#include <cstdlib>
#include <string>

#include "toolkit/system.h"

namespace toolkit {

namespace {

// An unset variable and an empty one look the same to the callers. The view points into the
// environment, so it must not outlive a change to that variable.
std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string NamesOf(std::span<const BackendEntry> table, bool dialogsOnly) {
  std::string names;
  for (const BackendEntry& entry : table) {
    if (dialogsOnly && !entry.dialogs) continue;
    if (!names.empty()) names += ", ";
    names += entry.name;
  }
  return names;
}

// Callers go on without a test of their own after a failed check, so this must not return.
[[noreturn]] void FailModule(const std::string& path, const std::string& reason) {
  FailProgram(u"No se puede cargar el módulo " + system::PathText(path) + u" (" +
                  FromUtf8(reason) + u"): vuelva a instalar el programa.",
              kExitNoLibrary);
}

}  // namespace

// A named backend is tried alone, and its failure is final. Without a name the table's order is
// the preference: the first entry that yields a platform wins. An empty result means a reason has
// gone to say.
MadeBackend SelectBackend(std::span<const BackendEntry> table, BackendUse use,
                          std::string_view named, int& argc, char** argv,
                          const std::function<void(const std::string&)>& say) {
  const bool dialogs = use == BackendUse::kDialogs;
  if (!named.empty()) {
    const std::string variable = std::string(kBackendVariable) + "=\"" + std::string(named) + "\"";
    for (const BackendEntry& entry : table) {
      if (entry.name != named) continue;
      if (dialogs && !entry.dialogs) {
        say(variable + " no tiene los diálogos de /C; use uno de estos: " + NamesOf(table, true));
        return {};
      }
      ConnectRequest request;
      request.use = use;
      request.named = true;
      Connected connected = entry.connect(request, argc, argv);
      // The move is needed: the backend is a member of a local and holds its platform by
      // unique_ptr, which cannot be copied.
      if (connected.backend.platform) return std::move(connected.backend);
      say(connected.reason.empty() ? variable + " no puede mostrar ventanas en esta sesión"
                                   : connected.reason);
      return {};
    }
    say(variable + " no es ninguno de los medios de este programa; use uno de estos: " +
        NamesOf(table, dialogs));
    return {};
  }
  ConnectRequest request;
  request.use = use;
  bool said = false;
  std::string kept;  // the reasons not told yet
  for (const BackendEntry& entry : table) {
    if (dialogs && !entry.dialogs) continue;
    Connected connected = entry.connect(request, argc, argv);
    if (connected.backend.platform) return std::move(connected.backend);
    // A real failure is told at once, even if a later entry then succeeds. Other reasons are held
    // back, and matter only if nothing can be made.
    if (connected.refusal == Refusal::kFailed && !connected.reason.empty()) {
      say(connected.reason);
      said = true;
    } else if (!connected.reason.empty()) {
      // Two held reasons A and B end the final line as ": A; B".
      kept += (kept.empty() ? ": " : "; ") + connected.reason;
    }
    // Both flags only ever turn on, so each later entry learns what happened to any before it.
    request.displayFailed = request.displayFailed || connected.refusal == Refusal::kFailed;
    request.displayLeft = request.displayLeft || connected.refusal == Refusal::kGivesWay;
  }
  // Skipped when a failure was already told; the held reasons are then dropped.
  if (!said) say("no hay ningún medio para mostrar ventanas en esta sesión" + kept);
  return {};
}

bool XDisplayNamed() { return !Variable("DISPLAY").empty(); }

bool WaylandDisplayNamed() { return !Variable("WAYLAND_DISPLAY").empty(); }

bool QtPlatformNamedOtherThan(std::initializer_list<std::string_view> platforms) {
  std::string_view platform = Variable("QT_QPA_PLATFORM");
  // Only the part before the first colon is compared: "xcb:option" counts as "xcb". Without a
  // colon the whole value stays, and a value that begins with one counts as unset.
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
  if (module == nullptr) FailModule(path, error);
  void* entry = system::FindFunction(module, kBackendModuleEntry, error);
  if (entry == nullptr) FailModule(path, error);
  const BackendModule* record = reinterpret_cast<BackendModuleEntry>(entry)();
  // The order matters: the version is checked before make is looked at, as a record of another
  // version may be laid out differently.
  if (record == nullptr || record->version != kBackendModuleVersion || record->make == nullptr) {
    FailModule(path, "es de otra versión del programa");
  }
  return record->make(argc, argv);
}

}  // namespace toolkit
