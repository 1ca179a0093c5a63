// The program's table of backends, in order of preference. Linked into the
// program only: it names the makers of the backends the program is built
// with (the tests link one backend each and make it themselves).
#include "toolkit/backends.h"

#include <cstdio>
#include <cstdlib>

#include "dialogs/config_dialog.h"
#include "hosting.h"
#include "toolkit/system.h"
#if defined(TEZ_BACKEND_WAYLAND)
#include "toolkit/wayland/wayland_platform.h"
#endif
#if defined(TEZ_BACKEND_X11)
#include <xcb/xcb.h>

#include "toolkit/x11/x11_platform.h"
#endif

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


namespace {

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// A Wayland session, unless a Qt platform other than Qt's own Wayland one is
// asked for. A daemon's window is an X window, drawn into through X
// (XWayland) where the session has an X display: the X11 entry serves it.
bool OffersWayland(BackendUse use) {
  return use == BackendUse::kSaver && WaylandDisplayNamed() &&
         !QtPlatformNamedOtherThan({"wayland"}) &&
         !(IsSet(system::HostWindowVariable()) && XDisplayNamed());
}

// An X display, unless a Qt platform other than Qt's own X one is asked for.
bool OffersX11(BackendUse use) {
  return use == BackendUse::kSaver && XDisplayNamed() && !QtPlatformNamedOtherThan({"xcb"});
}

// The dialogs always; for the saver, the entries above come first, so it is
// Qt's only where no X or Wayland display is named or a Qt platform is (the
// offscreen one of the tests, say). Qt then says which display it lacks.
bool OffersQt(BackendUse) { return true; }

MadeBackend MakeQt(int& argc, char** argv);

#if defined(TEZ_BACKEND_X11)
// Whether the X display answers a connection (asked only once the X11
// backend has refused it: a display that refuses is not asked twice over).
bool XDisplayAnswers() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

// The native X11 backend: null when no X display serves, having said why.
// A display that answers but that the backend does not draw on (one that is
// not 24-bit true colour) is Qt's, which draws on any, unless the X11
// backend was named.
MadeBackend MakeX11(int& argc, char** argv) {
  std::string reason;
  std::unique_ptr<Platform> platform = ::CreateX11Platform(argc, argv, &reason);
  if (platform) return {std::move(platform), nullptr};
  const char* named = std::getenv(kBackendVariable);
  if ((named == nullptr || *named == '\0') && XDisplayAnswers()) return MakeQt(argc, argv);
  std::fprintf(stderr, "tezsaver: %s\n", reason.c_str());
  return {};
}
#else
constexpr MadeBackend (*MakeX11)(int&, char**) = nullptr;
#endif

#if defined(TEZ_BACKEND_WAYLAND)
MadeBackend MakeWayland(int& argc, char** argv) {
  if (IsSet(system::HostWindowVariable())) {
    // Wayland lets no client draw into another's surface.
    std::fprintf(stderr,
                 "tezsaver: %s nombra una ventana de X, y esta sesión Wayland no tiene pantalla X "
                 "(DISPLAY): en Wayland no se puede dibujar en la ventana de otro programa; "
                 "inicie \"tezsaver /S\" sin esa variable\n",
                 system::HostWindowVariable());
    return {};
  }
  std::string reason;
  std::unique_ptr<Platform> platform = CreateWaylandPlatform(argc, argv, reason);
  if (platform) return {std::move(platform), nullptr};
  std::fprintf(stderr, "tezsaver: %s\n", reason.c_str());
#if defined(TEZ_BACKEND_X11)
  // A session whose compositor does not serve may still have its X display.
  if (XDisplayNamed()) return MakeX11(argc, argv);
#endif
  return {};
}
#else
constexpr MadeBackend (*MakeWayland)(int&, char**) = nullptr;
#endif

MadeBackend MakeQt(int& argc, char** argv) {
  return MakeModuleBackend(TEZ_QT_MODULE_FILE, argc, argv);
}

constexpr Backend kBackends[] = {
    {"wayland", &OffersWayland, MakeWayland, false},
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
