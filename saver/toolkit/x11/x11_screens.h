// The monitors of the X screen and our windows' place among the others':
// the primary monitor and the rest from RandR 1.5, the refresh rate, the
// windows of our own over every other (out of the window manager's hands),
// raised again whenever another client's window comes over them, and the
// black windows that cover the monitors the saver's form does not.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "toolkit/toolkit.h"
#include "toolkit/x11/x11_events.h"
#include "toolkit/x11/x11_surface.h"

namespace x11 {

class X11Platform;

// The primary monitor and the others (the whole screen where RandR tells
// none).
struct MonitorLayout {
  Rect primary;
  std::vector<Rect> others;
};

class Screens {
 public:
  explicit Screens(X11Platform& platform) : platform_(platform) {}

  MonitorLayout Query() const;
  // The screen's refresh period, from RandR; the default rate's where it
  // tells none.
  Clock::duration RefreshInterval() const;

  // A window of our own over the others, out of the window manager's hands:
  // no frame, no task-bar entry, above panels and docks.
  xcb_window_t MakeTopWindow(Rect r, toolkit::Color back, std::uint32_t events);
  void Configure(xcb_window_t window, Rect r);
  void Raise(xcb_window_t window);
  // Windows of ours that no owner's events concern (the covers).
  void Own(xcb_window_t window) { own_.push_back(window); }
  void Disown(xcb_window_t window) { std::erase(own_, window); }
  bool Ours(xcb_window_t window) const;
  // Every window of ours raised above the others again.
  void RaiseAll();

  // The screen's size or monitors changed (RandR): true when the event is
  // RandR's.
  bool TakeRandrEvent(const xcb_generic_event_t* event);
  // An event about a child of the root window (about), or the root itself.
  void TakeRootEvent(const xcb_generic_event_t* event, xcb_window_t about);

 private:
  void FollowAll();

  X11Platform& platform_;
  std::vector<xcb_window_t> own_;
};

// The black windows over the monitors besides the primary, kept one a
// monitor as the monitors come and go.
class Covers {
 public:
  explicit Covers(Screens& screens, Connection& link) : screens_(screens), link_(link) {}
  Covers(const Covers&) = delete;
  Covers& operator=(const Covers&) = delete;

  // One cover on each monitor outside the primary, mapped; a window kept
  // where one was.
  void Follow(const MonitorLayout& monitors);
  // Raised, each to the top.
  void Raise();
  void Unmap();
  void SetCursor(std::uint32_t cursor);
  void DestroyAll();

 private:
  Screens& screens_;
  Connection& link_;
  std::vector<std::pair<xcb_window_t, Rect>> windows_;
};

}  // namespace x11
