/*
 * Connects the process to a Wayland compositor, binds the protocol objects it needs and turns
 * their events into calls on the input object attached to each surface. Connect builds the object:
 * the registry announces globals, Global binds them, and the static listeners then fill in the
 * outputs, the seat's devices and the state of pointer and keyboard. Afterwards Dispatch reads the
 * socket and runs the listeners, while SleepUntil waits without reading it. Pointer and keyboard
 * events go through the surface remembered from the last enter event, so a surface must be dropped
 * with Forget before it is destroyed. Once lost_ is set, Dispatch, SleepUntil and Roundtrip give
 * up at once.
 */
#include "toolkit/wayland/wayland_display.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "wlr-layer-shell-unstable-v1-client.h"
#include "wlr-output-power-management-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace {

// How long a compositor may take to answer the first round trip.
constexpr int kAnswerMs = 10000;

// Binds a global at the lower of the version offered and the version this code was written for,
// since asking for more than was offered is a protocol error. An output offered at 4 and wanted at
// 2 is bound at 2; a seat offered at 3 and wanted at 5 is bound at 3. The listener tables hold
// null for events newer than the wanted version, so raising a wanted version means filling in
// those entries too.
template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

}  // namespace

// The C callbacks of the protocols, each handing over to the display.
struct WaylandDisplayListeners {
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    static_cast<WaylandDisplay*>(data)->Global(registry, name, interface, version);
  }
  static void GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    static_cast<WaylandDisplay*>(data)->GlobalRemoved(name);
  }
  static constexpr wl_registry_listener kRegistry{&Global, &GlobalRemove};

  // The compositor pings to learn whether the client still responds; the pong must carry the same
  // serial. It is sent only when events are dispatched, so long work without a Dispatch can make
  // the program look hung.
  static void Ping(void*, xdg_wm_base* base, std::uint32_t serial) {
    xdg_wm_base_pong(base, serial);
  }
  static constexpr xdg_wm_base_listener kWmBase{&Ping};

  static void Capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    static_cast<WaylandDisplay*>(data)->SeatCapabilities(capabilities);
  }
  // Empty, but it must be in the table: libwayland aborts when an event arrives whose listener
  // entry is null. The other empty handlers below are there for the same reason.
  static void SeatName(void*, wl_seat*, const char*) {}
  static constexpr wl_seat_listener kSeat{&Capabilities, &SeatName};

  static void OutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t,
                             std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {
    // For output listeners the user data is the WaylandOutput, not the display as in the registry,
    // seat and input listeners. Casting it to the wrong type would compile without complaint.
    auto* output = static_cast<WaylandOutput*>(data);
    output->x = x;
    output->y = y;
  }
  static void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                         std::int32_t height, std::int32_t refresh) {
    // A compositor may list several modes; only the one flagged as current describes what the
    // output shows now.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    auto* output = static_cast<WaylandOutput*>(data);
    output->modeWidth = width;
    output->modeHeight = height;
    output->refreshMilliHz = std::max(0, refresh);
  }
  // Ends a batch of geometry, mode and scale events, so the owner is told once with consistent
  // values instead of after each one. Outputs() leaves an output out until its first batch has
  // ended.
  static void OutputDone(void* data, wl_output*) {
    static_cast<WaylandOutput*>(data)->ready = true;
    // A new output, or a new mode or scale of one.
    if (owner != nullptr && owner->outputsChanged_) owner->outputsChanged_();
  }
  static void OutputScale(void* data, wl_output*, std::int32_t factor) {
    // The floor of 1 keeps a zero or negative factor out of the stored scale.
    static_cast<WaylandOutput*>(data)->scale = std::max(1, factor);
  }
  // Name and description: of a later version than the one bound.
  static constexpr wl_output_listener kOutput{&OutputGeometry, &OutputMode, &OutputDone,
                                              &OutputScale, nullptr, nullptr};

  static void PowerMode(void* data, zwlr_output_power_v1*, std::uint32_t mode) {
    // Any mode other than off counts as lit.
    static_cast<WaylandOutput*>(data)->powered = mode != ZWLR_OUTPUT_POWER_V1_MODE_OFF;
  }
  static void PowerFailed(void* data, zwlr_output_power_v1* power) {
    // Nothing more is told of it: taken as lit, as without the protocol.
    auto* output = static_cast<WaylandOutput*>(data);
    zwlr_output_power_v1_destroy(power);
    // Cleared so that neither GlobalRemoved nor the destructor destroys the same object a second
    // time.
    output->power = nullptr;
    output->powered = true;
  }
  static constexpr zwlr_output_power_v1_listener kPower{&PowerMode, &PowerFailed};

  // Remembers the surface and the serial of this entering. Motion, button and wheel events name no
  // surface, so they are sent to the one stored here; the serial is what a later SetPointerHidden
  // needs to change the cursor.
  static void Enter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface,
                    wl_fixed_t x, wl_fixed_t y) {
    auto* display = static_cast<WaylandDisplay*>(data);
    display->pointerSurface_ = surface;
    display->enterSerial_ = serial;
    // The cursor has to be set anew at each entering, so the hidden state is applied again here; a
    // null surface means no cursor image.
    if (display->pointerHidden_) wl_pointer_set_cursor(display->pointer_, serial, nullptr, 0, 0);
    if (WaylandInput* input = display->InputOf(surface)) {
      // The last argument tells an entering (true) from a movement (false). A pointer that merely
      // appears where a new surface opens can thus be told from one that the user moved.
      input->PointerAt(wl_fixed_to_double(x), wl_fixed_to_double(y), true);
    }
  }
  static void Leave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    static_cast<WaylandDisplay*>(data)->pointerSurface_ = nullptr;
  }
  static void Motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto* display = static_cast<WaylandDisplay*>(data);
    if (WaylandInput* input = display->InputOf(display->pointerSurface_)) {
      input->PointerAt(wl_fixed_to_double(x), wl_fixed_to_double(y), false);
    }
  }
  // Keeps the set of held buttons in buttons_ and reports presses only; a release just clears its
  // bit. Left, right and middle map to 1, 2 and 4. Any other button maps to 0: it changes nothing
  // in the set, but its press is still reported, as button 0.
  static void Button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                     std::uint32_t state) {
    auto* display = static_cast<WaylandDisplay*>(data);
    const int bit = button == BTN_LEFT ? 1 : button == BTN_RIGHT ? 2 : button == BTN_MIDDLE ? 4 : 0;
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
      display->buttons_ |= bit;
    } else {
      display->buttons_ &= ~bit;
      return;
    }
    if (WaylandInput* input = display->InputOf(display->pointerSurface_)) {
      input->PointerButton(bit);
    }
  }
  // The wheel: a button on X, and so here.
  static void Axis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t value) {
    auto* display = static_cast<WaylandDisplay*>(data);
    if (value == 0) return;
    // Reported as button 0, the same as a press of a button without a bit of its own.
    if (WaylandInput* input = display->InputOf(display->pointerSurface_)) input->PointerButton(0);
  }
  static void Frame(void*, wl_pointer*) {}
  static void AxisSource(void*, wl_pointer*, std::uint32_t) {}
  static void AxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
  static void AxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
  static constexpr wl_pointer_listener kPointer{&Enter,      &Leave,    &Motion,
                                                &Button,     &Axis,     &Frame,
                                                &AxisSource, &AxisStop, &AxisDiscrete,
                                                nullptr};  // of a later version

  // Any key ends the saver, so which key it was is never looked up: the
  // keymap is not needed, but its descriptor is ours to close.
  static void Keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
    close(fd);
  }
  static void KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface,
                            wl_array*) {
    // The keys already held as the surface takes the keyboard were pressed
    // before the saver was there (the one that started it, say).
    static_cast<WaylandDisplay*>(data)->keyboardSurface_ = surface;
  }
  static void KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    static_cast<WaylandDisplay*>(data)->keyboardSurface_ = nullptr;
  }
  static void Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                  std::uint32_t state) {
    // Releases are dropped, so letting go of a key that was held when the surface took the
    // keyboard does not count as input.
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    auto* display = static_cast<WaylandDisplay*>(data);
    if (WaylandInput* input = display->InputOf(display->keyboardSurface_)) input->KeyPressed();
  }
  // The modifiers' bits of the usual keymaps (Shift, Lock, Control, Mod1),
  // since the keymap itself is not read.
  static void Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                        std::uint32_t latched, std::uint32_t locked, std::uint32_t) {
    // Combines modifiers held down, latched for the next key and locked, then moves them to the
    // form's bits: Shift 1 stays 1, Control 4 becomes 2, Mod1 8 becomes 4. Shift with Alt arrives
    // as 1 | 8 = 9 and is stored as 1 | 4 = 5.
    const std::uint32_t held = depressed | latched | (locked & ~2u);
    static_cast<WaylandDisplay*>(data)->shift_ =
        ((held & 1u) != 0 ? 1 : 0) | ((held & 4u) != 0 ? 2 : 0) | ((held & 8u) != 0 ? 4 : 0);
  }
  static void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
  static constexpr wl_keyboard_listener kKeyboard{&Keymap, &KeyboardEnter, &KeyboardLeave,
                                                  &Key,    &Modifiers,     &RepeatInfo};

  // The one connection of the process, for the outputs' callbacks, whose
  // user data is the output.
  // A touch is a click where the finger comes down.
  static void TouchDown(void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface* surface,
                        std::int32_t, wl_fixed_t, wl_fixed_t) {
    // Touch events carry their own surface at the finger's landing, so no touch focus is
    // remembered, unlike for pointer and keyboard.
    if (WaylandInput* input = static_cast<WaylandDisplay*>(data)->InputOf(surface)) {
      input->PointerButton(1);
    }
  }
  static void TouchUp(void*, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t) {}
  static void TouchMotion(void*, wl_touch*, std::uint32_t, std::int32_t, wl_fixed_t, wl_fixed_t) {}
  static void TouchFrame(void*, wl_touch*) {}
  static void TouchCancel(void*, wl_touch*) {}
  // Shape and orientation: of a later version than the one bound.
  static constexpr wl_touch_listener kTouch{&TouchDown,  &TouchUp,     &TouchMotion,
                                            &TouchFrame, &TouchCancel, nullptr,
                                            nullptr};

  // Set by Connect before the registry is asked for, hence before an output can report, and
  // cleared by the destructor. OutputDone checks it for null.
  static inline WaylandDisplay* owner = nullptr;
};

