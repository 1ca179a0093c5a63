// The Qt backend on the offscreen platform, one screen of 640 x 480 pixels at
// 96 dpi (9600 x 7200 twips).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backend_test.h"
#include "toolkit/qt/qt_form.h"
#include "toolkit/qt/qt_frame_clock.h"
#include "toolkit/qt/qt_picture_box.h"
#include "offscreen_screen.h"
#include "toolkit/toolkit.h"

namespace {

toolkit::Platform* platform = nullptr;
int pixelRatio = 1;  // the screen's device pixels per logical pixel


class QtBackend : public testing::Test {
 protected:
  void SetUp() override { toolkit::ResetProgramEnded(); }
  void TearDown() override { toolkit::ResetProgramEnded(); }

  std::unique_ptr<toolkit::Form> FullScreenForm(Recorder& recorder, bool grab = false) {
    toolkit::FormStyle style;
    style.grabInput = grab;
    auto form = platform->CreateForm(recorder, style);
    form->Move(0, 0, platform->ScreenWidthTwips(), platform->ScreenHeightTwips());
    return form;
  }
  static QWindow* WindowOf(toolkit::Form& form) { return dynamic_cast<QWindow*>(&form); }
  // What the window system shows of the form, in device pixels.
  static QImage Shown(toolkit::Form& form) {
    QWindow* window = WindowOf(form);
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(
        QImage::Format_RGB32);
  }
};

TEST_F(QtBackend, FormCoversTheScreenInPixels) {
  EXPECT_EQ(platform->ScreenWidthTwips(), 9600);
  EXPECT_EQ(platform->ScreenHeightTwips(), 7200);
  EXPECT_EQ(platform->TwipsPerPixelX(), 15);
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  EXPECT_EQ(form->ScaleWidth(), 640);
  EXPECT_EQ(form->ScaleHeight(), 480);
  EXPECT_EQ(form->Handle()->Pixel(639, 479), toolkit::PixelOf(toolkit::kBlack));
  form->Show();
  form->Show();
  EXPECT_EQ(recorder.events, std::vector<std::string>{"activate"});
  EXPECT_EQ(WindowOf(*form)->geometry(), QRect(0, 0, 640, 480));
}

// Run at a device pixel ratio of 1 and, by itself, of 2: the form's surface
// is in device pixels, shown 1:1, and a point size gives as many device
// pixels as without a scale factor (Arial 6 is 9 pixels high).
TEST_F(QtBackend, SurfaceIsInDevicePixels) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowOf(*form)));
  EXPECT_EQ(WindowOf(*form)->geometry(), QRect(0, 0, 640, 480));
  EXPECT_EQ(form->ScaleWidth(), 640 * pixelRatio);
  EXPECT_EQ(form->ScaleHeight(), 480 * pixelRatio);
  form->SetFontName(u"Arial");
  form->SetFontSize(6);
  form->SetFontBold(false);
  EXPECT_EQ(form->TextHeight(u"x"), 9);
  // Liberation Sans, as at a ratio of 1.
  EXPECT_EQ(form->TextWidth(u"\u00a9 2026 Equipo. Departamento."), 111);
  toolkit::Surface dot;
  dot.Reset(1, 1, toolkit::kWhite);
  toolkit::BitBlt(form->Handle(), 3, 3, 1, 1, &dot, 0, 0, toolkit::RasterOp::kSrcCopy);
  toolkit::YieldEvents();
  // The image the window hands to the window system (the offscreen
  // platform's screen grab stops at the logical size under a scale factor).
  const QImage shown = dynamic_cast<QtForm&>(*form).WindowImage();
  ASSERT_EQ(shown.width(), 640 * pixelRatio);
  EXPECT_EQ(shown.pixel(3, 3), 0xFFFFFFFFu);
  EXPECT_EQ(shown.pixel(2, 3), 0xFF000000u);
  EXPECT_EQ(shown.pixel(4, 3), 0xFF000000u);
  EXPECT_EQ(shown.pixel(3, 4), 0xFF000000u);
}

