// How a program picks its forms backend when it starts, the way a portable
// windowing library picks its platform at run time: a table of entries in
// order of preference, each with a connect function that either serves (it
// made its backend on the session's display) or refuses and says why. One
// loop asks each entry in turn until one serves; no entry makes another.
// TEZ_SAVER_BACKEND may name an entry instead, which is then the only one
// asked. The program's own table is its own (saver/backends.h); the rules
// here are tested on tables of their own.
//
// Backends that need a large toolkit live in a module beside the program
// (tezsaver-qt.so: the Qt backend and the dialogs' Qt views), loaded only
// when chosen, so that the saver on X never loads Qt.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/toolkit.h"

namespace toolkit {

// What the backend is made for: the saver ("/S") or the dialogs ("/C").
enum class BackendUse { kSaver, kDialogs };

// A backend made for the program.
struct MadeBackend {
  std::unique_ptr<Platform> platform;
  // Shows frmSaverConfig modally over SaverSettings; null for a backend
  // without the dialogs' views.
  void (*showConfigDialog)() = nullptr;
};

// Why an entry did not serve.
enum class Refusal {
  // The session offers it nothing to show windows on (its display is not
  // named, or a toolkit platform of another kind is asked for).
  kNotOffered,
  // It tried the session's display and cannot show windows there (none
  // answers, or it lacks what the backend needs): the user is told at
  // once, and the entries after it are asked.
  kFailed,
  // The display answers, but this backend does not draw on that kind of
  // display (an X screen that is not 24-bit true colour): it leaves the
  // display to the entries after it, without a word.
  kGivesWay,
};

// How an entry is asked.
struct ConnectRequest {
  BackendUse use = BackendUse::kSaver;
  // Named by TEZ_SAVER_BACKEND: the only entry asked, and whatever it
  // refuses is told.
  bool named = false;
  // What the entries asked before it said: one tried the session's display
  // and failed; one gave a display that answers way.
  bool displayFailed = false;
  bool displayLeft = false;
};

// What a connect function answers: a backend that serves, or a refusal
// and its reason, in the user's words (without "tezsaver: ").
struct Connected {
  MadeBackend backend;
  Refusal refusal = Refusal::kNotOffered;
  std::string reason;
};
inline Connected Serve(MadeBackend backend) { return {std::move(backend), {}, {}}; }
inline Connected Refuse(Refusal refusal, std::string reason) {
  return {{}, refusal, std::move(reason)};
}

struct BackendEntry {
  std::string_view name;
  // Whether it has the dialogs' views, which "/C" needs: entries without
  // them are never asked for the dialogs.
  bool dialogs = false;
  Connected (*connect)(const ConnectRequest& request, int& argc, char** argv) = nullptr;
};

inline constexpr char kBackendVariable[] = "TEZ_SAVER_BACKEND";

// Asks the entries of the table for the use, in order, or the one named (a
// non-empty name) alone, and gives the first that serves; a null platform
// when none does. Each line the user is to read (without "tezsaver: ") goes
// to `say` as it comes, each once: the reason of an entry that failed on
// the session's display, and at the end, when none served and nothing was
// said, why; a name that names no entry, or for the dialogs one without
// them, is one line naming the choices.
MadeBackend SelectBackend(std::span<const BackendEntry> table, BackendUse use,
                          std::string_view named, int& argc, char** argv,
                          const std::function<void(const std::string&)>& say);

// What the session offers, from its environment.
// DISPLAY names an X display.
bool XDisplayNamed();
// WAYLAND_DISPLAY names a Wayland display.
bool WaylandDisplayNamed();
// QT_QPA_PLATFORM names a Qt platform other than those given (its name is
// the text before a ':', so "offscreen:size=640x480" is "offscreen").
bool QtPlatformNamedOtherThan(std::initializer_list<std::string_view> platforms);

// A backend module: a shared library beside the program whose entry point
// (kBackendModuleEntry, extern "C") gives this record. The version tells a
// module of another build of the program, which must not be used.
struct BackendModule {
  int version;
  MadeBackend (*make)(int& argc, char** argv);
};
inline constexpr int kBackendModuleVersion = 1;
inline constexpr char kBackendModuleEntry[] = "TezsaverBackendModule";
using BackendModuleEntry = const BackendModule* (*)();

// Loads the module of that file name from the program's folder and makes its
// backend. A module that is missing, will not load or is of another build
// ends the program with status kExitNoLibrary and one line on standard error
// naming the file and the loader's reason. The module stays loaded.
MadeBackend MakeModuleBackend(std::string_view file, int& argc, char** argv);

}  // namespace toolkit