// Returns a usable display, or null with the cause in reason. Each early return destroys the
// partly built object, so the destructor has to cope with whatever has not been bound yet, down to
// a null display_.
std::unique_ptr<WaylandDisplay> WaylandDisplay::Connect(std::string& reason) {
  std::unique_ptr<WaylandDisplay> self(new WaylandDisplay);
  self->display_ = wl_display_connect(nullptr);
  if (self->display_ == nullptr) {
    reason = std::string("no hay compositor Wayland en WAYLAND_DISPLAY (") + std::strerror(errno) +
             ")";
    return nullptr;
  }
  WaylandDisplayListeners::owner = self.get();
  self->registry_ = wl_display_get_registry(self->display_);
  wl_registry_add_listener(self->registry_, &WaylandDisplayListeners::kRegistry, self.get());
  // Two round trips: the globals, then what the bound ones tell at once
  // (the outputs' modes, the seat's devices).
  const auto until = Clock::now() + std::chrono::milliseconds(kAnswerMs);
  // A sync is answered after the requests sent before it. The first answer therefore follows the
  // announcement of the globals, which Global binds as they arrive; the second follows those binds
  // and their first events. The deadline is computed once, so both rounds share the ten seconds.
  for (int round = 0; round < 2; ++round) {
    wl_callback* done = wl_display_sync(self->display_);
    bool answered = false;
    static constexpr wl_callback_listener kDone{
        [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(done, &kDone, &answered);
    while (!answered && !self->lost_ && Clock::now() < until) self->Dispatch(until, -1);
    // Destroyed before answered goes out of scope, even after a timeout; otherwise a late reply
    // would write to a dead stack variable.
    wl_callback_destroy(done);
    // Reached by a timeout and by a lost connection alike; both give the same message.
    if (!answered) {
      reason = "el compositor Wayland no responde";
      return nullptr;
    }
  }
  // Required are a compositor, shared memory and at least one way to show a surface, xdg windows
  // or the layer shell. A compositor older than version 4 was skipped by Global and so ends here
  // as well. Seat, outputs and power control may be missing.
  if (self->compositor_ == nullptr || self->shm_ == nullptr ||
      (self->wmBase_ == nullptr && self->layerShell_ == nullptr)) {
    reason = "el compositor Wayland no ofrece superficies de memoria compartida ni ventanas";
    return nullptr;
  }
  return self;
}

// Goes from the devices to the objects they came from, and disconnects last, because destroying
// the proxies still needs the connection.
WaylandDisplay::~WaylandDisplay() {
  // Compared first, so that destroying one display does not clear the pointer of another connected
  // since.
  if (WaylandDisplayListeners::owner == this) WaylandDisplayListeners::owner = nullptr;
  if (display_ == nullptr) return;
  if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
  if (touch_ != nullptr) wl_touch_destroy(touch_);
  if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  for (const auto& output : outputs_) {
    if (output->power != nullptr) zwlr_output_power_v1_destroy(output->power);
    wl_output_destroy(output->output);
  }
  if (powerManager_ != nullptr) zwlr_output_power_manager_v1_destroy(powerManager_);
  // Frees the client's side without sending a request: the layer shell is bound at version 1,
  // which has no destroy request.
  if (layerShell_ != nullptr) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layerShell_));
  if (wmBase_ != nullptr) xdg_wm_base_destroy(wmBase_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

// Called for each global, during Connect and whenever one appears later. The null checks keep the
// first of each kind and ignore further ones; outputs are the exception, and each is added to the
// list.
void WaylandDisplay::Global(wl_registry* registry, std::uint32_t name, const char* interface,
                            std::uint32_t version) {
  const std::string_view what(interface);
  if (what == wl_compositor_interface.name && compositor_ == nullptr) {
    // Version 4 for damage in buffer coordinates.
    if (version < 4) return;
    compositor_ = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (what == wl_shm_interface.name && shm_ == nullptr) {
    shm_ = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (what == xdg_wm_base_interface.name && wmBase_ == nullptr) {
    wmBase_ = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 1);
    xdg_wm_base_add_listener(wmBase_, &WaylandDisplayListeners::kWmBase, this);
  } else if (what == zwlr_layer_shell_v1_interface.name && layerShell_ == nullptr) {
    // The first version has all the saver needs: the overlay layer, the
    // anchors, the exclusive keyboard.
    layerShell_ = Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface,
                                            version, 1);
  } else if (what == zwlr_output_power_manager_v1_interface.name && powerManager_ == nullptr) {
    powerManager_ = Bind<zwlr_output_power_manager_v1>(
        registry, name, &zwlr_output_power_manager_v1_interface, version, 1);
    // Globals come in no fixed order. Outputs announced before the power manager are caught up
    // here; later ones are watched as they are added.
    for (const auto& output : outputs_) WatchPower(*output);
  } else if (what == wl_seat_interface.name && seat_ == nullptr) {
    seat_ = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(seat_, &WaylandDisplayListeners::kSeat, this);
  } else if (what == wl_output_interface.name) {
    // Version 2 for the scale and the end of a description.
    if (version < 2) return;
    // Allocated on its own because its address becomes the listeners' user data, which must stay
    // valid when outputs_ grows and moves its elements.
    auto output = std::make_unique<WaylandOutput>();
    output->name = name;
    output->output = Bind<wl_output>(registry, name, &wl_output_interface, version, 2);
    wl_output_add_listener(output->output, &WaylandDisplayListeners::kOutput, output.get());
    WatchPower(*output);
    outputs_.push_back(std::move(output));
  }
}

// Does nothing without a power manager or when the output is already watched, so it can be called
// whichever of the two arrives first.
void WaylandDisplay::WatchPower(WaylandOutput& output) {
  if (powerManager_ == nullptr || output.power != nullptr) return;
  output.power = zwlr_output_power_manager_v1_get_output_power(powerManager_, output.output);
  zwlr_output_power_v1_add_listener(output.power, &WaylandDisplayListeners::kPower, &output);
}

// Receives the name of any global that goes; names that belong to no output are ignored.
void WaylandDisplay::GlobalRemoved(std::uint32_t name) {
  const auto gone = std::find_if(outputs_.begin(), outputs_.end(),
                                 [name](const auto& output) { return output->name == name; });
  if (gone == outputs_.end()) return;
  // The output leaves the list before the callback runs, so Outputs() and OutputOf() no longer
  // give it out, yet the object lives until the end of this method for surfaces that still refer
  // to it.
  std::unique_ptr<WaylandOutput> output = std::move(*gone);
  outputs_.erase(gone);
  // The surfaces on it go before the output does.
  if (outputsChanged_) outputsChanged_();
  if (output->power != nullptr) zwlr_output_power_v1_destroy(output->power);
  wl_output_destroy(output->output);
}

// Brings the devices in line with the seat's current capabilities; a repeated report changes
// nothing. Going from pointer and keyboard to keyboard alone destroys the pointer and leaves the
// keyboard as it is.
void WaylandDisplay::SeatCapabilities(std::uint32_t capabilities) {
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (pointer && pointer_ == nullptr) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &WaylandDisplayListeners::kPointer, this);
  } else if (!pointer && pointer_ != nullptr) {
    wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
    // A destroyed pointer sends no leave event, so its focus is cleared by hand. The keyboard's is
    // treated the same way below.
    pointerSurface_ = nullptr;
  }
  const bool touch = (capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0;
  if (touch && touch_ == nullptr) {
    touch_ = wl_seat_get_touch(seat_);
    wl_touch_add_listener(touch_, &WaylandDisplayListeners::kTouch, this);
  } else if (!touch && touch_ != nullptr) {
    wl_touch_destroy(touch_);
    touch_ = nullptr;
  }
  if (keyboard && keyboard_ == nullptr) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &WaylandDisplayListeners::kKeyboard, this);
  } else if (!keyboard && keyboard_ != nullptr) {
    wl_keyboard_destroy(keyboard_);
    keyboard_ = nullptr;
    keyboardSurface_ = nullptr;
  }
}

