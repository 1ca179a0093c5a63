// What every forms backend must give the saver's window, its effects and its
// scheduler, on a screen of 640 x 480 pixels at 96 dpi: forms in device
// pixels, drawing that reaches the display at the next yield, frames paced by
// the display, input in form pixels, the built-in pictures, the credit line's
// type, the timer and the end of the program. Each backend's test program
// runs these with its own harness (backend_test.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "backend_test.h"

namespace {

using toolkit::PixelOf;

constexpr std::uint32_t kBlackPixel = PixelOf(toolkit::kBlack);
constexpr std::uint32_t kWhitePixel = PixelOf(toolkit::kWhite);

class Contract : public testing::Test {
 protected:
  void SetUp() override { toolkit::ResetProgramEnded(); }
  void TearDown() override { toolkit::ResetProgramEnded(); }

  static toolkit::Platform& Backend() { return Harness().Platform(); }

  static std::unique_ptr<toolkit::Form> FullScreenForm(Recorder& recorder) {
    toolkit::FormStyle style;
    style.takeAllInput = Harness().FormsTakeAllInput();
    auto form = Backend().CreateForm(recorder, style);
    form->Move(0, 0, Backend().ScreenWidthTwips(), Backend().ScreenHeightTwips());
    return form;
  }

  static std::unique_ptr<toolkit::Form> ShownForm(Recorder& recorder) {
    auto form = FullScreenForm(recorder);
    form->Show();
    Harness().WaitUntilOnScreen(*form);
    return form;
  }

  // Handles events until done or five seconds have gone.
  template <typename Done>
  static bool EventsUntil(Done done) {
    const double deadline = Harness().SecondsNow() + 5;
    while (!done() && Harness().SecondsNow() < deadline) Backend().ProcessPendingEvents();
    return done();
  }

  // Yields until the display shows the pixel, for as long as a window system
  // may take to show a new window; what it then shows.
  static std::optional<std::uint32_t> ShownOnceYielded(toolkit::Form& form, int x, int y,
                                                       std::uint32_t expected) {
    std::optional<std::uint32_t> shown;
    EventsUntil([&] {
      toolkit::YieldEvents();
      shown = Harness().Shown(form, x, y);
      return !shown || *shown == expected;
    });
    return shown;
  }
};

TEST_F(Contract, FormCoversTheScreenInPixels) {
  EXPECT_EQ(Backend().ScreenWidthTwips(), 9600);
  EXPECT_EQ(Backend().ScreenHeightTwips(), 7200);
  EXPECT_EQ(Backend().TwipsPerPixelX(), 15);
  EXPECT_EQ(Backend().TwipsPerPixelY(), 15);
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  EXPECT_EQ(form->ScaleWidth(), 640);
  EXPECT_EQ(form->ScaleHeight(), 480);
  EXPECT_EQ(form->Handle()->Pixel(639, 479), kBlackPixel);
  form->Show();
  form->Show();
  // (A form that takes all input is told at once where the pointer lies.)
  std::erase_if(recorder.events, [](const std::string& e) { return e.starts_with("move "); });
  EXPECT_EQ(recorder.events, std::vector<std::string>{"activate"});
}

// The credit line's font: "Arial" 6 points is nine pixels high at 96 dpi,
// printed in grey and only grey (smoothed in shades of it, never in colour:
// no sub-pixel smoothing),
// within its line at the bottom; a new back colour erases it and takes the
// print position home.
TEST_F(Contract, Arial6PrintsNinePixelsHighInGreyAtTheBottom) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  form->SetFontName(u"Arial");
  form->SetFontSize(6);
  form->SetFontBold(false);
  form->SetForeColor(toolkit::SystemColor(toolkit::kColorGrayText));
  const std::u16string line = u"\u00a9 2026 Equipo. Departamento. Instituci\u00f3n";
  EXPECT_EQ(form->TextHeight(line), 9);
  EXPECT_GT(form->TextWidth(line), 100);
  form->SetCurrentX(0);
  form->SetCurrentY(form->ScaleHeight() - form->TextHeight(line));
  form->Print(line);
  EXPECT_EQ(form->CurrentX(), 0);
  EXPECT_EQ(form->CurrentY(), 480);
  if (Harness().DrawsType()) {
    int inked = 0;
    unsigned strongest = 0;
    int leftmost = 640;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const std::uint32_t pixel = form->Handle()->Pixel(x, y);
        if (pixel == kBlackPixel) continue;
        EXPECT_GE(y, 471);
        const unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        EXPECT_TRUE(r == g && g == b && r <= 128) << std::hex << pixel;
        EXPECT_EQ(pixel >> 24, 0xFFu) << "opaque";
        strongest = std::max(strongest, r);
        leftmost = std::min(leftmost, x);
        ++inked;
      }
    }
    EXPECT_GT(inked, 50);
    EXPECT_GE(strongest, 100u) << "the type reaches its colour, or near it where smoothed";
    EXPECT_LT(leftmost, 3);
  }
  form->SetBackColor(toolkit::kWhite);
  EXPECT_EQ(form->CurrentY(), 0);
  EXPECT_EQ(form->Handle()->Pixel(0, 479), kWhitePixel);
}

