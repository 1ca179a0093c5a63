/*
 * Finds the monitors, creates and stacks the top-level windows, and keeps black covers over the
 * monitors the saver does not draw on. Events from the root window or RandR come in through
 * TakeRootEvent and TakeRandrEvent, which first record a new screen size, then have each form
 * follow the new layout, or raise the forms' windows when another client's window comes over them.
 * Covers turns a queried layout into windows, reusing those it has. The list of own windows is
 * what keeps the saver from reacting to its own covers.
 */
#include "toolkit/x11/x11_screens.h"

#include <xcb/randr.h>

#include <algorithm>

#include "toolkit/display_refresh.h"
#include "toolkit/x11/x11_backend.h"
#include "toolkit/x11/x11_form.h"

namespace x11 {

// Asks the server anew on each call and waits for the answer. Without RandR, without a reply or
// with an empty list, the whole X screen counts as the primary and there are no others.
MonitorLayout Screens::Query() const {
  Connection& link = platform_.Link();
  MonitorLayout monitors;
  monitors.primary = {0, 0, link.ScreenWidth(), link.ScreenHeight()};
  if (link.RandrEvent() < 0) return monitors;
  xcb_connection_t* c = link.Xcb();
  // The last argument, 1, asks for active monitors only.
  Reply<xcb_randr_get_monitors_reply_t> reply(
      xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, link.Root(), 1), nullptr),
      &std::free);
  if (!reply) return monitors;
  std::vector<Rect> all;
  int primary = -1;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
       xcb_randr_monitor_info_next(&it)) {
    // The index is taken before the push, so it names this monitor. With two monitors and the
    // second flagged, primary becomes 1 and others holds just the first; with none flagged, the
    // first listed serves.
    if (it.data->primary && primary < 0) primary = static_cast<int>(all.size());
    all.push_back({it.data->x, it.data->y, it.data->width, it.data->height});
  }
  if (all.empty()) return monitors;
  if (primary < 0) primary = 0;
  monitors.primary = all[static_cast<std::size_t>(primary)];
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (static_cast<int>(i) != primary) monitors.others.push_back(all[i]);
  }
  return monitors;
}

Clock::duration Screens::RefreshInterval() const {
  Connection& link = platform_.Link();
  double hz = 0;
  if (link.RandrEvent() >= 0) {
    xcb_connection_t* c = link.Xcb();
    Reply<xcb_randr_get_screen_info_reply_t> info(
        xcb_randr_get_screen_info_reply(c, xcb_randr_get_screen_info(c, link.Root()), nullptr),
        &std::free);
    // Without RandR or a reply the rate stays 0, and RefreshPeriodOf decides what period that
    // gives.
    if (info) hz = info->rate;
  }
  return toolkit::RefreshPeriodOf(hz);
}

// Returns the window unmapped; the caller maps it and, for a cover, enters it in the own list.
xcb_window_t Screens::MakeTopWindow(Rect r, toolkit::Color back, std::uint32_t events) {
  Connection& link = platform_.Link();
  const xcb_window_t window = xcb_generate_id(link.Xcb());
  // The values must stand in the order of the mask's bits, lowest first: back pixel,
  // override-redirect, events, cursor. Override-redirect keeps the window manager from placing or
  // framing the window.
  const std::uint32_t values[] = {toolkit::PixelOf(back) & 0xFFFFFFu, 1, events,
                                  platform_.PointerCursor()};
  // X refuses a window of zero width or height, hence the minimum of 1.
  xcb_create_window(link.Xcb(), XCB_COPY_FROM_PARENT, window, link.Root(),
                    static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                    static_cast<std::uint16_t>(std::max(r.width, 1)),
                    static_cast<std::uint16_t>(std::max(r.height, 1)), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, link.Visual(),
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK |
                        XCB_CW_CURSOR,
                    values);
  link.NameWindow(window, toolkit::kProductTitle);
  link.FlushVisible();
  return window;
}