// Lists the outputs whose description is complete and whose current mode has a real size. The
// pointers belong to outputs_ and stop being valid when the compositor removes the output, so they
// should not be kept past a dispatch.
std::vector<const WaylandOutput*> WaylandDisplay::Outputs() const {
  std::vector<const WaylandOutput*> ready;
  for (const auto& output : outputs_) {
    if (output->ready && output->modeWidth > 0 && output->modeHeight > 0) {
      ready.push_back(output.get());
    }
  }
  return ready;
}

// Null when the output is unknown, for example because it has been removed in the meantime.
const WaylandOutput* WaylandDisplay::OutputOf(const wl_output* output) const {
  for (const auto& known : outputs_) {
    if (known->output == output) return known.get();
  }
  return nullptr;
}

void WaylandDisplay::SetPointerHidden(bool hidden) {
  pointerHidden_ = hidden;
  // Shown again, the pointer takes the compositor's own cursor at its next
  // entering; hidden, it goes at once where it is over a surface of ours.
  if (hidden && pointer_ != nullptr && pointerSurface_ != nullptr) {
    // The request must carry the serial of the latest entering; the compositor ignores it with an
    // older one.
    wl_pointer_set_cursor(pointer_, enterSerial_, nullptr, 0, 0);
  }
}

// Stores the receiver in the surface itself, where InputOf finds it. The display does not own it,
// so it must outlive the surface's events or be replaced with null, which makes the handlers skip
// the surface.
void WaylandDisplay::SetInput(wl_surface* surface, WaylandInput* input) {
  wl_surface_set_user_data(surface, input);
}