TEST_F(QtBackend, Arial6PrintsNinePixelsHighAtTheBottom) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  form->SetFontName(u"Arial");
  form->SetFontSize(6);
  form->SetFontBold(false);
  form->SetForeColor(toolkit::SystemColor(toolkit::kColorGrayText));
  const std::u16string line = u"\u00a9 2026 Equipo. Departamento. Instituci\u00f3n";
  EXPECT_EQ(form->TextHeight(line), 9);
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
  form->SetBackColor(toolkit::kWhite);
  EXPECT_EQ(form->CurrentY(), 0);
  EXPECT_EQ(form->Handle()->Pixel(0, 479), toolkit::PixelOf(toolkit::kWhite));
}

// The form draws straight into the window's image, which the yield hands to
// the window system; a new size after the window is shown keeps it so.
TEST_F(QtBackend, DrawingReachesTheWindowAtTheNextYield) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  toolkit::Surface tile;
  tile.Reset(20, 10, toolkit::kWhite);
  // Drawn before the window exists: shown once it is.
  toolkit::BitBlt(form->Handle(), 10, 10, 20, 10, &tile, 0, 0, toolkit::RasterOp::kSrcCopy);
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowOf(*form)));
  toolkit::YieldEvents();
  EXPECT_TRUE(dynamic_cast<QtForm&>(*form).DrawsIntoWindowImage());
  EXPECT_EQ(Shown(*form).pixel(10, 10), 0xFFFFFFFFu);

  toolkit::BitBlt(form->Handle(), 100, 50, 20, 10, &tile, 0, 0, toolkit::RasterOp::kSrcCopy);
  toolkit::YieldEvents();
  QImage shown = Shown(*form);
  EXPECT_EQ(shown.pixel(100, 50), 0xFFFFFFFFu);
  EXPECT_EQ(shown.pixel(119, 59), 0xFFFFFFFFu);
  EXPECT_EQ(shown.pixel(120, 50), 0xFF000000u);

  form->Move(0, 0, 4800, 3600);
  ASSERT_EQ(form->ScaleWidth(), 320);
  EXPECT_EQ(form->Handle()->Pixel(100, 50), toolkit::PixelOf(toolkit::kBlack));
  toolkit::BitBlt(form->Handle(), 300, 200, 20, 10, &tile, 0, 0, toolkit::RasterOp::kSrcCopy);
  toolkit::YieldEvents();
  shown = Shown(*form);
  ASSERT_EQ(shown.width(), 320);
  EXPECT_EQ(shown.pixel(319, 209), 0xFFFFFFFFu);
  EXPECT_EQ(shown.pixel(100, 50), 0xFF000000u);
  EXPECT_TRUE(dynamic_cast<QtForm&>(*form).DrawsIntoWindowImage());
}

TEST_F(QtBackend, InputReachesTheHandlersInFormPixels) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  form->Show();
  QWindow* widget = WindowOf(*form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
  QTest::mouseMove(widget, QPoint(30, 40));
  QTest::mousePress(widget, Qt::RightButton, Qt::NoModifier, QPoint(31, 41));
  QTest::keyPress(widget, Qt::Key_A, Qt::ShiftModifier);
  toolkit::YieldEvents();
  std::erase(recorder.events, "activate");
  ASSERT_GE(recorder.events.size(), 3u);
  EXPECT_EQ(recorder.events.front(), "move 30,40");
  EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(), "down 2 31,41"),
            recorder.events.end());
  EXPECT_EQ(recorder.events.back(), "key " + std::to_string(Qt::Key_A) + " 1");
  // Closing the window unloads the form; nothing is handled after the end.
  widget->close();
  EXPECT_EQ(recorder.events.back(), "unload");
  EXPECT_TRUE(toolkit::ProgramHasEnded());
}

