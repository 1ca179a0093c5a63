// The Wayland backend on a headless compositor with two outputs, 640 x 480
// listed first and 320 x 240 (wayland_backend_on_sway.sh starts it).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "backend_test.h"
#include "toolkit/toolkit.h"
#include "toolkit/wayland/wayland_form.h"
#include "toolkit/wayland/wayland_platform.h"

namespace {

WaylandPlatform* platform = nullptr;

class WaylandBackend : public testing::Test {
 protected:
  void SetUp() override { toolkit::ResetProgramEnded(); }
  void TearDown() override { toolkit::ResetProgramEnded(); }

  std::unique_ptr<toolkit::Form> CoveringForm(Recorder& recorder) {
    toolkit::FormStyle style;
    style.coverScreens = true;
    auto form = platform->CreateForm(recorder, style);
    form->Move(0, 0, platform->ScreenWidthTwips(), platform->ScreenHeightTwips());
    return form;
  }
};

TEST_F(WaylandBackend, FormCoversTheFirstOutputInPixels) {
  EXPECT_EQ(platform->Display().Outputs().size(), 2u);
  EXPECT_EQ(platform->ScreenWidthTwips(), 9600);
  EXPECT_EQ(platform->ScreenHeightTwips(), 7200);
  EXPECT_EQ(platform->TwipsPerPixelX(), 15);
  Recorder recorder;
  auto form = CoveringForm(recorder);
  form->Show();
  EXPECT_EQ(form->ScaleWidth(), 640);
  EXPECT_EQ(form->ScaleHeight(), 480);
  EXPECT_EQ(form->Handle()->Pixel(639, 479), toolkit::PixelOf(toolkit::kBlack));
  form->Show();
  EXPECT_EQ(recorder.events, std::vector<std::string>{"activate"});
  form->Unload();
  EXPECT_EQ(recorder.events.back(), "unload");
}

// The same measures as the Qt backend's, from the same face.
TEST_F(WaylandBackend, TextIsAsWideAsQtsFromTheSameFace) {
  Recorder recorder;
  auto form = CoveringForm(recorder);
  form->SetFontName(u"Arial");
  form->SetFontSize(6);
  form->SetFontBold(false);
  EXPECT_EQ(form->TextWidth(u"\u00a9 2026 Equipo. Departamento."), 111);
}

// A frame's yield returns once the compositor has taken the picture, and
// the drawing between two frames waits for the next one.
TEST_F(WaylandBackend, FrameYieldsReturnOnceTheCompositorTookThePicture) {
  Recorder recorder;
  auto form = CoveringForm(recorder);
  form->Show();
  auto& wayland = dynamic_cast<WaylandForm&>(*form);
  for (int frame = 0; frame < 5; ++frame) {
    toolkit::DrawLine(*form->Handle(), 10, 10 + frame, 200, 10 + frame, toolkit::kWhite);
    toolkit::YieldEvents();
    toolkit::DrawLine(*form->Handle(), 10, 100 + frame, 200, 100 + frame, toolkit::kWhite);
    EXPECT_TRUE(wayland.AwaitingFrame()) << "frame " << frame;
    toolkit::YieldFrame();
    EXPECT_FALSE(wayland.AwaitingFrame()) << "frame " << frame;
  }
  form->Unload();
}

// The second output only shows black: one pixel scaled to it, no buffer
// of its size. The first output's drawing takes turns with a second
// buffer only while sway holds the first (each until the next picture
// comes), and never with more, however many pictures go.
TEST_F(WaylandBackend, BlackOutputsTakeOnePixelAndTheDrawingTwoBuffersAtMost) {
  Recorder recorder;
  auto form = CoveringForm(recorder);
  form->Show();
  auto& wayland = dynamic_cast<WaylandForm&>(*form);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (wayland.Buffers().largestBlackWidth == 0 && std::chrono::steady_clock::now() < deadline) {
    toolkit::YieldEvents();
  }
  EXPECT_EQ(wayland.Buffers().largestBlackWidth, 1);
  EXPECT_EQ(wayland.Buffers().largestBlackHeight, 1);
  EXPECT_EQ(wayland.Buffers().drawing, 1) << "before the first picture is taken";
  for (int frame = 0; frame < 30; ++frame) {
    toolkit::DrawLine(*form->Handle(), 10 + frame, 10, 10 + frame, 200, toolkit::kWhite);
    toolkit::YieldFrame();
  }
  EXPECT_GE(wayland.Buffers().drawing, 1);
  EXPECT_LE(wayland.Buffers().drawing, 2);
  // What the buffers took turns with holds every frame's line.
  for (int frame = 0; frame < 30; ++frame) {
    EXPECT_EQ(form->Handle()->Pixel(10 + frame, 100), toolkit::PixelOf(toolkit::kWhite)) << frame;
  }
  EXPECT_EQ(form->Handle()->Pixel(50, 100), toolkit::PixelOf(toolkit::kBlack));
  form->Unload();
}

}  // namespace

namespace {

// The harness of the shared cases. A Wayland client sees nothing of the
// screen and makes no input of its own: what the compositor shows, and input
// from its seat, are checked end to end (tests/e2e/wayland_e2e.sh).
class WaylandHarness : public BackendHarness {
 public:
  toolkit::Platform& Platform() override { return *platform; }
  double SecondsNow() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  std::optional<std::uint32_t> Shown(toolkit::Form&, int, int) override { return std::nullopt; }
  void MovePointer(toolkit::Form&, int, int) override {}
  void PressRightButton(toolkit::Form&, int, int) override {}
  void PressKeyA(toolkit::Form&) override {}
  void CloseWindow(toolkit::Form& form) override { form.Unload(); }
  bool GivesInput() const override { return false; }
  std::vector<std::uint32_t> BitmapFile(toolkit::Picture) override { return {}; }
  double RefreshInterval() override { return 0; }
};

}  // namespace

BackendHarness& Harness() {
  static WaylandHarness harness;
  return harness;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string reason;
  std::unique_ptr<toolkit::Platform> made = CreateWaylandPlatform(argc, argv, reason);
  if (!made) {
    std::fprintf(stderr, "wayland_backend_test: %s\n", reason.c_str());
    return 1;
  }
  platform = dynamic_cast<WaylandPlatform*>(made.get());
  toolkit::SetPlatform(made.get());
  const int status = RUN_ALL_TESTS();
  toolkit::SetPlatform(nullptr);
  return status;
}
