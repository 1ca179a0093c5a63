// The Qt backend on the offscreen platform, one screen of 640 x 480 pixels at
// 96 dpi (9600 x 7200 twips).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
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
    style.takeAllInput = grab;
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

// Between two frames an ordinary yield shows nothing of the frame being
// drawn; the frame's end shows it, and so does the event loop's next wait
// once the display may take another picture.
// The offscreen platform has no display and never holds a frame back.
TEST_F(QtBackend, OrdinaryYieldsBetweenFramesHoldTheFrameBack) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowOf(*form)));
  const bool display = QGuiApplication::platformName() != QLatin1String("offscreen");
  EXPECT_EQ(QtFrameClock::Paces(), display);
  EXPECT_EQ(QtFrameClock::RefreshInterval(WindowOf(*form)->screen()),
            std::chrono::nanoseconds(16'666'666))
      << "Xvfb and offscreen report 60 Hz";
  if (!display) return;
  toolkit::Surface dot;
  dot.Reset(1, 1, toolkit::kWhite);
  toolkit::BitBlt(form->Handle(), 19, 0, 1, 1, &dot, 0, 0, toolkit::RasterOp::kSrcCopy);
  toolkit::YieldFrame();
  toolkit::BitBlt(form->Handle(), 20, 0, 1, 1, &dot, 0, 0, toolkit::RasterOp::kSrcCopy);
  toolkit::YieldEvents();
  EXPECT_EQ(Shown(*form).pixel(20, 0), 0xFF000000u);
  toolkit::YieldFrame();
  EXPECT_EQ(Shown(*form).pixel(20, 0), 0xFFFFFFFFu);
  toolkit::BitBlt(form->Handle(), 21, 0, 1, 1, &dot, 0, 0, toolkit::RasterOp::kSrcCopy);
  toolkit::YieldEvents();
  EXPECT_EQ(Shown(*form).pixel(21, 0), 0xFF000000u);
  // The event loop's waits, as the program's between ticks (each ends at an
  // event, or at its time).
  const toolkit::TimePoint waitEnd = platform->Now() + std::chrono::milliseconds(30);
  while (platform->Now() < waitEnd) platform->WaitForEvents(waitEnd);
  EXPECT_EQ(Shown(*form).pixel(21, 0), 0xFFFFFFFFu);
  toolkit::BitBlt(form->Handle(), 22, 0, 1, 1, &dot, 0, 0, toolkit::RasterOp::kSrcCopy);
  toolkit::YieldEvents();
  EXPECT_EQ(Shown(*form).pixel(22, 0), 0xFFFFFFFFu) << "no frame since the loop waited";
}

// The program's event loop is the tick clock's, not Qt's: what Qt code
// leaves to its loop to delete goes all the same.
TEST_F(QtBackend, TheEventLoopDeletesWhatIsLeftToIt) {
  QPointer<QObject> left = new QObject;
  left->deleteLater();
  auto quit = platform->CreateTimer([] { toolkit::CurrentPlatform().QuitEventLoop(0); });
  quit->SetInterval(20);
  quit->SetEnabled(true);
  EXPECT_EQ(platform->RunEventLoop(), 0);
  EXPECT_TRUE(left.isNull());
}