// What is drawn, before the window is shown or after, reaches the display at
// the next yields (at the display's pace); after a new size, the surface is
// drawn afresh at it.
TEST_F(Contract, DrawingReachesTheDisplayAtTheNextYield) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  toolkit::Surface tile;
  tile.Reset(20, 10, toolkit::kWhite);
  toolkit::BitBlt(form->Handle(), 10, 10, 20, 10, &tile, 0, 0, toolkit::RasterOp::kSrcCopy);
  form->Show();
  Harness().WaitUntilOnScreen(*form);
  if (!ShownOnceYielded(*form, 10, 10, kWhitePixel)) GTEST_SKIP() << "the backend has no display";
  EXPECT_EQ(Harness().Shown(*form, 10, 10), kWhitePixel);

  toolkit::BitBlt(form->Handle(), 100, 50, 20, 10, &tile, 0, 0, toolkit::RasterOp::kSrcCopy);
  // At most one picture a refresh: a yield soon after the last may leave
  // this one for the next.
  EXPECT_EQ(ShownOnceYielded(*form, 100, 50, kWhitePixel), kWhitePixel);
  EXPECT_EQ(Harness().Shown(*form, 119, 59), kWhitePixel);
  EXPECT_EQ(Harness().Shown(*form, 120, 50), kBlackPixel);

  form->Move(0, 0, 4800, 3600);
  ASSERT_EQ(form->ScaleWidth(), 320);
  EXPECT_EQ(form->Handle()->Pixel(100, 50), kBlackPixel);
  toolkit::BitBlt(form->Handle(), 300, 200, 20, 10, &tile, 0, 0, toolkit::RasterOp::kSrcCopy);
  EXPECT_EQ(ShownOnceYielded(*form, 319, 209, kWhitePixel), kWhitePixel);
  EXPECT_EQ(Harness().Shown(*form, 100, 50), kBlackPixel);
}

// A frame's yield shows its picture and returns once the display has taken
// it, one refresh after the frame before, so that every step of a slide is
// seen. (Only a lower bound on the time: a busy machine can only add to it.)
TEST_F(Contract, FrameYieldsKeepToTheDisplay) {
  Recorder recorder;
  auto form = ShownForm(recorder);
  toolkit::Surface dot;
  dot.Reset(1, 1, toolkit::kWhite);
  ShownOnceYielded(*form, 0, 0, kBlackPixel);
  constexpr int kFrames = 12;
  const double start = Harness().SecondsNow();
  for (int i = 0; i < kFrames; ++i) {
    toolkit::BitBlt(form->Handle(), i, 0, 1, 1, &dot, 0, 0, toolkit::RasterOp::kSrcCopy);
    toolkit::YieldFrame();
    const std::optional<std::uint32_t> shown = Harness().Shown(*form, i, 0);
    if (shown) {
      EXPECT_EQ(*shown, kWhitePixel) << "frame " << i;
    }
  }
  const double interval = Harness().RefreshInterval();
  EXPECT_GE(Harness().SecondsNow() - start, (kFrames - 1) * interval * 0.95);
}