void Screens::Configure(xcb_window_t window, Rect r) {
  Connection& link = platform_.Link();
  link.FlushVisible();
  const std::uint32_t values[] = {static_cast<std::uint32_t>(r.x),
                                  static_cast<std::uint32_t>(r.y),
                                  static_cast<std::uint32_t>(std::max(r.width, 1)),
                                  static_cast<std::uint32_t>(std::max(r.height, 1))};
  xcb_configure_window(link.Xcb(), window,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
}

void Screens::Raise(xcb_window_t window) {
  Connection& link = platform_.Link();
  link.FlushVisible();
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(link.Xcb(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
}

// Covers are found in the own list, other windows of the saver by their registration with the
// event loop.
bool Screens::Ours(xcb_window_t window) const {
  if (std::find(own_.begin(), own_.end(), window) != own_.end()) return true;
  return platform_.Loop().Registered(window);
}

void Screens::RaiseAll() {
  for (X11Form* form : platform_.Forms()) form->RaiseWindows();
  xcb_flush(platform_.Link().Xcb());
}

void Screens::FollowAll() {
  // Walks a copy of the list, so that a form leaving or joining it meanwhile does not upset the
  // iteration.
  for (X11Form* form : std::vector<X11Form*>(platform_.Forms())) form->FollowScreens();
}

bool Screens::TakeRandrEvent(const xcb_generic_event_t* event) {
  const int first = platform_.Link().RandrEvent();
  // The top bit only marks events sent by another client, so it is masked off before comparing.
  const int type = event->response_type & 0x7f;
  if (first < 0 ||
      (type != first + XCB_RANDR_SCREEN_CHANGE_NOTIFY && type != first + XCB_RANDR_NOTIFY)) {
    return false;
  }
  if (type == first + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
    const auto* change = reinterpret_cast<const xcb_randr_screen_change_notify_event_t*>(event);
    // Recorded before the forms follow, since Query falls back on this size.
    platform_.Link().ScreenResized(change->width, change->height);
  }
  FollowAll();
  return true;
}

void Screens::TakeRootEvent(const xcb_generic_event_t* event, xcb_window_t about) {
  const int type = event->response_type & 0x7f;
  const xcb_window_t root = platform_.Link().Root();
  if (type == XCB_CONFIGURE_NOTIFY && about == root) {
    const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
    platform_.Link().ScreenResized(e->width, e->height);
  }
  // Another client's window came up or moved in the stacking order: ours
  // go back over it, popups and notifications included. Our own windows
  // hear of themselves through their own selection.
  // A window newly mapped lies over every other; one restacked matters
  // when it now lies right over one of ours.
  bool over = false;
  if (type == XCB_MAP_NOTIFY) {
    over = true;
  } else if (type == XCB_CONFIGURE_NOTIFY) {
    // Despite its name, above_sibling is the window directly beneath the one that was restacked.
    over = Ours(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->above_sibling);
  }
  // Our own windows are left out, or raising them would bring notices that raise them again.
  if (about != root && !Ours(about) && over) RaiseAll();
  // The screen's size or its monitors changed (RandR tells a change of
  // monitors alone this way only).
  if (about == root && type == XCB_CONFIGURE_NOTIFY) FollowAll();
}

// Matches covers to monitors by order, not by place. With covers on A and B and A unplugged, A's
// window moves to B and B's old window is destroyed. With no other monitors left, all covers go.
void Covers::Follow(const MonitorLayout& monitors) {
  std::vector<std::pair<xcb_window_t, Rect>> covers;
  for (const Rect& monitor : monitors.others) {
    // A monitor within the primary's area (a mirror, a projector showing
    // part of it) shows the saver already.
    if (monitor.Empty() || monitors.primary.Contains(monitor)) continue;
    auto kept = std::find_if(windows_.begin(), windows_.end(),
                             [](const auto& cover) { return cover.first != 0; });
    if (kept != windows_.end()) {
      if (!(kept->second == monitor)) screens_.Configure(kept->first, monitor);
      covers.emplace_back(kept->first, monitor);
      // Zero marks the window as taken, so the next monitor does not get it and the clean-up below
      // spares it.
      kept->first = 0;
    } else {
      const xcb_window_t cover = screens_.MakeTopWindow(monitor, toolkit::kBlack, 0);
      // Without this, TakeRootEvent would take the cover's map notice for another client's window
      // and raise everything.
      screens_.Own(cover);
      xcb_map_window(link_.Xcb(), cover);
      covers.emplace_back(cover, monitor);
    }
  }
  for (const auto& cover : windows_) {
    if (cover.first == 0) continue;
    screens_.Disown(cover.first);
    xcb_destroy_window(link_.Xcb(), cover.first);
  }
  windows_.swap(covers);
}

void Covers::Raise() {
  for (const auto& cover : windows_) screens_.Raise(cover.first);
}

// The windows stay in the list and exist on the server, so DestroyAll must still follow to free
// them.
void Covers::Unmap() {
  for (const auto& cover : windows_) xcb_unmap_window(link_.Xcb(), cover.first);
}

void Covers::SetCursor(std::uint32_t cursor) {
  for (const auto& cover : windows_) {
    xcb_change_window_attributes(link_.Xcb(), cover.first, XCB_CW_CURSOR, &cursor);
  }
}

// Clearing the list makes a second call harmless and lets a later Follow start with new windows.
void Covers::DestroyAll() {
  for (const auto& cover : windows_) {
    screens_.Disown(cover.first);
    xcb_destroy_window(link_.Xcb(), cover.first);
  }
  windows_.clear();
}

}  // namespace x11
