// Inside the X11 backend: the platform object that owns what the backend
// keeps on one X server (the connection, the event loop, the pace of the
// pictures, the monitors) and the forms and picture boxes it serves, which
// reach those parts through it.
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "toolkit/toolkit.h"
#include "toolkit/x11/x11_connection.h"
#include "toolkit/x11/x11_events.h"
#include "toolkit/x11/x11_present.h"
#include "toolkit/x11/x11_screens.h"

namespace x11 {

class X11Form;
class X11PictureBox;

class X11Platform : public toolkit::Platform {
 public:
  explicit X11Platform(std::unique_ptr<Connection> link);
  ~X11Platform() override;
  X11Platform(const X11Platform&) = delete;
  X11Platform& operator=(const X11Platform&) = delete;

  std::unique_ptr<toolkit::Form> CreateForm(toolkit::FormEvents& events,
                                            const toolkit::FormStyle& style) override;
  std::unique_ptr<toolkit::PictureBox> CreatePictureBox(
      const toolkit::PictureSource& source) override;

  void ProcessPendingEvents() override { pacing_.Yield(); }
  void ProcessFrameEvents() override { pacing_.YieldFrame(); }
  void WaitForEvents(toolkit::TimePoint until) override;
  toolkit::TimePoint NextRefresh() override { return pacing_.NextRefresh(); }
  bool OutputsLit() override { return pacing_.Lit(); }
  void SetPointerHidden(bool hidden) override;

  double ScreenWidthTwips() const override;
  double ScreenHeightTwips() const override;

  void ShowError(std::u16string_view title, std::u16string_view message) override;

  bool IsRootWindow(std::uint64_t window) override { return window == link_->Root(); }
  bool HostWindowExists(std::uint64_t window) override { return link_->WindowExists(window); }

  Connection& Link() { return *link_; }
  EventLoop& Loop() { return loop_; }
  Presenter& Pacing() { return pacing_; }
  Screens& Monitors() { return monitors_; }

  // The forms and picture boxes made, in the order they were made.
  const std::vector<X11Form*>& Forms() const { return forms_; }
  void Add(X11Form* form) { forms_.push_back(form); }
  void Remove(X11Form* form) { std::erase(forms_, form); }
  const std::vector<X11PictureBox*>& Boxes() const { return boxes_; }
  void Add(X11PictureBox* box) { boxes_.push_back(box); }
  void Remove(X11PictureBox* box) { std::erase(boxes_, box); }

  // The cursor of our windows: none of its own, or a blank one while the
  // pointer is hidden.
  std::uint32_t PointerCursor() const;

 private:
  std::unique_ptr<Connection> link_;
  Screens monitors_;
  Presenter pacing_;
  EventLoop loop_;
  std::vector<X11Form*> forms_;
  std::vector<X11PictureBox*> boxes_;
  bool pointerHidden_ = false;
};

// The modal error box: the message, an "Aceptar" button, centred on the
// primary monitor; returns once closed.
void ShowErrorBox(Connection& link, Rect primary, std::u16string_view title,
                  std::u16string_view message);

}  // namespace x11