TEST_F(Contract, InputReachesTheHandlersInFormPixels) {
  if (!Harness().GivesInput()) GTEST_SKIP() << "the harness gives no input (its e2e test does)";
  Recorder recorder;
  auto form = ShownForm(recorder);
  // Each in turn, once the one before has reached the form. The window
  // system may add movements of its own, where the pointer lies, and a key
  // may come from more than one device.
  const auto arrived = [&](const std::string& event) {
    return EventsUntil([&] {
      toolkit::YieldEvents();
      return std::find(recorder.events.begin(), recorder.events.end(), event) !=
             recorder.events.end();
    });
  };
  const std::string key = "key " + std::to_string(Harness().KeyCodeOfA()) + " 0";
  Harness().MovePointer(*form, 30, 40);
  EXPECT_TRUE(arrived("move 30,40"));
  Harness().PressRightButton(*form, 31, 41);
  EXPECT_TRUE(arrived("down 2 31,41"));
  Harness().PressKeyA(*form);
  EXPECT_TRUE(arrived(key));
  std::vector<std::string> ours;
  for (const std::string& event : recorder.events) {
    if (event == "activate" || (event.starts_with("move ") && event != "move 30,40")) continue;
    if (std::find(ours.begin(), ours.end(), event) == ours.end()) ours.push_back(event);
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"move 30,40", "down 2 31,41", key})) << ::testing::PrintToString(recorder.events);
  // Closing the window unloads the form; nothing is handled after the end.
  Harness().CloseWindow(*form);
  EventsUntil([&] {
    if (!toolkit::ProgramHasEnded()) Backend().ProcessPendingEvents();
    return toolkit::ProgramHasEnded();
  });
  EXPECT_EQ(recorder.events.back(), "unload");
  EXPECT_TRUE(toolkit::ProgramHasEnded());
}

// The bitmaps at their own sizes and pixels, the picture from the top-left
// of a larger box and the background beyond; an empty box of the window
// colour.
TEST_F(Contract, PictureBoxesHoldTheBuiltInBitmaps) {
  const struct {
    toolkit::Picture picture;
    int width, height;
  } bitmaps[] = {{toolkit::Picture::kMarquee1, 115, 117},
                 {toolkit::Picture::kMarquee2, 553, 130},
                 {toolkit::Picture::kSeal, 140, 128}};
  for (const auto& b : bitmaps) {
    SCOPED_TRACE(b.width);
    auto box = Backend().CreatePictureBox({b.picture, toolkit::kWhite});
    box->SetAutoSize(true);
    box->SetAutoSize(false);
    ASSERT_EQ(box->Width(), b.width);
    ASSERT_EQ(box->Height(), b.height);
    const std::vector<std::uint32_t> held(box->Handle()->Bits(),
                                          box->Handle()->Bits() + b.width * b.height);
    const std::vector<std::uint32_t> file = Harness().BitmapFile(b.picture);
    if (!file.empty()) {
      EXPECT_EQ(held, file);
    }
    box->Resize(b.width + 10, b.height);
    box->Refresh();
    EXPECT_EQ(box->Handle()->Pixel(b.width + 5, 0), kWhitePixel);
    EXPECT_EQ(box->Handle()->Pixel(0, 0), held[0]);
  }

  auto empty = Backend().CreatePictureBox(
      {toolkit::Picture::kNone, toolkit::SystemColor(toolkit::kColorWindow)});
  EXPECT_EQ(empty->Width(), 0);
  empty->Resize(5, 4);
  empty->Refresh();
  EXPECT_EQ(empty->Handle()->Pixel(4, 3), kWhitePixel);
}

// The puzzle's drawing: 474 pixels square at its natural size, scaled to its
// box at any size and filling it; resized, what it held stays at the top-left
// and new area is background.
TEST_F(Contract, PictureBoxesScaleTheDrawingToTheirSize) {
  auto drawing = Backend().CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  ASSERT_EQ(drawing->Width(), 474);
  ASSERT_EQ(drawing->Height(), 474);
  const bool realPictures = !Harness().BitmapFile(toolkit::Picture::kMarquee1).empty();
  if (realPictures) {
    // The sun's red heart in the middle, the navy frame along the edges.
    EXPECT_EQ(drawing->Handle()->Pixel(237, 250), PixelOf({0xe6, 0x39, 0x46}));
    for (auto [x, y] : {std::pair{1, 200}, {472, 300}, {300, 1}, {100, 472}}) {
      EXPECT_EQ(drawing->Handle()->Pixel(x, y), PixelOf({0x14, 0x21, 0x3d})) << x << "," << y;
    }
  }
  for (int side : {60, 301, 1071}) {
    drawing->Resize(side, side);
    drawing->Refresh();
    ASSERT_EQ(drawing->Width(), side);
    int plain = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) plain += drawing->Handle()->Pixel(x, y) == kWhitePixel;
    EXPECT_LT(plain, side * side / 20) << "the drawing fills its box at " << side;
  }
  if (realPictures) {
    EXPECT_EQ(drawing->Handle()->Pixel(1069, 535), PixelOf({0x14, 0x21, 0x3d}));
    // Edges smoothed: colours between the navy frame and the cells' yellow.
    std::vector<std::uint32_t> edge;
    for (int x = 0; x < 1071; ++x) edge.push_back(drawing->Handle()->Pixel(x, 1071 * 6 / 474));
    std::sort(edge.begin(), edge.end());
    EXPECT_GT(std::unique(edge.begin(), edge.end()) - edge.begin(), 6) << "smoothed edges";
  }

  auto natural = Backend().CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  auto resized = Backend().CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  resized->Resize(300, 500);
  EXPECT_EQ(resized->Width(), 300);
  for (auto [x, y] : {std::pair{0, 0}, {150, 237}, {299, 473}}) {
    EXPECT_EQ(resized->Handle()->Pixel(x, y), natural->Handle()->Pixel(x, y));
  }
  EXPECT_EQ(resized->Handle()->Pixel(10, 480), kWhitePixel);
}

