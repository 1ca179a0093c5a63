// The saver's entry point: start-up with the forms backend and the dialogs the
// program is built with (CMake's TEZ_SAVER_BACKEND); "/S" on X draws through
// the native X11 backend.
#include "dialogs/config_dialog.h"
#include "startup.h"
#include "toolkit/system.h"
#if defined(TEZ_X11_BACKEND)
#include "toolkit/x11/x11_platform.h"
#endif

#include <cstdlib>
#include <string_view>

namespace {

std::unique_ptr<toolkit::Platform> CreatePlatform(int& argc, char** argv) {
#if defined(TEZ_X11_BACKEND)
  // A platform of Qt's that the user named is Qt's to serve.
  const char* qtPlatform = std::getenv("QT_QPA_PLATFORM");
  const bool qtAsked = qtPlatform != nullptr && *qtPlatform != '\0' &&
                       std::string_view(qtPlatform) != "xcb";
  if (!qtAsked && ModeOf(toolkit::system::CommandLineText(argc, argv)) == StartMode::kSaver) {
    if (auto x11 = CreateX11Platform(argc, argv)) return x11;
  }
#endif
  return toolkit::CreateDesktopPlatform(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  return RunProgram(argc, argv, {&CreatePlatform, &ShowSaverConfigModal});
}
