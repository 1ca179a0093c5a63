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
TEST_F(WaylandBackend, Arial6PrintsNinePixelsHighAtTheBottom) {
  Recorder recorder;
  auto form = CoveringForm(recorder);
  form->SetFontName(u"Arial");
  form->SetFontSize(6);
  form->SetFontBold(false);
  form->SetForeColor(toolkit::SystemColor(toolkit::kColorGrayText));
  const std::u16string line = u"\u00a9 2026 Equipo. Departamento. Instituci\u00f3n";
  EXPECT_EQ(form->TextHeight(line), 9);
  EXPECT_EQ(form->TextWidth(u"\u00a9 2026 Equipo. Departamento."), 111);
  form->SetCurrentX(0);
  form->SetCurrentY(form->ScaleHeight() - form->TextHeight(line));
  form->Print(line);
  EXPECT_EQ(form->CurrentX(), 0);
  EXPECT_EQ(form->CurrentY(), 480);
  int inked = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (form->Handle()->Pixel(x, y) == toolkit::PixelOf(toolkit::kBlack)) continue;
      EXPECT_GE(y, 471);
      ++inked;
    }
  EXPECT_GT(inked, 50);
}

TEST_F(WaylandBackend, PictureBoxesHoldTheBuiltInPictures) {
  struct Case {
    toolkit::Picture picture;
    int width, height;
  };
  for (const Case& c : {Case{toolkit::Picture::kMarquee1, 115, 117},
                        Case{toolkit::Picture::kMarquee2, 553, 130},
                        Case{toolkit::Picture::kSeal, 140, 128}}) {
    auto box = platform->CreatePictureBox({c.picture, toolkit::kWhite});
    box->SetAutoSize(true);
    box->SetAutoSize(false);
    EXPECT_EQ(box->Width(), c.width);
    EXPECT_EQ(box->Height(), c.height);
    // Our pictures are dark blue: no white or black corner, no white centre.
    const std::uint32_t centre = box->Handle()->Pixel(c.width / 2, c.height / 2);
    EXPECT_NE(centre, toolkit::PixelOf(toolkit::kWhite));
    EXPECT_NE(box->Handle()->Pixel(c.width - 1, c.height - 1), toolkit::PixelOf(toolkit::kWhite));
    const std::uint32_t corner = box->Handle()->Pixel(0, 0);
    // Larger than the bitmap: the picture from the top-left, background beyond.
    box->Resize(c.width + 10, c.height);
    box->Refresh();
    EXPECT_EQ(box->Handle()->Pixel(c.width + 5, 0), toolkit::PixelOf(toolkit::kWhite));
    EXPECT_EQ(box->Handle()->Pixel(0, 0), corner);
  }

  auto drawing = platform->CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  for (int side : {60, 301}) {
    drawing->Resize(side, side);
    drawing->Refresh();
    int plain = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        plain += drawing->Handle()->Pixel(x, y) == toolkit::PixelOf(toolkit::kWhite);
    EXPECT_LT(plain, side * side / 2) << "the drawing fills its box at " << side;
  }

  // Resized before anything is drawn: the drawing at its natural size from
  // the top-left, as if drawn when the box was made; background below it.
  auto natural = platform->CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  auto late = platform->CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  ASSERT_EQ(natural->Width(), 474);
  ASSERT_EQ(natural->Height(), 474);
  late->Resize(300, 500);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{150, 237}, std::pair{299, 473}}) {
    EXPECT_EQ(late->Handle()->Pixel(x, y), natural->Handle()->Pixel(x, y));
  }
  EXPECT_EQ(late->Handle()->Pixel(10, 480), toolkit::PixelOf(toolkit::kWhite));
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
    toolkit::Yield();
    toolkit::DrawLine(*form->Handle(), 10, 100 + frame, 200, 100 + frame, toolkit::kWhite);
    EXPECT_TRUE(wayland.AwaitingFrame()) << "frame " << frame;
    toolkit::YieldFrame();
    EXPECT_FALSE(wayland.AwaitingFrame()) << "frame " << frame;
  }
  form->Unload();
}

}  // namespace

toolkit::Platform& BackendUnderTest() { return *platform; }

double SecondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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
