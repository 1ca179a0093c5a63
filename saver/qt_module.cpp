// The entry point of tezsaver-qt.so, the module the program loads for the
// Qt backend and the dialogs' Qt views (toolkit/backend_choice.h).
#include <memory>

#include "dialogs/config_dialog.h"
#include "toolkit/backend_choice.h"
#include "toolkit/qt/qt_platform.h"

namespace {

toolkit::MadeBackend MakeQt(int& argc, char** argv) {
  return {std::make_unique<QtPlatform>(argc, argv), &ShowSaverConfigModal};
}

constexpr toolkit::BackendModule kModule{toolkit::kBackendModuleVersion, &MakeQt};

}  // namespace

extern "C" __attribute__((visibility("default"))) const toolkit::BackendModule*
TezsaverBackendModule() {
  return &kModule;
}
