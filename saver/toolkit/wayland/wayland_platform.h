// The Wayland backend's services: the connection, the forms and picture
// boxes, and what the tick clock needs: a wait over the compositor's socket
// and the end signals, the drawing output's frame callbacks as its refreshes
// (a picture handed over, the next one waits for the callback), and whether
// that output is lit (its power mode, where the compositor tells it, and a
// frame callback that comes). A frame's yield hands the picture over and
// waits, handling input, until the compositor's frame callback says the
// output has taken it: one slide step per refresh.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"
#include "toolkit/wayland/wayland_display.h"

class WaylandForm;

class WaylandPlatform : public toolkit::Platform {
 public:
  explicit WaylandPlatform(std::unique_ptr<WaylandDisplay> display);
  ~WaylandPlatform() override;

  std::unique_ptr<toolkit::Form> CreateForm(toolkit::FormEvents& events,
                                            const toolkit::FormStyle& style) override;
  std::unique_ptr<toolkit::PictureBox> CreatePictureBox(
      const toolkit::PictureSource& source) override;

  void ProcessPendingEvents() override;
  void ProcessFrameEvents() override;
  void WaitForEvents(toolkit::TimePoint until) override;
  toolkit::TimePoint NextRefresh() override;
  bool OutputsLit() override;
  void SetPointerHidden(bool hidden) override;

  double ScreenWidthTwips() const override;
  double ScreenHeightTwips() const override;
  // No toolkit to show a box with: the message is on standard error already.
  void ShowError(std::u16string_view, std::u16string_view) override;

  WaylandDisplay& Display() { return *display_; }
  void Register(WaylandForm* form) { forms_.push_back(form); }
  void Unregister(WaylandForm* form) { std::erase(forms_, form); }
  // From a frame's yield until the loop next sleeps, what ordinary yields
  // draw waits for the next frame, so that every picture is a whole frame;
  // so does what the ticks of one wakeup draw, until they have all run or
  // have run for a refresh.
  bool HoldsPictures();

 private:
  // One round of events, waiting at most until then; the end of the
  // connection ends the program, as a display that goes away does.
  void Round(std::optional<WaylandDisplay::Clock::time_point> until);
  void TakeSignals();
  void PresentAll();

  std::unique_ptr<WaylandDisplay> display_;
  std::vector<WaylandForm*> forms_;
  bool inFrames_ = false;
  bool awaitingFrame_ = false;
};

// The Wayland backend on the compositor WAYLAND_DISPLAY names; null with the
// reason on standard error's terms when none serves.
std::unique_ptr<toolkit::Platform> CreateWaylandPlatform(int& argc, char** argv,
                                                         std::string& reason);
// The same, the reason dropped.
std::unique_ptr<toolkit::Platform> CreateWaylandPlatform(int& argc, char** argv);
