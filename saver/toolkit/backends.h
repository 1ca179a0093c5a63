// The forms backends, and how the program picks one when it starts: one table
// in order of preference, each entry saying whether the session offers it and
// how to make it (the way a portable windowing library picks its platform at
// run time). The first entry the session offers is made; none is tried after
// it, so a display that refuses is said once, by the backend that tried it.
// TEZ_SAVER_BACKEND may name an entry instead, for tests and diagnosis.
//
// Backends that need a large toolkit live in a module beside the program
// (tezsaver-qt.so: the Qt backend and the dialogs' Qt views), loaded only
// when chosen, so that the saver on X never loads Qt.
#pragma once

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

struct Backend {
  std::string_view name;
  // Whether this session offers the backend for the use.
  bool (*offered)(BackendUse use) = nullptr;
  // Makes it on the program's command line; a backend that finds no display
  // to serve says why on standard error and gives a null platform. Null
  // while the entry is a slot for a backend this build lacks.
  MadeBackend (*make)(int& argc, char** argv) = nullptr;
  // Whether it has the dialogs' views, which "/C" needs.
  bool dialogs = false;
};

inline constexpr char kBackendVariable[] = "TEZ_SAVER_BACKEND";

// The entry to make: the one named (a non-empty name), else the first the
// session offers for the use. Entries without a maker are never chosen. Null
// with a line for standard error in error (no "tezsaver: ") when the name
// names no entry, or one without the dialogs for kDialogs, or nothing serves.
const Backend* ChooseBackend(std::span<const Backend> table, BackendUse use,
                             std::string_view named, std::string& error);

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

// The program's table (backends.cpp, linked into the program only: it names
// the makers of the backends the program is built with).
std::span<const Backend> ProgramBackends();
// Chooses from the program's table and makes the backend; when none can be
// chosen or made, ends the program with kExitNoDisplay and one line on
// standard error.
MadeBackend MakeProgramBackend(BackendUse use, int& argc, char** argv);

}  // namespace toolkit