// While no form can be seen (Qt has them unexposed) the ticks stop and the
// program sleeps but for the window system's events; they then go on where
// they stopped. On X under a window manager the form is minimised and shown
// again, as Qt's Wayland platform unexposes a window whose compositor stops
// drawing it. (QT_BACKEND_TEST_WM: the test script runs one.)
TEST_F(QtBackend, TicksStopWhileNoFormCanBeSeen) {
  if (std::getenv("QT_BACKEND_TEST_WM") == nullptr) GTEST_SKIP() << "under a window manager only";
  Recorder recorder;
  toolkit::FormStyle style;
  // A window the manager manages.
  style.borderless = false;
  style.takeAllInput = false;
  auto form = platform->CreateForm(recorder, style);
  form->Move(0, 0, 4800, 3600);
  form->Show();
  QWindow* window = WindowOf(*form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  toolkit::TickClock& clock = platform->Ticks();
  // The window manager takes a while to minimise the window: the ticks go on
  // meanwhile.
  constexpr auto kUnseen = std::chrono::milliseconds(600);
  constexpr std::size_t kTicks = 50;
  struct Tick {
    toolkit::TimePoint logical, real;
    long waits;
  };
  std::vector<Tick> ticks;
  std::unique_ptr<toolkit::Timer> timer;
  timer = platform->CreateTimer([&] {
    ticks.push_back({clock.LogicalNow(), platform->Now(), clock.Waits()});
    timer->SetEnabled(false);
    toolkit::YieldEvents();
    // Shown again by a timer of Qt's: the tick clock's wait on while unseen.
    if (ticks.size() == 10) {
      window->showMinimized();
      QTimer::singleShot(kUnseen, window, [window] { window->showNormal(); });
    }
    toolkit::YieldEvents();
    if (ticks.size() == kTicks) {
      platform->QuitEventLoop(0);
      return;
    }
    timer->SetEnabled(true);
  });
  timer->SetInterval(10);
  timer->SetEnabled(true);
  EXPECT_EQ(platform->RunEventLoop(), 0);
  ASSERT_EQ(ticks.size(), kTicks);
  using std::chrono::milliseconds;
  std::size_t longest = 1;
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    SCOPED_TRACE("tick " + std::to_string(i));
    EXPECT_GE(ticks[i].logical - ticks[i - 1].logical, milliseconds(10));
    EXPECT_LT(ticks[i].logical - ticks[i - 1].logical, milliseconds(200));
    const auto gap = [&](std::size_t t) { return ticks[t].real - ticks[t - 1].real; };
    if (gap(i) > gap(longest)) longest = i;
  }
  EXPECT_GE(ticks[longest].real - ticks[longest - 1].real, kUnseen / 3);
  // Seen, the ticks of that time would have woken the program some 36
  // times; unseen, only the window system's events do (a dozen or so, as
  // the manager minimises the window and shows it again).
  EXPECT_LE(ticks[longest].waits - ticks[longest - 1].waits, 20);
}

// The harness of the shared cases: the window system's own view of the
// window, and input through Qt's test functions.
class QtHarness : public BackendHarness {
 public:
  toolkit::Platform& Platform() override { return *platform; }
  double SecondsNow() override {
    static const QElapsedTimer clock = [] {
      QElapsedTimer started;
      started.start();
      return started;
    }();
    return static_cast<double>(clock.nsecsElapsed()) * 1e-9;
  }
  std::optional<std::uint32_t> Shown(toolkit::Form& form, int x, int y) override {
    QWindow* window = dynamic_cast<QWindow*>(&form);
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
    if (x >= shown.width() || y >= shown.height()) return std::nullopt;
    return shown.pixel(x, y) | 0xFF000000u;
  }
  void WaitUntilOnScreen(toolkit::Form& form) override {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dynamic_cast<QWindow*>(&form)));
  }
  void MovePointer(toolkit::Form& form, int x, int y) override {
    QTest::mouseMove(dynamic_cast<QWindow*>(&form), QPoint(x, y));
  }
  void PressRightButton(toolkit::Form& form, int x, int y) override {
    QTest::mousePress(dynamic_cast<QWindow*>(&form), Qt::RightButton, Qt::NoModifier, QPoint(x, y));
  }
  void PressKeyA(toolkit::Form& form) override {
    QTest::keyPress(dynamic_cast<QWindow*>(&form), Qt::Key_A);
  }
  void CloseWindow(toolkit::Form& form) override { dynamic_cast<QWindow*>(&form)->close(); }
  std::vector<std::uint32_t> BitmapFile(toolkit::Picture picture) override {
    const QImage image =
        QImage(QtPictureResource(picture)).convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      pixels.insert(pixels.end(), row, row + image.width());
    }
    return pixels;
  }
  double RefreshInterval() override {
    return QGuiApplication::platformName() == QLatin1String("offscreen") ? 0.0 : 1.0 / 60;
  }
};

}  // namespace

BackendHarness& Harness() {
  static QtHarness harness;
  return harness;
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
