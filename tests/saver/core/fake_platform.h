// A scripted backend for the scheduler's tests: surfaces in memory, a timer
// that the test fires, and yields that run whatever input the test queued.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

// Keeps its pixels in memory and records what was asked of it in public flags for a test to read.
// The text and line calls draw nothing, so only fills and blits through Handle can change the
// surface. The events object is held by reference and must outlive the form.
class FakeForm : public toolkit::Form {
 public:
  explicit FakeForm(toolkit::FormEvents& events) : events_(events) {}
  void Move(double, double, double width, double height) override {
    // Sizes arrive in twips, 15 to a pixel as the platform reports: 9600 by 7200 becomes 640 by
    // 480, with any fraction cut off. The position is ignored.
    surface.Reset(static_cast<int>(width / 15), static_cast<int>(height / 15), toolkit::kBlack);
  }
  void Show() override {
    shown = true;
    // Activate is raised on the first Show alone. The flag is set before the call, so a handler
    // that shows the form again does not raise it twice.
    if (!activated) {
      activated = true;
      events_.Activate();
    }
  }
  void SetTopmost() override { topmost = true; }
  void Unload() override {
    // A handler may unload the form again while it is being unloaded. Setting the flag before
    // raising the event makes that inner call return here instead of recursing.
    if (unloaded) return;
    unloaded = true;
    events_.Unload();
  }
  // Measured in pixels, unlike the twips that Move takes.
  double ScaleWidth() const override { return surface.Width(); }
  double ScaleHeight() const override { return surface.Height(); }
  void SetBackColor(toolkit::Color c) override { surface.Fill(c); }
  void SetForeColor(toolkit::Color c) override { fore_ = c; }
  toolkit::Color ForeColor() const override { return fore_; }
  void SetFontName(std::u16string_view) override {}
  void SetFontSize(double) override {}
  void SetFontBold(bool) override {}
  void SetCurrentX(double) override {}
  void SetCurrentY(double) override {}
  double CurrentX() const override { return 0; }
  double CurrentY() const override { return 0; }
  double TextHeight(std::u16string_view) const override { return 9; }
  double TextWidth(std::u16string_view) const override { return 0; }
  void Print(std::u16string_view) override {}
  void Line(double, double, double, double, toolkit::Color) override {}
  toolkit::Hdc Handle() override { return &surface; }

  toolkit::Surface surface;
  bool shown = false;
  bool activated = false;
  bool topmost = false;
  bool unloaded = false;

 private:
  toolkit::FormEvents& events_;
  toolkit::Color fore_;
};

class FakePictureBox : public toolkit::PictureBox {
 public:
  FakePictureBox(int naturalWidth, int naturalHeight)
      : naturalWidth_(naturalWidth), naturalHeight_(naturalHeight) {}
  double Width() const override { return surface_.Width(); }
  double Height() const override { return surface_.Height(); }
  // Takes pixels, so there is no division by 15 as in the form's Move.
  void Resize(double w, double h) override {
    surface_.Reset(static_cast<int>(w), static_cast<int>(h), toolkit::kWhite);
  }
  void SetAutoSize(bool on) override {
    // Turning it on gives the picture its natural size; turning it off leaves the present size
    // alone.
    if (on) surface_.Reset(naturalWidth_, naturalHeight_, toolkit::kWhite);
  }
  void Refresh() override {}
  toolkit::Hdc Handle() override { return &surface_; }

 private:
  int naturalWidth_;
  int naturalHeight_;
  toolkit::Surface surface_;
};

class FakeTimer : public toolkit::Timer {
 public:
  explicit FakeTimer(std::function<void()> onTick) : onTick(std::move(onTick)) {}
  void SetInterval(int ms) override { interval = ms; }
  void SetEnabled(bool on) override { enabled = on; }
  bool Enabled() const override { return enabled; }

  // Fires as the backend does: the end of the program stops at the handler.
  void Fire() {
    // A handler that disabled the timer, or ended the program, makes later calls do nothing, so a
    // test can go on firing without checking first.
    if (!enabled || toolkit::ProgramHasEnded()) return;
    try {
      onTick();
    } catch (const toolkit::ProgramEnded&) {
    }
  }

  std::function<void()> onTick;
  int interval = 0;
  bool enabled = false;
};

class FakePlatform : public toolkit::Platform {
 public:
  std::unique_ptr<toolkit::Form> CreateForm(toolkit::FormEvents& events,
                                            const toolkit::FormStyle&) override {
    auto form = std::make_unique<FakeForm>(events);
    // The caller owns the form. This plain pointer lets the test reach it, is replaced by the next
    // form created, and dangles once the owner destroys it; the timer's pointer below works the
    // same way.
    this->form = form.get();
    return form;
  }
  std::unique_ptr<toolkit::PictureBox> CreatePictureBox(
      const toolkit::PictureSource& source) override {
    resources.push_back(source.resource);
    // Only the two marquee pictures have a natural size; any other resource stays 0 by 0 even with
    // auto-size on, until it is resized.
    if (source.resource.find("marquee1") != std::string::npos) {
      return std::make_unique<FakePictureBox>(115, 117);
    }
    if (source.resource.find("marquee2") != std::string::npos) {
      return std::make_unique<FakePictureBox>(553, 130);
    }
    return std::make_unique<FakePictureBox>(0, 0);
  }
  std::unique_ptr<toolkit::Timer> CreateTimer(std::function<void()> onTick) override {
    auto timer = std::make_unique<FakeTimer>(std::move(onTick));
    this->timer = timer.get();
    return timer;
  }
  // A yield delivers the input queued for it, one batch per yield.
  void ProcessPendingEvents() override {
    // Counted even when nothing is queued, so tests can measure yields alone.
    ++yields;
    if (pending.empty()) return;
    // The batch leaves the queue before it runs. If it yields in turn, the next batch runs rather
    // than this one again, and if it throws, it is not delivered a second time.
    auto batch = std::move(pending.front());
    pending.pop_front();
    batch();
  }
  void QuitEventLoop(int status) override { quitStatus = status; }
  void SetPointerHidden(bool hidden) override { pointerHidden = hidden; }
  double ScreenWidthTwips() const override { return 640 * 15; }
  double ScreenHeightTwips() const override { return 480 * 15; }
  double TwipsPerPixelX() const override { return 15; }
  double TwipsPerPixelY() const override { return 15; }
  void ShowError(std::u16string_view, std::u16string_view) override {}

  FakeForm* form = nullptr;
  FakeTimer* timer = nullptr;
  std::vector<std::string> resources;
  std::deque<std::function<void()>> pending;
  int yields = 0;
  // Stays -1 until QuitEventLoop is called, which tells no quit from a quit with status 0.
  int quitStatus = -1;
  bool pointerHidden = false;
};