// The timer's rules, in the tick clock's logical time: each tick starts at
// least its interval after the end of the one before (the scheduler's way:
// off at the start of its tick, on at the end), none comes before its time
// has come for real (a tick may be late by a refresh, never early), the
// event loop wakes no more often than the ticks come, and a timer that is
// off never fires.
TEST_F(Contract, TicksKeepTheirTimesNeverRunAheadAndNeverFireWhileOff) {
  Recorder recorder;
  auto form = ShownForm(recorder);
  toolkit::Surface dot;
  dot.Reset(1, 1, toolkit::kWhite);
  toolkit::TickClock& clock = Backend().Ticks();
  struct Tick {
    toolkit::TimePoint logical, real, end;
  };
  constexpr std::size_t kTicks = 40;
  std::vector<Tick> ticks;
  std::unique_ptr<toolkit::Timer> timer, quit;
  timer = Backend().CreateTimer([&] {
    ticks.push_back({clock.LogicalNow(), Backend().Now(), {}});
    timer->SetEnabled(false);
    toolkit::YieldEvents();
    toolkit::BitBlt(form->Handle(), static_cast<int>(ticks.size()), 10, 1, 1, &dot, 0, 0,
                    toolkit::RasterOp::kSrcCopy);
    toolkit::YieldEvents();
    ticks.back().end = clock.LogicalNow();
    if (ticks.size() == kTicks) {
      // Off for good: another timer ends the loop well after this one's
      // interval.
      quit->SetEnabled(true);
      return;
    }
    timer->SetEnabled(true);
  });
  quit = Backend().CreateTimer([&] { Backend().QuitEventLoop(0); });
  quit->SetInterval(40);
  timer->SetInterval(10);
  EXPECT_FALSE(timer->Enabled());
  // What earlier cases left pending (a window closed, a quit of theirs)
  // is theirs.
  Backend().ProcessPendingEvents();
  const long waitsBefore = clock.Waits();
  timer->SetEnabled(true);
  EXPECT_EQ(Backend().RunEventLoop(), 0);
  ASSERT_EQ(ticks.size(), kTicks);
  EXPECT_FALSE(timer->Enabled());
  using std::chrono::milliseconds;
  for (std::size_t i = 1; i < kTicks; ++i) {
    SCOPED_TRACE("tick " + std::to_string(i));
    // (Half a millisecond less for a backend that still runs a system
    // timer of its own, which may fire that early.)
    EXPECT_GE(ticks[i].logical - ticks[i - 1].end, std::chrono::microseconds(9500));
    // A display refreshes within 50 ms.
    EXPECT_GE(ticks[i].real - ticks[0].real,
              ticks[i].logical - ticks[0].logical - milliseconds(50));
  }
  // (A compositor's news of its own may add a few.)
  EXPECT_LE(clock.Waits() - waitsBefore, static_cast<long>(kTicks) * 3 / 2 + 3);
}

// A handler that ends the program and then yields unwinds out of the tick;
// the event loop returns the status and the rest of the handler never runs.
TEST_F(Contract, EndingTheProgramInsideATickLeavesTheEventLoop) {
  bool after = false;
  auto timer = Backend().CreateTimer([&] {
    toolkit::EndProgram(0);
    toolkit::YieldEvents();
    after = true;
  });
  timer->SetInterval(1);
  timer->SetEnabled(true);
  EXPECT_EQ(Backend().RunEventLoop(), 0);
  EXPECT_FALSE(after);
  EXPECT_TRUE(toolkit::ProgramHasEnded());
}

}  // namespace