// To be called before a surface is destroyed. Otherwise the next motion or key event would read
// the user data of a freed object.
void WaylandDisplay::Forget(wl_surface* surface) {
  if (pointerSurface_ == surface) pointerSurface_ = nullptr;
  if (keyboardSurface_ == surface) keyboardSurface_ = nullptr;
}

WaylandInput* WaylandDisplay::InputOf(wl_surface* surface) const {
  if (surface == nullptr) return nullptr;
  // Only our own surfaces come here; the compositor names no other.
  return static_cast<WaylandInput*>(wl_surface_get_user_data(surface));
}

// One turn of the connection: handles queued events, sends the requests waiting, sleeps until the
// socket or wakeFd is readable or the time passes, then handles what came. Without a time it waits
// with no limit; a negative wakeFd is left out of the wait. True means that the connection still
// works, not that an event came; false is final.
bool WaylandDisplay::Dispatch(std::optional<Clock::time_point> until, int wakeFd) {
  if (lost_) return false;
  // Preparing to read fails while events are still queued, so these are handled first, until it
  // succeeds. From then on the read must be either carried out or cancelled on each path, or later
  // reads would block.
  while (wl_display_prepare_read(display_) != 0) {
    dispatching_ = true;
    const int dispatched = wl_display_dispatch_pending(display_);
    dispatching_ = false;
    if (dispatched < 0) {
      lost_ = true;
      return false;
    }
    // Running total of handled events, added to again after the wait.
    dispatched_ += dispatched;
  }
  // A full socket is flushed at the next round; only a lost one stops.
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display_);
    lost_ = true;
    return false;
  }
  pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  timespec wait{};
  timespec* timeout = nullptr;
  if (until) {
    // A time already past becomes zero, which polls without waiting. With 1.5 s left, ns is
    // 1500000000, split into 1 second and 500000000 nanoseconds.
    const auto left = std::max(Clock::duration::zero(), *until - Clock::now());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    wait.tv_sec = static_cast<time_t>(ns / 1000000000);
    wait.tv_nsec = static_cast<long>(ns % 1000000000);
    timeout = &wait;
  }
  const int ready = ppoll(fds, wakeFd >= 0 ? 2 : 1, timeout, nullptr);
  // Hang-up and error also lead to the read, whose failure is what marks the connection as lost. A
  // timeout, a signal or wakeFd alone goes to the cancel instead. wakeFd is not read here, so the
  // caller must empty it or the next wait ends at once.
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    if (wl_display_read_events(display_) < 0) {
      lost_ = true;
      return false;
    }
  } else {
    wl_display_cancel_read(display_);
  }
  dispatching_ = true;
  // Reading only put the events in the queue; the listeners run here.
  const int dispatched = wl_display_dispatch_pending(display_);
  dispatching_ = false;
  if (dispatched < 0) {
    lost_ = true;
    return false;
  }
  dispatched_ += dispatched;
  return true;
}

