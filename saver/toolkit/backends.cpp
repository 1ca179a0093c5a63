// The program's table of backends, in order of preference. Linked into the
// program only: it names the makers of the backends the program is built
// with (the tests link one backend each and make it themselves).
#include "toolkit/backends.h"

#include <cstdlib>

#include "dialogs/config_dialog.h"

namespace toolkit {

#if defined(_WIN32)

namespace {

bool Always(BackendUse) { return true; }

MadeBackend MakeWin32(int& argc, char** argv) {
  return {CreateDesktopPlatform(argc, argv), &ShowSaverConfigModal};
}

constexpr Backend kBackends[] = {
    {"win32", &Always, &MakeWin32, true},
};

}  // namespace

#else

#if defined(TEZ_BACKEND_X11)
// The native X11 backend (x11/): null when no X display serves, having said
// why on standard error.
std::unique_ptr<Platform> CreateX11Platform(int& argc, char** argv);
#endif

namespace {

// A Wayland session, unless a Qt platform other than Qt's own Wayland one is
// asked for.
bool OffersWayland(BackendUse use) {
  return use == BackendUse::kSaver && WaylandDisplayNamed() &&
         !QtPlatformNamedOtherThan({"wayland"});
}

// An X display, unless a Qt platform other than Qt's own X one is asked for.
bool OffersX11(BackendUse use) {
  return use == BackendUse::kSaver && XDisplayNamed() && !QtPlatformNamedOtherThan({"xcb"});
}

// The dialogs always; for the saver, the entries above come first, so it is
// Qt's only where no X or Wayland display is named or a Qt platform is (the
// offscreen one of the tests, say). Qt then says which display it lacks.
bool OffersQt(BackendUse) { return true; }

#if defined(TEZ_BACKEND_X11)
MadeBackend MakeX11(int& argc, char** argv) { return {CreateX11Platform(argc, argv), nullptr}; }
#else
constexpr MadeBackend (*MakeX11)(int&, char**) = nullptr;
#endif

MadeBackend MakeQt(int& argc, char** argv) {
  return MakeModuleBackend(TEZ_QT_MODULE_FILE, argc, argv);
}

constexpr Backend kBackends[] = {
    // The Wayland backend's place: its maker once the program has one.
    {"wayland", &OffersWayland, nullptr, false},
    {"x11", &OffersX11, MakeX11, false},
    {"qt", &OffersQt, &MakeQt, true},
};

}  // namespace

#endif

std::span<const Backend> ProgramBackends() { return kBackends; }

MadeBackend MakeProgramBackend(BackendUse use, int& argc, char** argv) {
  const char* named = std::getenv(kBackendVariable);
  std::string error;
  const Backend* backend =
      ChooseBackend(ProgramBackends(), use, named != nullptr ? named : "", error);
  if (backend == nullptr) FailProgram(FromUtf8(error), kExitNoDisplay);
  return backend->make(argc, argv);
}

}  // namespace toolkit
