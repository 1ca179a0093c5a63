// The effect tests on real surfaces: the Qt backend on the offscreen platform,
// one screen of 640 x 480 pixels at 96 dpi.
#include <gtest/gtest.h>

#include "display/credits.h"
#include "effect_backend.h"
#include "offscreen_screen.h"

namespace {

class OffscreenEffectBackend : public EffectBackend {
 public:
  OffscreenEffectBackend(int& argc, char** argv)
      : platform_(toolkit::CreateDesktopPlatform(argc, argv)) {}
  toolkit::Platform& platform() override { return *platform_; }
  bool IsMemory() const override { return false; }
  void SetScreen(int, int) override {}

 private:
  std::unique_ptr<toolkit::Platform> platform_;
};

OffscreenEffectBackend* backend = nullptr;

}  // namespace

EffectBackend& Backend() { return *backend; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  OffscreenScreen screen(640, 480);
  OffscreenEffectBackend offscreen(argc, argv);
  backend = &offscreen;
  InitCreditTexts();
  const int status = RUN_ALL_TESTS();
  backend = nullptr;
  return status;
}