// Sleeps without watching the connection, so arriving events do not end the wait and stay
// unhandled until a later Dispatch. Requests are flushed first, so that the compositor can work on
// them meanwhile. It can return early, on wakeFd or a signal.
void WaylandDisplay::SleepUntil(Clock::time_point until, int wakeFd) {
  if (lost_) return;
  // A failed flush returns without setting lost_; the next Dispatch meets the error and records
  // it.
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) return;
  const auto left = std::max(Clock::duration::zero(), until - Clock::now());
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  pollfd fd{wakeFd, POLLIN, 0};
  ppoll(&fd, wakeFd >= 0 ? 1 : 0, &wait, nullptr);
}

// Describes the violation for which the compositor ended the connection, or gives an empty text
// when the connection has no error or failed otherwise. Interface xdg_wm_base, object 7 and code 3
// read "xdg_wm_base 7, código 3"; an unknown interface shows as "?".
std::string WaylandDisplay::ProtocolError() const {
  if (display_ == nullptr || wl_display_get_error(display_) != EPROTO) return {};
  const wl_interface* interface = nullptr;
  std::uint32_t id = 0;
  const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
  return std::string(interface != nullptr ? interface->name : "?") + " " + std::to_string(id) +
         ", código " + std::to_string(code);
}

// Waits until the compositor has processed everything sent so far, running listeners meanwhile. It
// has no deadline, unlike the rounds in Connect, and the events it handles are not added to
// dispatched_.
bool WaylandDisplay::Roundtrip() {
  if (lost_) return false;
  if (wl_display_roundtrip(display_) < 0) lost_ = true;
  return !lost_;
}
