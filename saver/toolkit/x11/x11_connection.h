// The X11 backend's connection to the server: opened only on a 24-bit
// true-colour screen that answers, with the extensions the saver uses where
// the server has them (MIT-SHM, XInput 2.2, RandR 1.5, Present), and the
// few resources every window and pixmap of the backend shares.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "toolkit/toolkit.h"

namespace x11 {

// A reply of the server, freed as xcb asks.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The atoms the backend names windows and messages with.
struct KnownAtoms {
  xcb_atom_t wmProtocols = 0;
  xcb_atom_t wmDeleteWindow = 0;
  xcb_atom_t netWmName = 0;
  xcb_atom_t netWmPid = 0;
  xcb_atom_t utf8String = 0;
};

class Connection {
 public:
  // The display DISPLAY names, or null with the reason (in the user's words)
  // when none serves: no display named, none that answers, or one that is
  // not 24-bit true colour (which answered).
  static std::unique_ptr<Connection> Open(std::string& reason, bool& answers);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  xcb_connection_t* Xcb() const { return connection_; }
  xcb_window_t Root() const { return screen_->root; }
  xcb_visualid_t Visual() const { return screen_->root_visual; }
  std::uint8_t Depth() const { return screen_->root_depth; }
  // The screen's size in pixels, as the server last told it.
  int ScreenWidth() const { return screen_->width_in_pixels; }
  int ScreenHeight() const { return screen_->height_in_pixels; }
  // The screen took a new size, which the setup the connection began with
  // does not follow.
  void ScreenResized(int width, int height);

  // The extensions: MIT-SHM, and the first opcode or event of the others,
  // -1 where the server lacks them (XInput before 2.2, RandR before 1.5).
  bool HasShm() const { return shm_; }
  int XInputOpcode() const { return xinputOpcode_; }
  int RandrEvent() const { return randrEvent_; }
  int PresentOpcode() const { return presentOpcode_; }
  // Whether the monitors are lit as far as DPMS tells (a round trip): true
  // where the server has no DPMS, its monitors none, or it is turned off.
  bool DpmsLit();
  bool HasDpms() const { return dpms_; }

  // The events of the root window the backend follows (windows mapped and
  // raised over ours, the screen's size and monitors, raw input), and the
  // shared resources below; once, before the first window.
  void SelectRootEvents();
  // The pointer over our windows while hidden: a cursor of no pixels.
  xcb_cursor_t BlankCursor() const { return blankCursor_; }
  // For the pixmaps of the screen's depth; its foreground is set through
  // SetPixmapForeground, which sends nothing when it stays.
  xcb_gcontext_t PixmapGc() const { return gc_; }
  void SetPixmapForeground(toolkit::Color color);
  // For the copies to the windows: a context used on one kind of drawable
  // is not made ready for another at every request.
  xcb_gcontext_t WindowGc() const { return windowGc_; }
  const KnownAtoms& Atoms() const { return atoms_; }
  // Says whose the window of ours is, as window managers and the tools that
  // list windows read it: its name (WM_NAME, _NET_WM_NAME), its class
  // (WM_CLASS "tezsaver", "Tezsaver"), this process and its machine
  // (_NET_WM_PID, WM_CLIENT_MACHINE).
  void NameWindow(xcb_window_t window, std::u16string_view name);

  // Requests besides drawing on pixmaps are waiting to be sent before the
  // loop sleeps; taking the mark clears it.
  void FlushVisible() { flushWanted_ = true; }
  bool TakeFlushWanted() { return std::exchange(flushWanted_, false); }

  // The pointer's place on the screen.
  std::optional<std::pair<int, int>> Pointer();
  // Whether the id names a window of the display.
  bool WindowExists(std::uint64_t window);
  // The server is gone: said on standard error, and the end is clean.
  [[noreturn]] void Lost();

 private:
  Connection() = default;
  xcb_atom_t Atom(const char* name);

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  bool shm_ = false;
  int xinputOpcode_ = -1;
  int randrEvent_ = -1;
  int presentOpcode_ = -1;
  bool dpms_ = false;  // the extension, and monitors that can be powered down
  xcb_cursor_t blankCursor_ = 0;
  xcb_gcontext_t gc_ = 0;
  std::uint32_t gcForeground_ = 0;
  xcb_gcontext_t windowGc_ = 0;
  KnownAtoms atoms_;
  std::string machine_;  // this host's name, as WM_CLIENT_MACHINE gives it
  bool flushWanted_ = true;
};

}  // namespace x11
