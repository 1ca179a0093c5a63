// The effect tests on the desktop backend of the test program, Qt or Win32:
// its main() makes the screen the tests need, then runs them here.
#include "display/credits.h"
#include "effect_backend.h"

namespace {

DesktopEffectBackend* desktop = nullptr;

}  // namespace

DesktopEffectBackend::DesktopEffectBackend(int& argc, char** argv)
    : platform_(toolkit::CreateDesktopPlatform(argc, argv)) {}

EffectBackend& Backend() { return *desktop; }

int RunOnDesktopBackend(int& argc, char** argv) {
  DesktopEffectBackend backend(argc, argv);
  desktop = &backend;
  InitCreditTexts();
  const int status = RUN_ALL_TESTS();
  desktop = nullptr;
  return status;
}
