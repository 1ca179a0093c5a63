// The saver's entry point: start-up with the forms backend and the dialogs the
// program is built with (CMake's TEZ_SAVER_BACKEND).
#include "dialogs/config_dialog.h"
#include "startup.h"

int main(int argc, char** argv) {
  return RunProgram(argc, argv, {&toolkit::CreateDesktopPlatform, &ShowSaverConfigModal});
}
