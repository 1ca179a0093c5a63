// The shared cases of the forms backends on the memory backend, which the
// tests of the core and the effects run on: its forms, pictures and text
// measures must be those of the desktop backends.
#include <gtest/gtest.h>

#include <chrono>

#include "backend_test.h"
#include "toolkit/memory/memory_backend.h"

namespace {

toolkit::memory::MemoryPlatform platform;

// Input is queued for the coming yields, as a window system delivers it;
// there is no display to look at and no type; the ticks run on the virtual
// clock.
class MemoryHarness : public BackendHarness {
 public:
  toolkit::Platform& Platform() override { return platform; }
  double SecondsNow() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  std::optional<std::uint32_t> Shown(toolkit::Form&, int, int) override { return std::nullopt; }
  void MovePointer(toolkit::Form& form, int x, int y) override {
    Queue(form, [x, y](toolkit::FormEvents& events) { events.MouseMove(0, 0, x, y); });
  }
  void PressRightButton(toolkit::Form& form, int x, int y) override {
    Queue(form, [x, y](toolkit::FormEvents& events) { events.MouseDown(2, 0, x, y); });
  }
  void PressKeyA(toolkit::Form& form) override {
    Queue(form, [](toolkit::FormEvents& events) { events.KeyDown(65, 0); });
  }
  void CloseWindow(toolkit::Form& form) override {
    platform.QueueInput([&form] { form.Unload(); });
  }
  std::vector<std::uint32_t> BitmapFile(toolkit::Picture) override { return {}; }
  bool DrawsType() const override { return false; }
  double RefreshInterval() override { return 0; }

 private:
  static void Queue(toolkit::Form& form, std::function<void(toolkit::FormEvents&)> deliver) {
    auto& events = dynamic_cast<toolkit::memory::MemoryForm&>(form).events();
    platform.QueueInput([&events, deliver] { deliver(events); });
  }
};

}  // namespace

BackendHarness& Harness() {
  static MemoryHarness harness;
  return harness;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  toolkit::SetPlatform(&platform);
  const int status = RUN_ALL_TESTS();
  toolkit::SetPlatform(nullptr);
  return status;
}
