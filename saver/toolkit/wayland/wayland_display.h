// The connection to the Wayland compositor: the globals the saver binds
// (compositor, shm, the shells, the seat, the outputs), the outputs in the
// order the compositor lists them, the seat's pointer and keyboard, and one
// round of the event loop (flush, wait, read, dispatch). Input goes to the
// surface's owner through WaylandInput, found by the wl_surface's user data.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_pointer;
struct wl_keyboard;
struct wl_touch;
struct wl_output;
struct wl_surface;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zwlr_output_power_manager_v1;
struct zwlr_output_power_v1;

// What a surface of ours hears from the seat. Positions are the surface's
// own coordinates (logical pixels).
class WaylandInput {
 public:
  virtual ~WaylandInput() = default;
  // The pointer came over the surface, or moved over it.
  virtual void PointerAt(double x, double y, bool entered) = 0;
  // buttons: 1 left (a touch too), 2 right, 4 middle, 0 any other (the
  // wheel included).
  virtual void PointerButton(int button) = 0;
  virtual void KeyPressed() = 0;
};

struct WaylandOutput {
  std::uint32_t name = 0;  // the registry's name of the global
  wl_output* output = nullptr;
  int x = 0, y = 0;                     // place in the compositor's space
  int modeWidth = 0, modeHeight = 0;    // current mode, device pixels
  int scale = 1;
  int refreshMilliHz = 0;               // of the current mode; 0 unknown
  bool ready = false;                   // its first description is complete
  // Powered on, as far as the compositor tells (wlr output power
  // management, where it has it).
  bool powered = true;
  zwlr_output_power_v1* power = nullptr;
};

class WaylandDisplay {
 public:
  using Clock = std::chrono::steady_clock;

  // Connects to the compositor WAYLAND_DISPLAY names and binds its globals;
  // null with the reason when none answers or it lacks what the saver needs.
  static std::unique_ptr<WaylandDisplay> Connect(std::string& reason);
  ~WaylandDisplay();
  WaylandDisplay(const WaylandDisplay&) = delete;
  WaylandDisplay& operator=(const WaylandDisplay&) = delete;

  wl_display* display() const { return display_; }
  wl_compositor* compositor() const { return compositor_; }
  wl_shm* shm() const { return shm_; }
  xdg_wm_base* wmBase() const { return wmBase_; }
  // Null where the compositor offers no layer shell.
  zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
  // The outputs described so far, in the order the compositor listed them.
  std::vector<const WaylandOutput*> Outputs() const;
  const WaylandOutput* OutputOf(const wl_output* output) const;

  // Told when an output has come (and is described) or gone.
  void SetOutputsChanged(std::function<void()> changed) { outputsChanged_ = std::move(changed); }
  // The pointer is hidden over every surface of ours it enters from now on.
  void SetPointerHidden(bool hidden);
  // Modifier keys held, as the forms count them (1 Shift, 2 Ctrl, 4 Alt).
  int Shift() const { return shift_; }
  int Buttons() const { return buttons_; }

  // Sends what is queued, then waits for events (or the signal pipe's fd to
  // become readable, or the time) and dispatches them. False once the
  // connection is lost.
  bool Dispatch(std::optional<Clock::time_point> until, int wakeFd);
  // Sends what is queued, then sleeps until the time or the fd becomes
  // readable, without reading the compositor's socket meanwhile.
  void SleepUntil(Clock::time_point until, int wakeFd);
  // Dispatches what has come without waiting.
  bool DispatchPending() { return Dispatch(Clock::now(), -1); }
  // The events dispatched so far.
  long Dispatched() const { return dispatched_; }
  // Whether the compositor's events are being handled now (a handler of
  // ours runs).
  bool Dispatching() const { return dispatching_; }
  // Waits until the compositor has answered everything sent so far.
  bool Roundtrip();
  bool Lost() const { return lost_; }
  // Once lost: what the compositor said was wrong with a request of ours,
  // or empty when it simply went away.
  std::string ProtocolError() const;

  // The owner of a surface of ours, for its input.
  static void SetInput(wl_surface* surface, WaylandInput* input);
  // A surface of ours is about to go: the seat's focus on it is forgotten,
  // so that no later event reaches for it.
  void Forget(wl_surface* surface);

 private:
  WaylandDisplay() = default;
  void Global(wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version);
  void GlobalRemoved(std::uint32_t name);
  void SeatCapabilities(std::uint32_t capabilities);
  // Listens to the output's power mode, where the compositor tells it.
  void WatchPower(WaylandOutput& output);
  WaylandInput* InputOf(wl_surface* surface) const;
  friend struct WaylandDisplayListeners;

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  xdg_wm_base* wmBase_ = nullptr;
  zwlr_layer_shell_v1* layerShell_ = nullptr;
  zwlr_output_power_manager_v1* powerManager_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_touch* touch_ = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> outputs_;
  std::function<void()> outputsChanged_;
  bool lost_ = false;
  long dispatched_ = 0;
  bool dispatching_ = false;
  bool pointerHidden_ = false;
  // The pointer's surface and the serial of its entering, for the cursor.
  wl_surface* pointerSurface_ = nullptr;
  std::uint32_t enterSerial_ = 0;
  wl_surface* keyboardSurface_ = nullptr;
  int shift_ = 0;
  int buttons_ = 0;
};
