// The saver's entry point: start-up with the forms backend and the dialogs the
// program is built with (CMake's TEZ_SAVER_BACKEND), and "/S" as a Wayland
// client where a compositor serves.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogs/config_dialog.h"
#include "hosting.h"
#include "startup.h"
#include "toolkit/system.h"
#if TEZ_HAVE_WAYLAND
#include "toolkit/wayland/wayland_platform.h"
#endif

namespace {

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

std::unique_ptr<toolkit::Platform> CreatePlatform(int& argc, char** argv) {
  const bool saver =
      ModeOf(toolkit::system::CommandLineText(argc, argv)) == StartMode::kSaver;
  if (saver && IsSet("WAYLAND_DISPLAY") && IsSet(kHostWindowVariable)) {
    // A daemon's window is an X window: drawn into through X (XWayland), or
    // not at all, since Wayland lets no client draw into another's surface.
    if (!IsSet("DISPLAY")) {
      toolkit::FailProgram(
          u"XSCREENSAVER_WINDOW nombra una ventana de X, y esta sesión Wayland no tiene "
          u"pantalla X (DISPLAY): en Wayland no se puede dibujar en la ventana de otro "
          u"programa; inicie \"tezsaver /S\" sin esa variable",
          toolkit::kExitNoDisplay);
    }
    if (!IsSet("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else if (saver && IsSet("WAYLAND_DISPLAY")) {
#if TEZ_HAVE_WAYLAND
    std::string reason;
    if (auto platform = CreateWaylandPlatform(argc, argv, reason)) return platform;
    std::fprintf(stderr, "tezsaver: %s; se prueba con Qt\n", reason.c_str());
#endif
  }
  return toolkit::CreateDesktopPlatform(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  return RunProgram(argc, argv, {&CreatePlatform, &ShowSaverConfigModal});
}
