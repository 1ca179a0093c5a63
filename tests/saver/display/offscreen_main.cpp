// The effect tests on real surfaces: the Qt backend on the offscreen platform,
// one screen of 640 x 480 pixels at 96 dpi, in a private runtime folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "display/credits.h"
#include "effect_backend.h"

namespace {

// Forwards to the Qt backend and calls the test's hook after each yield.
class HookedPlatform : public toolkit::Platform {
 public:
  explicit HookedPlatform(std::unique_ptr<toolkit::Platform> inner) : inner_(std::move(inner)) {}
  std::unique_ptr<toolkit::Form> CreateForm(toolkit::FormEvents& events,
                                            const toolkit::FormStyle& style) override {
    return inner_->CreateForm(events, style);
  }
  std::unique_ptr<toolkit::PictureBox> CreatePictureBox(
      const toolkit::PictureSource& source) override {
    return inner_->CreatePictureBox(source);
  }
  std::unique_ptr<toolkit::Timer> CreateTimer(std::function<void()> onTick) override {
    return inner_->CreateTimer(std::move(onTick));
  }
  void ProcessPendingEvents() override {
    inner_->ProcessPendingEvents();
    if (hook_) hook_(++yields_);
  }
  int RunEventLoop() override { return inner_->RunEventLoop(); }
  void QuitEventLoop(int status) override { inner_->QuitEventLoop(status); }
  void SetPointerHidden(bool hidden) override { inner_->SetPointerHidden(hidden); }
  double ScreenWidthTwips() const override { return inner_->ScreenWidthTwips(); }
  double ScreenHeightTwips() const override { return inner_->ScreenHeightTwips(); }
  double TwipsPerPixelX() const override { return inner_->TwipsPerPixelX(); }
  double TwipsPerPixelY() const override { return inner_->TwipsPerPixelY(); }
  void ShowError(std::u16string_view title, std::u16string_view message) override {
    inner_->ShowError(title, message);
  }
  void SetHook(std::function<void(long)> hook) {
    yields_ = 0;
    hook_ = std::move(hook);
  }

 private:
  std::unique_ptr<toolkit::Platform> inner_;
  std::function<void(long)> hook_;
  long yields_ = 0;
};

class OffscreenEffectBackend : public EffectBackend {
 public:
  OffscreenEffectBackend(int& argc, char** argv)
      : platform_(toolkit::CreateDesktopPlatform(argc, argv)) {}
  toolkit::Platform& platform() override { return platform_; }
  void SetYieldHook(std::function<void(long)> hook) override { platform_.SetHook(std::move(hook)); }
  bool IsMemory() const override { return false; }
  void SetScreen(int, int) override {}

 private:
  HookedPlatform platform_;
};

OffscreenEffectBackend* backend = nullptr;

}  // namespace

EffectBackend& Backend() { return *backend; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  char folderTemplate[] = "/tmp/display_offscreen_test.XXXXXX";
  const char* folder = mkdtemp(folderTemplate);
  if (folder == nullptr) return 2;
  const std::string screens = std::string(folder) + "/screens.json";
  std::ofstream(screens) << R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 640,
      "height": 480, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  const std::string qpa = "offscreen:configfile=" + screens;
  setenv("QT_QPA_PLATFORM", qpa.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folder, 1);
  int status = 0;
  {
    OffscreenEffectBackend offscreen(argc, argv);
    backend = &offscreen;
    InitCreditTexts();
    status = RUN_ALL_TESTS();
    backend = nullptr;
  }
  std::filesystem::remove_all(folder);
  return status;
}
