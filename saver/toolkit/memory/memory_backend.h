// The forms backend of the tests: forms and picture boxes over plain surfaces
// in memory, text of a fixed 9-pixel line height, input that the test queues
// for the yields to deliver, and a virtual clock: the tick clock's time, a
// display that refreshes on it and takes a picture a refresh, outputs that
// the test lights and darkens, and events the test puts at times of it.
// Nothing waits for real. Pictures are test patterns, not the built-in
// files, so that every pixel of a picture tells where it came from. (Tests
// count or stop yields with SetYieldObserver.)
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/form_state.h"
#include "toolkit/toolkit.h"

namespace toolkit::memory {

// Every printed text is this tall; each character is this wide.
inline constexpr int kTextHeight = 9;
inline constexpr int kCharWidth = 5;

// A picture of the backend: a bitmap drawn at its own size, or a drawing
// scaled to its box. paint gets the colour of pixel (x, y) in a picture of
// width x height.
struct MemoryPicture {
  int width = 0;
  int height = 0;
  bool vector = false;
  std::function<Color(int x, int y, int width, int height)> paint;
};

// A pattern with a different colour at every pixel up to 1000 x 1000, never
// black or white, so copies and moves of any part of it can be told apart.
MemoryPicture PatternPicture(int width, int height, bool vector);

class MemoryPlatform;

class MemoryForm : public FormState {
 public:
  MemoryForm(MemoryPlatform& platform, FormEvents& events, const FormStyle& style);
  ~MemoryForm() override;

  void Move(double left, double top, double width, double height) override;
  void Show() override;
  void SetTopmost() override;
  void Unload() override;
  double ScaleWidth() const override;
  double ScaleHeight() const override;
  double TextHeight(std::u16string_view text) const override;
  double TextWidth(std::u16string_view text) const override;
  Hdc Handle() override;

  Surface& surface() { return surface_; }
  // The owner's handlers, for input a test gives the form.
  FormEvents& events() { return events_; }
  const FormStyle& style() const { return style_; }
  bool topmost() const { return topmost_; }
  bool unloaded() const { return unloaded_; }

 private:
  friend class MemoryPlatform;
  // A new size from the screen or the host window: drawn afresh, then told.
  void TakeSize(int width, int height);
  void PaintText(double x, double y, std::u16string_view text) override;

  // Tells the display of every change, for its next picture.
  class FormSurface : public Surface {
   public:
    explicit FormSurface(MemoryPlatform& platform) : platform_(platform) {}
    void Changed(int x, int y, int width, int height) override;

   private:
    MemoryPlatform& platform_;
  };

  MemoryPlatform& platform_;
  FormEvents& events_;
  FormStyle style_;
  FormSurface surface_;
  bool shown_ = false;
  bool topmost_ = false;
  bool unloaded_ = false;
};

class MemoryPictureBox : public PictureBoxState {
 public:
  MemoryPictureBox(MemoryPicture picture, Color backColor);

  Surface& surface() { return surface_; }

 private:
  Surface& Canvas() override { return surface_; }
  void Render() override;

  MemoryPicture picture_;
  Surface surface_;
};

class MemoryPlatform : public Platform {
 public:
  // A screen of the given size in pixels, at the standard resolution.
  MemoryPlatform(int screenWidth = 640, int screenHeight = 480);

  std::unique_ptr<Form> CreateForm(FormEvents& events, const FormStyle& style) override;
  std::unique_ptr<PictureBox> CreatePictureBox(const PictureSource& source) override;
  // Delivers the oldest batch of queued input, and the events whose time
  // has come; shows the drawing when the display may take it (not inside
  // the ticks of a wakeup, until they have run for a refresh).
  void ProcessPendingEvents() override;
  // A frame's yield, counted apart: the picture is shown, and the virtual
  // time goes on to the refresh that shows it.
  void ProcessFrameEvents() override;
  void QuitEventLoop(int status) override;
  TimePoint Now() const override { return now_; }
  // Shows the drawing if it may, then takes the virtual time on to the
  // time, the next event put at a time, the next refresh that can show a
  // drawing, or the end of RunFor, whichever comes first, and delivers the
  // events due then. Waiting for ever with nothing to come is a fault of
  // the test, thrown as one.
  void WaitForEvents(TimePoint until) override;
  TimePoint NextRefresh() override;
  bool OutputsLit() override { return lit_; }
  void SetPointerHidden(bool hidden) override { pointerHidden_ = hidden; }
  double ScreenWidthTwips() const override { return screenWidth_ * TwipsPerPixelX(); }
  double ScreenHeightTwips() const override { return screenHeight_ * TwipsPerPixelY(); }
  void ShowError(std::u16string_view title, std::u16string_view message) override;

