// What the effect tests run on. Each test program links one backend: the
// memory backend, or the Qt backend on the offscreen platform, so the same
// worked examples hold on plain surfaces and on real windows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/marquee.h"
#include "display/puzzle.h"
#include "settings.h"
#include "toolkit/toolkit.h"

// A frame: a copy of a surface's pixels.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  explicit Frame(const toolkit::Surface& s);
  Frame(int w, int h, std::uint32_t fill);
  std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Copies a w x h block of src at (sx, sy) to (x, y), clipped to both.
  void Paste(const Frame& src, int sx, int sy, int w, int h, int x, int y);
  void Fill(int x, int y, int w, int h, std::uint32_t pixel);
};

class EffectBackend {
 public:
  virtual ~EffectBackend() = default;
  virtual toolkit::Platform& platform() = 0;
  // Only the memory backend can change its screen or its pictures.
  virtual bool IsMemory() const = 0;
  virtual void SetScreen(int width, int height) = 0;
  // The window the saver form is hosted in (as a screen-saver daemon hands
  // one over), or 0 for a form of its own over the screen.
  virtual std::uint64_t HostWindow() const { return 0; }
  // The yields so far that ended a frame (YieldFrame); -1 where the backend
  // does not tell them apart.
  virtual long FrameYieldCount() const { return -1; }
  // What the screen shows of the saver's form, width x height from its
  // top-left, read back from the display; nullopt where the test reads no
  // screen back.
  virtual std::optional<Frame> ShownOnScreen(int /*width*/, int /*height*/) {
    return std::nullopt;
  }
};

// The backend of this test program, made on first use.
EffectBackend& Backend();

// The desktop backend the program is built with (Qt, Win32), on a screen it
// cannot change (desktop_effect_backend.cpp).
class DesktopEffectBackend : public EffectBackend {
 public:
  DesktopEffectBackend(int& argc, char** argv);
  toolkit::Platform& platform() override { return *platform_; }
  bool IsMemory() const override { return false; }
  void SetScreen(int, int) override {}

 private:
  std::unique_ptr<toolkit::Platform> platform_;
};
// Runs the tests on the desktop backend, made on the command line.
int RunOnDesktopBackend(int& argc, char** argv);

// Runs at every yield, with its number from 1 since the hook was set; null
// removes it.
void SetYieldHook(std::function<void(long)> hook);

// "" when equal, else where the first difference lies (rows [top, bottom)).
std::string Difference(const Frame& expected, const Frame& actual, int top = 0, int bottom = -1);

class FormWatcher : public toolkit::FormEvents {};

// A fresh program for each test: the saver form covering the screen and
// shown, its picture boxes as the form's load leaves them, the effects'
// states fresh and the settings at their defaults (8, 5, 4, 1, 40 moves).
class EffectTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the program again on a screen of another size (memory backend).
  void UseScreen(int width, int height);

  // The numbers Rnd gives next, in order; running out fails the test.
  void Script(std::initializer_list<double> numbers);
  std::size_t ScriptLeft() const { return script_->size(); }

  std::int16_t Puzzle() { return PuzzleTick(PuzzleState, *form, *picSig, *picTmp, cycles); }
  std::int16_t Marquee(int picture) {
    return MarqueeTick(MarqueeState, *form, *picBmp[picture]);
  }
  // Yields of the program while f runs.
  long YieldsOf(const std::function<void()>& f);
  Frame Screen() const { return Frame(*form->Handle()); }
  int Width() const { return form->Handle()->Width(); }
  int Height() const { return form->Handle()->Height(); }

  FormWatcher events;
  std::unique_ptr<toolkit::Form> form;
  std::unique_ptr<toolkit::PictureBox> picBmp[2];
  std::unique_ptr<toolkit::PictureBox> picSig;
  std::unique_ptr<toolkit::PictureBox> picTmp;
  std::int16_t cycles = 2;
  // The effects' states, as the saver window keeps them.
  PuzzleStateRecord PuzzleState;
  MarqueeStateRecord MarqueeState;

 private:
  void MakeForm();

  std::shared_ptr<std::deque<double>> script_ = std::make_shared<std::deque<double>>();
};
