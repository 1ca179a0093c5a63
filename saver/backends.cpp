#include "backends.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogs/config_dialog.h"
#include "toolkit/system.h"
#if defined(TEZ_BACKEND_WAYLAND)
#include "toolkit/wayland/wayland_platform.h"
#endif
#if defined(TEZ_BACKEND_X11)
#include "toolkit/x11/x11_platform.h"
#endif

namespace {

using toolkit::Connected;
using toolkit::ConnectRequest;
using toolkit::Refusal;

#if defined(_WIN32)

Connected ConnectWin32(const ConnectRequest&, int& argc, char** argv) {
  return toolkit::Serve({toolkit::CreateDesktopPlatform(argc, argv), &ShowSaverConfigModal});
}

constexpr toolkit::BackendEntry kBackends[] = {
    {"win32", true, &ConnectWin32},
};

#else

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

#if defined(TEZ_BACKEND_WAYLAND)
// A Wayland session, unless a Qt platform other than Qt's own Wayland one is
// asked for. A daemon's window is an X window, drawn into through X
// (XWayland) where the session has an X display: the X11 entry serves it.
Connected ConnectWayland(const ConnectRequest& request, int& argc, char** argv) {
  if (!request.named) {
    if (!toolkit::WaylandDisplayNamed()) {
      return toolkit::Refuse(Refusal::kNotOffered, "WAYLAND_DISPLAY no está definida");
    }
    if (toolkit::QtPlatformNamedOtherThan({"wayland"})) {
      return toolkit::Refuse(Refusal::kNotOffered, "QT_QPA_PLATFORM pide otra plataforma");
    }
    if (IsSet(toolkit::system::HostWindowVariable()) && toolkit::XDisplayNamed()) {
      return toolkit::Refuse(Refusal::kNotOffered, "la ventana dada es de X");
    }
  }
  if (IsSet(toolkit::system::HostWindowVariable())) {
    // Wayland lets no client draw into another's surface.
    return toolkit::Refuse(
        Refusal::kFailed,
        std::string(toolkit::system::HostWindowVariable()) +
            " nombra una ventana de X, y esta sesión Wayland no tiene pantalla X (DISPLAY): en "
            "Wayland no se puede dibujar en la ventana de otro programa; inicie \"tezsaver /S\" "
            "sin esa variable");
  }
  std::string reason;
  std::unique_ptr<toolkit::Platform> platform = CreateWaylandPlatform(argc, argv, reason);
  if (platform) return toolkit::Serve({std::move(platform), nullptr});
  return toolkit::Refuse(Refusal::kFailed, reason);
}
#endif

#if defined(TEZ_BACKEND_X11)
// An X display, unless a Qt platform other than Qt's own X one is asked
// for. A display that answers but that the backend does not draw on (one
// that is not 24-bit true colour) is left to Qt, which draws on any.
Connected ConnectX11(const ConnectRequest& request, int& argc, char** argv) {
  if (!request.named) {
    if (!toolkit::XDisplayNamed()) {
      return toolkit::Refuse(Refusal::kNotOffered, "DISPLAY no está definida");
    }
    if (toolkit::QtPlatformNamedOtherThan({"xcb"})) {
      return toolkit::Refuse(Refusal::kNotOffered, "QT_QPA_PLATFORM pide otra plataforma");
    }
  }
  std::string reason;
  bool answers = false;
  std::unique_ptr<toolkit::Platform> platform = CreateX11Platform(argc, argv, &reason, &answers);
  if (platform) return toolkit::Serve({std::move(platform), nullptr});
  return toolkit::Refuse(answers ? Refusal::kGivesWay : Refusal::kFailed, reason);
}
#endif

// The dialogs always. For the saver, the entries above come first: it is
// Qt's where none of them was offered (no display named, or a Qt platform
// named: the offscreen one of the tests, say; Qt then says which display it
// lacks), and on a display one of them left to it; never on a display that
// failed them.
Connected ConnectQt(const ConnectRequest& request, int& argc, char** argv) {
  if (!request.named && request.use == toolkit::BackendUse::kSaver && request.displayFailed &&
      !request.displayLeft) {
    return toolkit::Refuse(Refusal::kNotOffered, "la pantalla de la sesión no responde");
  }
  return toolkit::Serve(toolkit::MakeModuleBackend(TEZ_QT_MODULE_FILE, argc, argv));
}

constexpr toolkit::BackendEntry kBackends[] = {
#if defined(TEZ_BACKEND_WAYLAND)
    {"wayland", false, &ConnectWayland},
#endif
#if defined(TEZ_BACKEND_X11)
    {"x11", false, &ConnectX11},
#endif
    {"qt", true, &ConnectQt},
};

#endif

}  // namespace

std::span<const toolkit::BackendEntry> ProgramBackends() { return kBackends; }

toolkit::MadeBackend MakeProgramBackend(toolkit::BackendUse use, int& argc, char** argv) {
  const char* named = std::getenv(toolkit::kBackendVariable);
  return toolkit::SelectBackend(ProgramBackends(), use, named != nullptr ? named : "", argc, argv,
                                [](const std::string& line) {
                                  std::fprintf(stderr, "tezsaver: %s\n", line.c_str());
                                  std::fflush(stderr);
                                });
}