  // The picture that picture boxes of this picture get from now on. They
  // start as pattern pictures of the built-in sizes: kMarquee1 115 x 117,
  // kMarquee2 553 x 130, kSeal 140 x 128, kPuzzle a drawing of 474 x 474;
  // kNone is an empty box.
  void SetPicture(Picture which, MemoryPicture picture);

  // The screen takes a new size in pixels: forms that cover the screens
  // follow it.
  void ResizeScreen(int width, int height);
  // Windows of another program, for hosted forms: made, resized, destroyed
  // (a hosted form in a destroyed window unloads). Sizes in pixels.
  void AddHostWindow(std::uint64_t id, int width, int height);
  void ResizeHostWindow(std::uint64_t id, int width, int height);
  void DestroyHostWindow(std::uint64_t id);
  bool HostWindowExists(std::uint64_t window) override { return hosts_.count(window) != 0; }

  // Input for a coming yield: each yield runs the oldest batch queued, if
  // any, as a window system delivers the events pending at that moment.
  void QueueInput(std::function<void()> batch) { pending_.push_back(std::move(batch)); }
  long yieldCount() const { return yields_; }
  // The yields among them that ended a frame (YieldFrame).
  long frameYieldCount() const { return frameYields_; }
  // The last form made, or null.
  MemoryForm* lastForm() const { return lastForm_; }

  bool pointerHidden() const { return pointerHidden_; }
  int quitStatus() const { return quitStatus_; }

  // The virtual clock. It starts at TimePoint{}; the display refreshes
  // every period from there (60 a second unless set; zero: no display, a
  // picture goes whenever it is drawn).
  void SetRefreshPeriod(Duration period) { period_ = period; }
  Duration RefreshPeriod() const { return period_; }
  // Time that the program spends working, inside a tick say.
  void Spend(Duration time) { now_ += time; }
  // An event of the window system at that virtual time (input, an output
  // lit or darkened), delivered by the first wait or yield at or after it.
  void At(TimePoint when, std::function<void()> event);
  // The outputs that show the forms lit or dark, from now on.
  void SetLit(bool lit) { lit_ = lit; }
  // Runs the event loop for that long in virtual time, or until it quits.
  void RunFor(Duration time);
  // Runs the event loop until n more ticks have run (or the loop quits, or
  // no timer is on). Returns how many ran.
  long RunTicks(long n);
  // Each picture the display takes is told with the refresh that shows it.
  void SetOnShown(std::function<void(TimePoint refresh)> shown) { onShown_ = std::move(shown); }
  long waits() const { return waits_; }

 private:
  friend class MemoryForm;
  void EachForm(const std::function<bool(const FormStyle&)>& matches,
                const std::function<void(MemoryForm&)>& f);
  // The size of a host window; 0 x 0 for none.
  std::pair<int, int> HostWindowSize(std::uint64_t id) const;
  // The first refresh after the time.
  TimePoint RefreshAfter(TimePoint t) const;
  // The display takes the drawing if it changed and may take a picture.
  void PresentIfDue();
  void Present();
  // Runs the events put at times that have come.
  void DeliverDue();
  // Takes the time on to t, each event put at a time before it delivered
  // at its own.
  void AdvanceTo(TimePoint t);

  int screenWidth_;
  int screenHeight_;
  std::map<std::uint64_t, std::pair<int, int>> hosts_;
  std::vector<MemoryForm*> forms_;  // alive
  std::map<Picture, MemoryPicture> pictures_;
  std::deque<std::function<void()>> pending_;
  long yields_ = 0;
  long frameYields_ = 0;
  MemoryForm* lastForm_ = nullptr;
  bool pointerHidden_ = false;
  int quitStatus_ = 0;
  TimePoint now_{};
  Duration period_ = std::chrono::nanoseconds(16'666'667);
  std::multimap<TimePoint, std::function<void()>> timed_;
  bool lit_ = true;
  bool changed_ = false;       // drawn since the last picture
  TimePoint nextSlot_{};       // the display takes no other picture before
  std::optional<TimePoint> stopAt_;
  std::function<void(TimePoint)> onShown_;
  long waits_ = 0;
};

}  // namespace toolkit::memory
