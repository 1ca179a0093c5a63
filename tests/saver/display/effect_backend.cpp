/*
 * Carries the effect tests from a fresh program state to a pixel comparison. Each test gets a new
 * form and picture boxes from the linked backend, runs effect ticks on them, and copies the form's
 * surface into a frame to compare with one built by hand. Random numbers and yields pass through
 * hooks held by the toolkit for the whole process, so both set-up and tear-down clear them.
 */
#include "effect_backend.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "display/credits.h"

Frame::Frame(const toolkit::Surface& s) : width(s.Width()), height(s.Height()) {
  // Reads the whole surface as one run from row 0, so the rows must lie back to back without
  // padding.
  pixels.assign(s.Row(0), s.Row(0) + static_cast<std::size_t>(width) * height);
}

Frame::Frame(int w, int h, std::uint32_t fill)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

// Clips pixel by pixel: with x = -1, column 0 of the block is dropped and column 1 lands in column
// 0 here.
void Frame::Paste(const Frame& src, int sx, int sy, int w, int h, int x, int y) {
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      const int fx = sx + col, fy = sy + row, tx = x + col, ty = y + row;
      if (fx < 0 || fy < 0 || fx >= src.width || fy >= src.height) continue;
      if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
      at(tx, ty) = src.at(fx, fy);
    }
  }
}

void Frame::Fill(int x, int y, int w, int h, std::uint32_t pixel) {
  for (int ty = std::max(y, 0); ty < std::min(y + h, height); ++ty) {
    for (int tx = std::max(x, 0); tx < std::min(x + w, width); ++tx) at(tx, ty) = pixel;
  }
}

std::string Difference(const Frame& expected, const Frame& actual, int top, int bottom) {
  if (expected.width != actual.width || expected.height != actual.height) {
    std::ostringstream out;
    out << "size " << actual.width << "x" << actual.height << ", expected " << expected.width
        << "x" << expected.height;
    return out.str();
  }
  // A negative bottom stands for the frame's height; top and bottom are otherwise used as given.
  if (bottom < 0) bottom = expected.height;
  const std::size_t from = static_cast<std::size_t>(top) * expected.width;
  const std::size_t count = static_cast<std::size_t>(bottom - top) * expected.width;
  // Equal rows are settled by one comparison, at 4 bytes a pixel; the scan below is needed just to
  // name the first differing pixel.
  if (std::memcmp(expected.pixels.data() + from, actual.pixels.data() + from, count * 4) == 0) {
    return {};
  }
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (expected.at(x, y) != actual.at(x, y)) {
        std::ostringstream out;
        out << "pixel (" << x << ", " << y << ") is " << std::hex << actual.at(x, y)
            << ", expected " << expected.at(x, y);
        return out.str();
      }
    }
  }
  return {};
}

void SetYieldHook(std::function<void(long)> hook) {
  if (!hook) {
    toolkit::SetYieldObserver(nullptr);
    return;
  }
  // The count lives in the closure, so setting a hook again restarts it and the first yield gets
  // 1.
  toolkit::SetYieldObserver([hook = std::move(hook), n = 0L]() mutable { hook(++n); });
}

void EffectTest::SetUp() {
  toolkit::ResetProgramEnded();
  SetYieldHook(nullptr);
  toolkit::Randomize(20261220);
  toolkit::SetRandomSource(nullptr);

  PuzzleState = {};
  MarqueeState = {};
  SaverSettings = DefaultSaverSettings();
  MakeForm();
}

void EffectTest::UseScreen(int width, int height) {
  ASSERT_TRUE(Backend().IsMemory()) << "only the memory backend changes its screen";
  // The old form goes before the screen changes size. The effects' states stay as they are, so a
  // test that has already run a tick resets them itself.
  form.reset();
  Backend().SetScreen(width, height);
  MakeForm();
}

void EffectTest::MakeForm() {
  toolkit::Platform& platform = Backend().platform();
  toolkit::SetPlatform(&platform);
  toolkit::FormStyle style;
  style.takeAllInput = false;
  style.host = Backend().HostWindow();
  form = platform.CreateForm(events, style);
  form->Move(0, 0, platform.ScreenWidthTwips(), platform.ScreenHeightTwips());
  form->Show();
  const toolkit::Picture marquees[2] = {toolkit::Picture::kMarquee1, toolkit::Picture::kMarquee2};
  for (int i = 0; i < 2; ++i) {
    picBmp[i] = platform.CreatePictureBox({marquees[i], toolkit::SystemColor(toolkit::kColorWindow)});
    picBmp[i]->SetAutoSize(true);
    picBmp[i]->SetAutoSize(false);
  }
  picSig = platform.CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  picTmp = platform.CreatePictureBox({toolkit::Picture::kNone, toolkit::SystemColor(toolkit::kColorWindow)});
  // Let the window come up before anything is measured.
  platform.ProcessPendingEvents();
}

void EffectTest::TearDown() {
  // A hook may refer to locals of a test that has ended, so it goes before the form is destroyed.
  SetYieldHook(nullptr);
  toolkit::SetRandomSource(nullptr);
  // A test's end is not the program's: the form goes with its window, which
  // a backend leaves to the system once the program has ended.
  toolkit::ResetProgramEnded();
  form.reset();
  if (Backend().IsMemory()) Backend().SetScreen(640, 480);
}

void EffectTest::Script(std::initializer_list<double> numbers) {
  script_->assign(numbers.begin(), numbers.end());
  // The closure shares the deque with the fixture, which is how ScriptLeft sees what remains.
  // Running out fails the test but lets the effect go on with 0.
  toolkit::SetRandomSource([script = script_] {
    if (script->empty()) {
      ADD_FAILURE() << "the effect drew more random numbers than scripted";
      return 0.0;
    }
    const double r = script->front();
    script->pop_front();
    return r;
  });
}

// Takes the place of a hook already set, and leaves none behind.
long EffectTest::YieldsOf(const std::function<void()>& f) {
  long count = 0;
  SetYieldHook([&count](long) { ++count; });
  f();
  SetYieldHook(nullptr);
  return count;
}
