// Inside the X11 backend: the connection and what the platform keeps for its
// forms (the event loop's deadlines, the display's pace, the windows'
// events), the form, the picture box and the text of the forms.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace x11 {

using Clock = std::chrono::steady_clock;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool Contains(const Rect& r) const {
    return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The rectangles of a surface changed since they were last shown; many
// small ones merge into their bounds, which costs less to send than each.
class Damage {
 public:
  void Add(Rect r);
  bool Empty() const { return rects_.empty(); }
  std::vector<Rect> Take();

 private:
  std::vector<Rect> rects_;
};

// The display's pace: a grid of refreshes, one period apart, moved onto a
// refresh the display reports now and then. A picture handed over between
// two refreshes is shown at the second; the next ordinary picture waits for
// it, so that no two fall into one refresh. A frame counts as taken at the
// first refresh at least half a period after it, so that one handed over
// just before a refresh, which the server may take only at the next, never
// lets the frame after it fall into the same one.
class FrameClock {
 public:
  void SetPeriod(Clock::duration period) { period_ = period; }
  Clock::duration Period() const { return period_; }
  // A refresh of the display took place at that time.
  void Refreshed(Clock::time_point at) { anchor_ = at; }
  void Presented(Clock::time_point at);
  // The refresh that shows the last picture.
  Clock::time_point Next() const { return next_; }
  Clock::time_point Taken() const { return taken_; }

 private:
  Clock::duration period_ = std::chrono::microseconds(16667);
  Clock::time_point anchor_{};
  Clock::time_point next_{};
  Clock::time_point taken_{};
};

// A window of ours that the event loop hands its events to.
class WindowOwner {
 public:
  virtual ~WindowOwner() = default;
  virtual void Handle(const xcb_generic_event_t* event) = 0;
};

class X11Form;

// The connection and the services the forms share.
class Backend {
 public:
  static Backend& Get();

  xcb_connection_t* connection = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_window_t root = 0;
  xcb_visualid_t visual = 0;
  bool shm = false;
  int xinputOpcode = -1;  // XInput 2.2 or later
  int randrEvent = -1;    // first event of RandR 1.5, or -1
  xcb_cursor_t blankCursor = 0;
  xcb_gcontext_t gc = 0;  // for the pixmaps of the screen's depth
  std::uint32_t gcForeground = 0;
  // For the copies to the windows: a context used on one kind of drawable
  // is not made ready for another at every request.
  xcb_gcontext_t windowGc = 0;
  bool pointerHidden = false;
  xcb_atom_t wmProtocols = 0, wmDeleteWindow = 0, netWmName = 0, utf8String = 0;

  // Runs f at that time from the event loop (or a yield), unless the token
  // it returns is cancelled first.
  int Later(Clock::time_point at, std::function<void()> f);
  void Cancel(int token);

  void Register(xcb_window_t window, WindowOwner* owner);
  void Unregister(xcb_window_t window);
  // Windows of ours that no owner's events concern (the covers).
  void Own(xcb_window_t window) { own_.push_back(window); }
  void Disown(xcb_window_t window) { std::erase(own_, window); }
  bool Ours(xcb_window_t window) const;
  std::vector<X11Form*>& Forms() { return forms_; }

  // The primary monitor and the others, from RandR 1.5 (the whole screen
  // where there is none).
  struct Monitors {
    Rect primary;
    std::vector<Rect> others;
  };
  Monitors QueryMonitors();
  Clock::duration RefreshInterval();

  // The pointer's place on the screen.
  std::optional<std::pair<int, int>> Pointer();
  // Handles every event that comes, sleeping in between, until the time or
  // the end of the program.
  void HandleEventsUntil(Clock::time_point until);
  // One round: reads what the server sent, runs what is due; with a
  // deadline, first sleeps until an event comes or it passes.
  void Round(std::optional<Clock::time_point> sleepUntil);
  // The server is gone: said on standard error, and the end is clean.
  [[noreturn]] void ConnectionLost();
  // Every window of ours raised above the others again.
  void RaiseAll();

  // Requests besides drawing on pixmaps are waiting to be sent before the
  // loop sleeps.
  bool flushWanted = true;
  void FlushVisible() { flushWanted = true; }

  // Present pacing, for every form.
  bool inFrames = false;
  bool awaitingFrame = false;
  FrameClock frames;
  Clock::duration interval{};  // from RandR, until the display says better
  // With the Present extension the display tells, about once a second, when
  // a refresh took place and how many there have been: the grid keeps to
  // the display's own refreshes without a notification for each picture,
  // which would wake both the server and the saver once a refresh more.
  int presentOpcode = -1;
  std::uint32_t presentSerial = 0;
  bool refreshAsked = false;
  Clock::time_point refreshAskedAt{};
  bool refreshKnown = false;
  Clock::time_point refreshAt{};
  std::uint64_t refreshCount = 0;
  void AskRefresh(xcb_window_t window, Clock::time_point now);
  void TakeRefresh(std::uint64_t ust, std::uint64_t msc);
  // A timer's tick is running since then: what it draws is shown once it
  // has drawn it all, unless it runs for longer than a refresh.
  bool ticking = false;
  Clock::time_point tickStarted{};
  // Handles events until the display has taken the last picture sent.
  void HandleEventsUntilTaken();
  void FlushAll(bool frame);
  void BeforeSleep();

  // The timers of the forms' layer.
  struct TimerEntry {
    std::function<void()> onTick;
    int interval = 0;
    bool enabled = false;
    bool running = false;
    Clock::time_point next{};
  };
  std::vector<std::shared_ptr<TimerEntry>> timers;

 private:
  void Dispatch(const xcb_generic_event_t* event);
  void TakeSignals();
  void RunDue();
  std::optional<Clock::time_point> NextDeadline() const;

  struct Pending {
    int token;
    Clock::time_point at;
    std::function<void()> f;
  };
  std::vector<Pending> later_;
  int nextToken_ = 1;
  Clock::time_point lastLook_{};
  std::vector<std::pair<xcb_window_t, WindowOwner*>> windows_;
  std::vector<X11Form*> forms_;
  std::vector<xcb_window_t> own_;
};

// A surface whose pixels live on the server, in a pixmap of its size. The
// client's copy is made only when something reads or draws the pixels there
// (a download); what the client changed goes up before the server next uses
// the pixmap, and an operation on the server lets the client's copy go. Block
// copies and fills between such surfaces never touch client pixels.
class ServerSurface : public toolkit::Surface {
 public:
  ServerSurface() = default;
  ~ServerSurface() override;
  // Told of every change, made by the client or on the server.
  std::function<void(Rect)> onChange;

  void Changed(int x, int y, int width, int height) override;
  bool CopyElsewhere(int x, int y, int width, int height, toolkit::Surface* src, int srcX,
                     int srcY, toolkit::RasterOp op) override;
  void Restore() override;

  // The pixmap, with every change of the client's on it; 0 while empty.
  xcb_pixmap_t Pixmap();
  // New size, every pixel the colour, on the server only.
  void ResetOnServer(int width, int height, toolkit::Color fill);
  // The rectangle (clipped) in the colour, on the server.
  void FillOnServer(Rect r, toolkit::Color color);
  // Sends the client's changes up and lets its copy go.
  void DropClient();
  bool ClientHeld() const { return held_; }
  // The server's pixels of a rectangle within the surface, and new ones.
  std::vector<std::uint32_t> Read(Rect r);
  void Write(Rect r, const std::uint32_t* pixels);

 private:
  void MatchSize();
  void Upload();
  xcb_pixmap_t pixmap_ = 0;
  int pixmapWidth_ = 0;
  int pixmapHeight_ = 0;
  Damage dirty_;  // the client's changes, not yet on the server
  bool held_ = false;
};

// Pixels kept in client memory, shared with the server where MIT-SHM
// serves, so that showing a part of them is one request and no copy.
class SharedPixels {
 public:
  SharedPixels() = default;
  SharedPixels(const SharedPixels&) = delete;
  SharedPixels& operator=(const SharedPixels&) = delete;
  ~SharedPixels();
  // True when the segment of that size exists.
  bool Make(int width, int height);
  std::uint32_t* Data() const { return data_; }
  // Copies the rectangle of pixels (laid out width x height) to the drawable,
  // at the same place or at (toX, toY).
  static void Put(xcb_drawable_t drawable, xcb_gcontext_t gc, const std::uint32_t* pixels,
                  const SharedPixels* shared, int width, int height, Rect r, int toX = -1,
                  int toY = -1);

 private:
  void Free();
  std::uint32_t* data_ = nullptr;
  std::uint32_t segment_ = 0;
  int id_ = -1;
};

// A font of the forms, in device pixels at 96 dpi (15 twips a pixel).

// The modal error box: the message, an "Aceptar" button; returns once closed.
void ShowErrorBox(std::u16string_view title, std::u16string_view message);

}  // namespace x11
