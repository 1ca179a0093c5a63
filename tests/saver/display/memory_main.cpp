// The effect tests on the memory backend: a 640 x 480 screen unless a test
// asks for another, pictures that are test patterns.
#include <gtest/gtest.h>

#include "display/credits.h"
#include "effect_backend.h"
#include "toolkit/memory/memory_backend.h"

namespace {

class MemoryEffectBackend : public EffectBackend {
 public:
  MemoryEffectBackend() : platform_(std::make_unique<toolkit::memory::MemoryPlatform>()) {}
  toolkit::Platform& platform() override { return *platform_; }
  bool IsMemory() const override { return true; }
  void SetScreen(int width, int height) override {
    platform_ = std::make_unique<toolkit::memory::MemoryPlatform>(width, height);
  }
  long FrameYieldCount() const override { return platform_->frameYieldCount(); }
  toolkit::memory::MemoryPlatform& memory() { return *platform_; }

 private:
  std::unique_ptr<toolkit::memory::MemoryPlatform> platform_;
};

}  // namespace

EffectBackend& Backend() {
  static MemoryEffectBackend backend;
  return backend;
}

toolkit::memory::MemoryPlatform& MemoryBackendPlatform() {
  return static_cast<MemoryEffectBackend&>(Backend()).memory();
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  InitCreditTexts();
  return RUN_ALL_TESTS();
}
