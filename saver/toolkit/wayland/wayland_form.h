// A form of the Wayland backend: a surface on every output. Where the
// compositor offers the layer shell, each is an overlay-layer surface
// anchored to every edge, taking the keyboard exclusively, so nothing stacks
// above it; elsewhere a full-screen xdg-shell window per output. The form's
// drawing is shown on the output the compositor lists first (Wayland names
// no primary output; the first listed stays put while others come and go),
// every other output is black. The drawing lives in the form's surface and
// reaches the compositor through two wl_shm buffers per output, taking
// turns: each picture copies into the free buffer only what changed since
// that buffer was last shown, and damages only what changed since the last
// picture. A picture is handed over when the compositor's frame callback
// says the last one was taken, so the output takes at most one a refresh.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/font_text.h"
#include "toolkit/form_state.h"
#include "toolkit/toolkit.h"

class WaylandPlatform;
struct WaylandOutput;

class WaylandForm : public toolkit::FormState {
 public:
  WaylandForm(WaylandPlatform& platform, toolkit::FormEvents& events,
              const toolkit::FormStyle& style);
  ~WaylandForm() override;

  void Move(double left, double top, double width, double height) override;
  void Show() override;
  void SetTopmost() override {}  // the overlay layer, or a full-screen window, is on top
  void Unload() override;

  double ScaleWidth() const override;
  double ScaleHeight() const override;

  double TextHeight(std::u16string_view text) const override;
  double TextWidth(std::u16string_view text) const override;

  toolkit::Hdc Handle() override;

  // Hands what was drawn to the compositor on every output that may take a
  // picture now.
  void Present();
  // True while the drawing's output has not yet taken the last picture, or
  // holds one not yet handed over.
  bool AwaitingFrame() const;
  // A surface on every output, the drawing on the first: after an output
  // came, went, or took another mode.
  void OutputsChanged();
  bool Shown() const { return shown_ && !unloaded_; }
  // The surfaces of a form unloaded while the compositor's events were
  // handled go now.
  void DropUnloaded() {
    if (dropPending_) DropSurfaces();
  }

  // A frame the compositor has not taken by this long after it was handed
  // over tells an output that shows nothing (switched off, or a compositor
  // that does not paint it).
  static constexpr std::chrono::seconds kLongestFrame{1};
  // Whether the drawing's output is lit: powered on as far as the
  // compositor tells, and taking its frames.
  bool Lit();
  // When the frame out on the drawing's output is overdue, while it is not
  // yet.
  std::optional<toolkit::TimePoint> FrameDueBy() const;
  // The buffers the compositor gave back so far, of every form: news that
  // concerns no one but a picture waiting for a free buffer.
  static long BuffersReleased();
  // The drawing's output's refresh period (60 Hz where it tells none).
  toolkit::Duration RefreshPeriod() const;
  // When the compositor last told that the drawing's output took a frame:
  // its refreshes come a period apart from there.
  std::optional<toolkit::TimePoint> LastFrameDone() const { return lastFrameDone_; }
  // When the frame out on the drawing's output should have been taken: a
  // refresh after the last one it took (and a little), while one is out.
  std::optional<toolkit::TimePoint> FrameExpected() const;

 private:
  class FormSurface;
  class View;
  friend class View;

  void FontChanged() override;
  void PaintText(double x, double y, std::u16string_view text) override;
  // The drawing's size in device pixels; a new size makes the surface anew
  // in the back colour, and a shown form's owner hears of it.
  void TakeSize(int width, int height);
  void DropSurfaces();
  void SurfaceChanged(int x, int y, int width, int height);
  View* DrawingView() const;
  void ViewConfigured(View& view);
  // The compositor took the view's frame, at that time of its own clock.
  void FrameDone(View& view, std::uint32_t ms);
  // Pointer and keys of any of the form's surfaces.
  void PointerAt(const View& view, double x, double y, bool entered);
  void PointerButton(int button);
  void KeyPressed();

  WaylandPlatform& platform_;
  toolkit::FormEvents& events_;
  toolkit::FormStyle style_;
  std::unique_ptr<FormSurface> surface_;
  std::vector<std::unique_ptr<View>> views_;
  mutable toolkit::FontText text_;
  bool shown_ = false;
  bool activated_ = false;
  bool unloaded_ = false;
  bool powered_ = true;  // the drawing's output, when last asked
  bool dropPending_ = false;
  std::optional<toolkit::TimePoint> lastFrameDone_;
  // The pointer has been reported once: from then on only its movements.
  bool pointerReported_ = false;
  double pointerX_ = 0, pointerY_ = 0;  // form pixels
};