TEST_F(QtBackend, PictureBoxesHoldTheBuiltInPictures) {
  const std::pair<toolkit::Picture, QSize> bitmaps[] = {
      {toolkit::Picture::kMarquee1, QSize(115, 117)},
      {toolkit::Picture::kMarquee2, QSize(553, 130)},
      {toolkit::Picture::kSeal, QSize(140, 128)}};
  for (auto [name, size] : bitmaps) {
    auto box = platform->CreatePictureBox({name, toolkit::kWhite});
    box->SetAutoSize(true);
    box->SetAutoSize(false);
    EXPECT_EQ(box->Width(), size.width());
    EXPECT_EQ(box->Height(), size.height());
    const QImage picture = QImage(QtPictureResource(name)).convertToFormat(QImage::Format_RGB32);
    for (QPoint p : {QPoint(0, 0), QPoint(size.width() / 2, size.height() / 2),
                     QPoint(size.width() - 1, size.height() - 1)}) {
      EXPECT_EQ(box->Handle()->Pixel(p.x(), p.y()), picture.pixel(p))
          << QtPictureResource(name).toStdString();
    }
    // Larger than the bitmap: the picture from the top-left, background beyond.
    box->Resize(size.width() + 10, size.height());
    box->Refresh();
    EXPECT_EQ(box->Handle()->Pixel(size.width() + 5, 0), toolkit::PixelOf(toolkit::kWhite));
    EXPECT_EQ(box->Handle()->Pixel(0, 0), picture.pixel(0, 0));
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
  EXPECT_EQ(late->Width(), 300);
  for (QPoint p : {QPoint(0, 0), QPoint(150, 237), QPoint(299, 473)}) {
    EXPECT_EQ(late->Handle()->Pixel(p.x(), p.y()), natural->Handle()->Pixel(p.x(), p.y()));
  }
  EXPECT_EQ(late->Handle()->Pixel(10, 480), toolkit::PixelOf(toolkit::kWhite));

  auto empty = platform->CreatePictureBox({toolkit::Picture::kNone, toolkit::SystemColor(toolkit::kColorWindow)});
  EXPECT_EQ(empty->Width(), 0);
  empty->Resize(5, 4);
  empty->Refresh();
  EXPECT_EQ(empty->Handle()->Pixel(4, 3), toolkit::PixelOf(toolkit::kWhite));
}

// An idle drawing gives back its pixels and draws them again when read; one
// drawn into since its last refresh keeps them.
TEST_F(QtBackend, IdleDrawingsComeBackAsTheyWere) {
  auto plain = platform->CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  auto marked = platform->CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  for (auto* box : {plain.get(), marked.get()}) {
    box->Resize(200, 200);
    box->Refresh();
  }
  std::vector<std::uint32_t> before(plain->Handle()->Bits(), plain->Handle()->Bits() + 200 * 200);
  toolkit::DrawLine(*marked->Handle(), 0, 5, 199, 5, toolkit::Color{1, 2, 3});
  QtPictureBox::ReleaseIdle();
  const std::vector<std::uint32_t> after(plain->Handle()->Bits(),
                                         plain->Handle()->Bits() + 200 * 200);
  EXPECT_EQ(after, before);
  EXPECT_EQ(marked->Handle()->Pixel(100, 5), toolkit::PixelOf(toolkit::Color{1, 2, 3}));
  EXPECT_EQ(marked->Handle()->Pixel(100, 100), before[100 * 200 + 100]);
  // Released and then refreshed at another size: drawn once, at that size.
  QtPictureBox::ReleaseIdle();
  plain->Resize(50, 50);
  plain->Refresh();
  EXPECT_EQ(plain->Width(), 50);
  EXPECT_NE(plain->Handle()->Pixel(25, 25), toolkit::PixelOf(toolkit::kBlack));
}

// When the display takes each picture: on the grid of refreshes while frames
// keep up, with the pending refresh for pictures that come faster than the
// display (however many), a whole refresh on for a frame too late for the
// next one.
TEST(QtFrameClockTest, PicturesAreTakenOnTheGridOfRefreshes) {
  using namespace std::chrono_literals;
  using Time = QtFrameClock::Clock::time_point;
  const auto interval = 16ms;
  const Time t0 = Time{} + 100s;  // on the clock's grid, as every 16 ms from its start
  const struct {
    const char* what;
    std::vector<QtFrameClock::Clock::duration> presents;  // after t0
    QtFrameClock::Clock::duration taken;                  // after t0
  } cases[] = {
      {"the first picture", {0ms}, 16ms},
      {"a run of frames, each drawn a little after the refresh before",
       {0ms, 17ms, 33ms, 49ms, 66ms}, 80ms},
      {"a hundred pictures within one refresh", std::vector<QtFrameClock::Clock::duration>(100, 3ms), 16ms},
      {"pictures every millisecond", {0ms, 1ms, 2ms, 3ms, 4ms, 5ms, 15ms, 16ms, 17ms}, 32ms},
      {"a frame more than half a refresh late", {0ms, 25ms}, 48ms},
      {"a frame less than half a refresh late", {0ms, 21ms}, 32ms},
      {"after a pause, on the same grid", {0ms, 1000ms}, 1008ms},
  };
  for (const auto& c : cases) {
    QtFrameClock clock;
    for (auto at : c.presents) clock.Presented(t0 + at, interval);
    EXPECT_EQ(clock.Taken() - t0, c.taken) << c.what;
  }
}

// On a display a frame's yield returns once the display has taken what it
// presented, one refresh after the one before; the offscreen platform has no
// display and never waits.
TEST_F(QtBackend, FrameYieldsKeepToTheDisplay) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowOf(*form)));
  const bool display = QGuiApplication::platformName() != QLatin1String("offscreen");
  EXPECT_EQ(QtFrameClock::Paces(), display);
  const auto interval = QtFrameClock::RefreshInterval(WindowOf(*form)->screen());
  EXPECT_EQ(interval, std::chrono::nanoseconds(16'666'666)) << "Xvfb and offscreen report 60 Hz";
  toolkit::Surface dot;
  dot.Reset(1, 1, toolkit::kWhite);
  constexpr int kFrames = 12;
  const auto start = QtFrameClock::Clock::now();
  for (int i = 0; i < kFrames; ++i) {
    toolkit::BitBlt(form->Handle(), i, 0, 1, 1, &dot, 0, 0, toolkit::RasterOp::kSrcCopy);
    toolkit::YieldFrame();
  }
  if (!display) return;
  EXPECT_GE(QtFrameClock::Clock::now() - start, (kFrames - 1) * interval);
  // Nothing new to show: no wait once the last picture was taken.
  const auto idle = QtFrameClock::Clock::now();
  toolkit::YieldFrame();
  EXPECT_LT(QtFrameClock::Clock::now() - idle, interval);
  // Between two frames an ordinary yield shows nothing of the frame being
  // drawn; the frame's end shows it, and so does the event loop's next wait.
  toolkit::BitBlt(form->Handle(), 20, 0, 1, 1, &dot, 0, 0, toolkit::RasterOp::kSrcCopy);
  toolkit::YieldEvents();
  EXPECT_EQ(Shown(*form).pixel(20, 0), 0xFF000000u);
  toolkit::YieldFrame();
  EXPECT_EQ(Shown(*form).pixel(20, 0), 0xFFFFFFFFu);
  toolkit::BitBlt(form->Handle(), 21, 0, 1, 1, &dot, 0, 0, toolkit::RasterOp::kSrcCopy);
  toolkit::YieldEvents();
  EXPECT_EQ(Shown(*form).pixel(21, 0), 0xFF000000u);
  {
    // An event loop that sleeps, as the program's does between ticks (Qt's
    // test waits never do).
    QEventLoop loop;
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
  }
  EXPECT_EQ(Shown(*form).pixel(21, 0), 0xFFFFFFFFu);
  toolkit::BitBlt(form->Handle(), 22, 0, 1, 1, &dot, 0, 0, toolkit::RasterOp::kSrcCopy);
  toolkit::YieldEvents();
  EXPECT_EQ(Shown(*form).pixel(22, 0), 0xFFFFFFFFu) << "no frame since the loop waited";
}

}  // namespace

toolkit::Platform& BackendUnderTest() { return *platform; }

double SecondsNow() {
  static const QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return static_cast<double>(clock.nsecsElapsed()) * 1e-9;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (const char* ratio = std::getenv("QT_BACKEND_TEST_DPR")) pixelRatio = std::atoi(ratio);
  // A dense screen as a desktop has one: the screen in device pixels, scaled
  // by Qt, so that windows and their backing stores have the ratio too.
  OffscreenScreen screen(640 * pixelRatio, 480 * pixelRatio);
  if (pixelRatio != 1) setenv("QT_SCALE_FACTOR", std::to_string(pixelRatio).c_str(), 1);
  // On X (QT_BACKEND_TEST_ON_X) the window system shows what the server
  // received, which tells whether each flush really reached it.
  if (std::getenv("QT_BACKEND_TEST_ON_X") != nullptr) unsetenv("QT_QPA_PLATFORM");
  auto backend = toolkit::CreateDesktopPlatform(argc, argv);
  platform = backend.get();
  toolkit::SetPlatform(platform);
  const int status = RUN_ALL_TESTS();
  toolkit::SetPlatform(nullptr);
  backend.reset();
  return status;
}
