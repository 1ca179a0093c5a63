// The effect tests on real surfaces of Windows: the Win32 backend, its forms
// drawn into DIB sections, on a screen that must be 640 x 480 at 96 dpi (the
// Wine tests give it one).
#include <gtest/gtest.h>

#include "display/credits.h"
#include "effect_backend.h"

namespace {

class Win32EffectBackend : public EffectBackend {
 public:
  Win32EffectBackend(int& argc, char** argv)
      : platform_(toolkit::CreateDesktopPlatform(argc, argv)) {}
  toolkit::Platform& platform() override { return *platform_; }
  bool IsMemory() const override { return false; }
  void SetScreen(int, int) override {}

 private:
  std::unique_ptr<toolkit::Platform> platform_;
};

Win32EffectBackend* backend = nullptr;

}  // namespace

EffectBackend& Backend() { return *backend; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Win32EffectBackend win32(argc, argv);
  backend = &win32;
  InitCreditTexts();
  const int status = RUN_ALL_TESTS();
  backend = nullptr;
  return status;
}
