// The error box of the X11 backend: a window of the window manager's, the
// message and an "Aceptar" button, closed by a key, a click on the button or
// the window manager's close.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/font_text.h"
#include "toolkit/x11/x11_backend.h"
#include "toolkit/x11/x11_connection.h"
#include "toolkit/x11/x11_surface.h"

namespace x11 {

namespace {

constexpr int kMargin = 16;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kMaxTextWidth = 520;

// The message in lines no wider than the box, broken at blanks.
std::vector<std::u16string> Lines(toolkit::FontText& text, std::u16string_view message) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start <= message.size()) {
    std::size_t end = message.find(u'\n', start);
    if (end == std::u16string_view::npos) end = message.size();
    std::u16string_view paragraph = message.substr(start, end - start);
    std::u16string line;
    std::size_t at = 0;
    while (at <= paragraph.size()) {
      std::size_t blank = paragraph.find(u' ', at);
      if (blank == std::u16string_view::npos) blank = paragraph.size();
      std::u16string word(paragraph.substr(at, blank - at));
      std::u16string tried = line.empty() ? word : line + u" " + word;
      // A word wider than the limit is never split. It gets a line of its own, and the box grows
      // with it, since the width is later taken from the widest line.
      if (!line.empty() && text.Width(tried) > kMaxTextWidth) {
        lines.push_back(line);
        line = word;
      } else {
        line = tried;
      }
      at = blank + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Rows and columns are clipped to the surface, and the colour is written as a ready pixel without
// blending.
void FillRect(toolkit::Surface& s, int x, int y, int w, int h, toolkit::Color c) {
  for (int row = std::max(y, 0); row < std::min(y + h, s.Height()); ++row) {
    std::uint32_t* p = s.Row(row);
    std::fill(p + std::max(x, 0), p + std::min(x + w, s.Width()), toolkit::PixelOf(c));
  }
}

}  // namespace

// Blocks until the box is closed, reading the connection itself. Events for other windows that
// arrive meanwhile are taken here and do not reach EventLoop.
void ShowErrorBox(Connection& link, Rect primary, std::u16string_view title,
                  std::u16string_view message) {
  xcb_connection_t* c = link.Xcb();
  const KnownAtoms& atoms = link.Atoms();
  toolkit::FontText text;
  text.SetName(toolkit::kFormFont.name);
  text.SetPoints(9);
  text.SetBold(false);
  const std::vector<std::u16string> lines = Lines(text, message);
  int textWidth = 0;
  for (const auto& line : lines) textWidth = std::max(textWidth, static_cast<int>(text.Width(line)));
  const int lineHeight = static_cast<int>(text.Height());
  // A widest line of 200 pixels gives 200 + 32 = 232. Text narrower than the button leaves the
  // width at 88 + 32 = 120.
  const int width = std::max(textWidth, kButtonWidth) + 2 * kMargin;
  const int height =
      kMargin + lineHeight * static_cast<int>(lines.size()) + kMargin + kButtonHeight + kMargin;

  toolkit::Surface surface;
  const toolkit::Color face{240, 240, 240};
  surface.Reset(width, height, face);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text.Draw(surface, kMargin, kMargin + lineHeight * static_cast<double>(i), lines[i],
              toolkit::kBlack);
  }
  // With a width of 232 and two lines of 15, the height is 16 + 30 + 16 + 26 + 16 = 104, so the
  // button starts at 72, 62. The click test below uses the same corner.
  const int bx = (width - kButtonWidth) / 2;
  const int by = height - kMargin - kButtonHeight;
  FillRect(surface, bx, by, kButtonWidth, kButtonHeight, {0, 120, 215});
  // The smaller fill leaves two pixels of the first one showing on each side, which is the
  // button's frame.
  FillRect(surface, bx + 2, by + 2, kButtonWidth - 4, kButtonHeight - 4, {225, 225, 225});
  const std::u16string accept = u"Aceptar";
  text.Draw(surface, bx + (kButtonWidth - text.Width(accept)) / 2.0,
            by + (kButtonHeight - lineHeight) / 2.0, accept, toolkit::kBlack);

  const xcb_window_t window = xcb_generate_id(c);
  // The server reads the values in the order of the mask's bits, so the background pixel must come
  // before the event mask.
  const std::uint32_t values[] = {toolkit::PixelOf(face) & 0xFFFFFFu,
                                  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS |
                                      XCB_EVENT_MASK_BUTTON_PRESS |
                                      XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, link.Root(),
                    static_cast<std::int16_t>(primary.x + (primary.width - width) / 2),
                    static_cast<std::int16_t>(primary.y + (primary.height - height) / 2),
                    static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, link.Visual(),
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  link.NameWindow(window, title);
  // With this protocol announced, the window manager's close arrives as a message. Without it, a
  // window manager may cut the whole connection instead.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms.wmProtocols, XCB_ATOM_ATOM, 32, 1,
                      &atoms.wmDeleteWindow);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, window, 0, nullptr);
  xcb_map_window(c, window);
  // Waiting for an event does not send what is queued, so without this flush the window might
  // never appear.
  xcb_flush(c);

  bool open = true;
  while (open) {
    Reply<xcb_generic_event_t> event(xcb_wait_for_event(c), &std::free);
    // A null event means the connection has failed. Lost does not return, so the event can be read
    // below.
    if (!event) link.Lost();
    // The top bit marks events sent by another client, as the window manager's close is, and must
    // be masked off before comparing.
    switch (event->response_type & 0x7f) {
      case XCB_EXPOSE:
        // The server keeps no picture of the window, so the whole box is sent again from the
        // surface, whichever part was uncovered.
        SharedPixels::Put(link, window, gc, surface.Bits(), nullptr, width, height,
                          {0, 0, width, height});
        xcb_flush(c);
        break;
      case XCB_MAP_NOTIFY:
        // The focus is asked for only now because the server refuses it to a window that is not
        // yet viewable.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(c);
        break;
      case XCB_KEY_PRESS:
        open = false;
        break;
      case XCB_BUTTON_PRESS: {
        const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event.get());
        if (e->event_x >= bx && e->event_x < bx + kButtonWidth && e->event_y >= by &&
            e->event_y < by + kButtonHeight) {
          open = false;
        }
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
        if (e->type == atoms.wmProtocols && e->data.data32[0] == atoms.wmDeleteWindow) {
          open = false;
        }
        break;
      }
      case XCB_DESTROY_NOTIFY:
        open = false;
        break;
      default:
        break;
    }
  }
  xcb_free_gc(c, gc);
  xcb_destroy_window(c, window);
  xcb_flush(c);
}

}  // namespace x11
