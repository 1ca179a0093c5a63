#include "toolkit/wayland/wayland_form.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/wayland/wayland_display.h"
#include "toolkit/wayland/wayland_platform.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace {

// Device pixels; x + width and y + height lie just outside. A width or height of zero or less
// means empty.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// A handful of rectangles is what a tick changes (a picture's strip, two
// block copies, the credit line); past that their bounds are one.
constexpr std::size_t kMostRects = 8;

// Adds r unless it is empty or wholly inside one already listed. Partly overlapping ones stay
// separate, which costs a second copy of the shared part but shows the same picture.
void AddRect(std::vector<Rect>& rects, Rect r) {
  if (r.width <= 0 || r.height <= 0) return;
  for (const Rect& known : rects) {
    if (r.x >= known.x && r.y >= known.y && r.x + r.width <= known.x + known.width &&
        r.y + r.height <= known.y + known.height) {
      return;
    }
  }
  rects.push_back(r);
  if (rects.size() <= kMostRects) return;
  // The ninth rectangle folds the list into its bounds: {0, 0, 10, 10} and {90, 40, 10, 10} among
  // them reach at least from 0, 0 to 100, 50. Unchanged pixels inside are merely copied again.
  int left = rects[0].x, top = rects[0].y, right = left + rects[0].width,
      bottom = top + rects[0].height;
  for (const Rect& each : rects) {
    left = std::min(left, each.x);
    top = std::min(top, each.y);
    right = std::max(right, each.x + each.width);
    bottom = std::max(bottom, each.y + each.height);
  }
  rects = {{left, top, right - left, bottom - top}};
}

long buffersReleased = 0;

// One wl_shm buffer of XRGB8888 pixels, laid out as the surfaces' pixels.
struct Buffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  int width = 0, height = 0;
  bool busy = false;          // the compositor reads it
  // With two buffers in turn, each misses what was last written to the other; this list lets it
  // catch up without a full copy.
  std::vector<Rect> stale;    // what changed since it was last written
  // True until a first picture is copied in: the list is then no guide and everything has to be
  // copied.
  bool wholeStale = true;

  ~Buffer() { Drop(); }
  void Drop() {
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    if (pixels != nullptr) munmap(pixels, bytes);
    buffer = nullptr;
    pixels = nullptr;
    busy = false;
    stale.clear();
    wholeStale = true;
  }
  bool Make(wl_shm* shm, int w, int h) {
    Drop();
    width = w;
    height = h;
    bytes = static_cast<std::size_t>(w) * h * 4;
    const int fd = memfd_create("tezsaver", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
      close(fd);
      return false;
    }
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
      close(fd);
      return false;
    }
    pixels = static_cast<std::uint32_t*>(mapped);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    static constexpr wl_buffer_listener kRelease{[](void* data, wl_buffer*) {
      static_cast<Buffer*>(data)->busy = false;
      ++buffersReleased;
    }};
    wl_buffer_add_listener(buffer, &kRelease, this);
    return true;
  }
};

}  // namespace

// Passes on what the drawing code reports as changed; the form hands it to the view that shows the
// drawing.
class WaylandForm::FormSurface : public toolkit::Surface {
 public:
  explicit FormSurface(WaylandForm& form) : form_(form) {}
  void Changed(int x, int y, int width, int height) override {
    form_.SurfaceChanged(x, y, width, height);
  }

 private:
  WaylandForm& form_;
};

// The form's surface on one output.
class WaylandForm::View : public WaylandInput {
 public:
  View(WaylandForm& form, const WaylandOutput* output) : form_(form), output_(output) {
    WaylandDisplay& display = form.platform_.Display();
    surface_ = wl_compositor_create_surface(display.compositor());
    WaylandDisplay::SetInput(surface_, this);
    // Read once: a view keeps its scale for life, and OutputsChanged replaces it when the output's
    // differs.
    scale_ = output->scale;
    wl_surface_set_buffer_scale(surface_, scale_);
    if (zwlr_layer_shell_v1* shell = display.layerShell()) {
      layer_ = zwlr_layer_shell_v1_get_layer_surface(shell, surface_, output->output,
                                                     ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "tezsaver");
      // Anchored to all four edges and with no size set, the surface is stretched over the output
      // by the compositor, which tells the size in its configure.
      zwlr_layer_surface_v1_set_anchor(
          layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                      ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
      // Over the panels' reserved room too.
      zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
      // Keys arrive without a click on the surface first.
      zwlr_layer_surface_v1_set_keyboard_interactivity(
          layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
      static constexpr zwlr_layer_surface_v1_listener kLayer{
          [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t w,
             std::uint32_t h) {
            // Acknowledged before Configured, which may commit a buffer: the commit has to follow
            // the acknowledgement.
            zwlr_layer_surface_v1_ack_configure(layer, serial);
            static_cast<View*>(data)->Configured(static_cast<int>(w), static_cast<int>(h));
          },
          [](void* data, zwlr_layer_surface_v1*) { static_cast<View*>(data)->Closed(); }};
      zwlr_layer_surface_v1_add_listener(layer_, &kLayer, this);
    } else {
      // Without a layer shell, an ordinary window made fullscreen on the output.
      xdgSurface_ = xdg_wm_base_get_xdg_surface(display.wmBase(), surface_);
      static constexpr xdg_surface_listener kXdgSurface{
          [](void* data, xdg_surface* surface, std::uint32_t serial) {
            xdg_surface_ack_configure(surface, serial);
            auto* view = static_cast<View*>(data);
            // The toplevel's configure only notes a size; this event closes the group and applies
            // it.
            view->Configured(view->pendingWidth_, view->pendingHeight_);
          }};
      xdg_surface_add_listener(xdgSurface_, &kXdgSurface, this);
      toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
      xdg_toplevel_set_title(toplevel_, "Tezsaver");
      xdg_toplevel_set_app_id(toplevel_, "tezsaver");
      xdg_toplevel_set_fullscreen(toplevel_, output->output);
      static constexpr xdg_toplevel_listener kToplevel{
          [](void* data, xdg_toplevel*, std::int32_t w, std::int32_t h, wl_array*) {
            auto* view = static_cast<View*>(data);
            view->pendingWidth_ = w;
            view->pendingHeight_ = h;
          },
          [](void* data, xdg_toplevel*) { static_cast<View*>(data)->Closed(); },
          nullptr, nullptr};  // bounds and capabilities: of later versions
      xdg_toplevel_add_listener(toplevel_, &kToplevel, this);
    }
    // A commit without a buffer asks for the first configure. A buffer attached before that would
    // be a protocol error, which is why Present waits for configured_.
    wl_surface_commit(surface_);
  }

  // The frame callback goes first, as it points to this view. The role objects go before the
  // wl_surface and the toplevel before its xdg_surface, as the shells' protocols demand; Forget
  // needs the surface still valid for its comparison.
  ~View() override {
    if (frame_ != nullptr) wl_callback_destroy(frame_);
    for (Buffer& buffer : buffers_) buffer.Drop();
    if (layer_ != nullptr) zwlr_layer_surface_v1_destroy(layer_);
    if (toplevel_ != nullptr) xdg_toplevel_destroy(toplevel_);
    if (xdgSurface_ != nullptr) xdg_surface_destroy(xdgSurface_);
    form_.platform_.Display().Forget(surface_);
    wl_surface_destroy(surface_);
  }

  const WaylandOutput* output() const { return output_; }
  bool configured() const { return configured_; }
  bool awaitingFrame() const { return frame_ != nullptr; }
  // When the frame out was asked for, while one is.
  std::optional<toolkit::TimePoint> frameAskedAt() const {
    if (frame_ == nullptr) return std::nullopt;
    return frameAskedAt_;
  }
  // A frame the compositor may never tell of (its output was dark, its
  // mode changed meanwhile): it is given up, and the next picture goes whole
  // with a frame of its own, which a compositor that waits for new content
  // before it paints again then answers.
  void ForgetFrame() {
    if (frame_ == nullptr) return;
    wl_callback_destroy(frame_);
    frame_ = nullptr;
    if (drawing_) ChangedAll();
  }
  bool FrameOverdue(toolkit::TimePoint now) const {
    return frame_ != nullptr && now - frameAskedAt_ >= WaylandForm::kLongestFrame;
  }
  int DeviceWidth() const { return width_ * scale_; }
  int DeviceHeight() const { return height_ * scale_; }
  bool drawing() const { return drawing_; }
  bool HasChanges() const { return !changes_.empty(); }

  // The form's drawing is shown here from now on, or black.
  void SetDrawing(bool drawing) {
    // OutputsChanged calls this on each view every time; one that keeps its part keeps its buffers
    // and its picture.
    if (drawing == drawing_) return;
    drawing_ = drawing;
    // Black relies on untouched memory, so a buffer that held the drawing cannot be used again for
    // it.
    for (Buffer& buffer : buffers_) buffer.Drop();
    blackShown_ = false;
    changes_.clear();
    if (drawing) ChangedAll();
  }
  void Changed(Rect r) { AddRect(changes_, r); }
  void ChangedAll() {
    changes_.clear();
    // Before the first configure the size is 0, and AddRect ignores it; Configured calls again
    // once there is one.
    AddRect(changes_, {0, 0, DeviceWidth(), DeviceHeight()});
  }

  // Hands the latest picture over if the compositor may take one now.
  void Present(const toolkit::Surface& pixels) {
    if (!configured_ || frame_ != nullptr || width_ <= 0 || height_ <= 0) return;
    wl_shm* shm = form_.platform_.Display().shm();
    if (!drawing_) {
      if (blackShown_) return;
      Buffer& buffer = buffers_[0];
      if (buffer.pixels == nullptr || buffer.width != DeviceWidth() ||
          buffer.height != DeviceHeight()) {
        if (!buffer.Make(shm, DeviceWidth(), DeviceHeight())) return;
      }
      // A fresh memfd is all zero bytes: black in XRGB.
      wl_surface_attach(surface_, buffer.buffer, 0, 0);
      wl_surface_damage_buffer(surface_, 0, 0, buffer.width, buffer.height);
      wl_surface_commit(surface_);
      blackShown_ = true;
      return;
    }
    if (changes_.empty()) return;
    // Shown only at the output's size: a drawing of another size waits for
    // the form to take it.
    if (pixels.Width() != DeviceWidth() || pixels.Height() != DeviceHeight()) return;
    Buffer* free = nullptr;
    for (Buffer& buffer : buffers_) {
      if (!buffer.busy) {
        free = &buffer;
        break;
      }
    }
    if (free == nullptr) return;  // the next release brings the picture
    if (free->pixels == nullptr || free->width != pixels.Width() ||
        free->height != pixels.Height()) {
      if (!free->Make(shm, pixels.Width(), pixels.Height())) return;
    }
    if (free->wholeStale) {
      free->stale = {{0, 0, free->width, free->height}};
      free->wholeStale = false;
    }
    for (const Rect& r : changes_) AddRect(free->stale, r);
    for (const Rect& r : free->stale) CopyRect(pixels, *free, r);
    free->stale.clear();
    wl_surface_attach(surface_, free->buffer, 0, 0);
    for (const Rect& r : changes_) wl_surface_damage_buffer(surface_, r.x, r.y, r.width, r.height);
    static constexpr wl_callback_listener kFrame{[](void* data, wl_callback*, std::uint32_t ms) {
      auto* view = static_cast<View*>(data);
      wl_callback_destroy(view->frame_);
      view->frame_ = nullptr;
      view->form_.FrameDone(*view, ms);
    }};
    frame_ = wl_surface_frame(surface_);
    frameAskedAt_ = std::chrono::steady_clock::now();
    wl_callback_add_listener(frame_, &kFrame, this);
    wl_surface_commit(surface_);
    free->busy = true;
    for (Buffer& other : buffers_) {
      if (&other == free || other.wholeStale) continue;
      for (const Rect& r : changes_) AddRect(other.stale, r);
    }
    changes_.clear();
  }

  // WaylandInput: the form's, in its own terms.
  void PointerAt(double x, double y, bool entered) override {
    form_.PointerAt(*this, x, y, entered);
  }
  void PointerButton(int button) override { form_.PointerButton(button); }
  void KeyPressed() override { form_.KeyPressed(); }

  // Where a point of this surface is in the compositor's space.
  double GlobalX(double x) const { return output_->x + x; }
  double GlobalY(double y) const { return output_->y + y; }
  int scale() const { return scale_; }

 private:
  // Cuts r to the buffer's edges and copies row by row: x -5 with width 20 copies columns 0 to 14.
  // The source has to be at least as large as the buffer, which Present has checked.
  static void CopyRect(const toolkit::Surface& from, Buffer& to, Rect r) {
    const int left = std::max(0, r.x);
    const int top = std::max(0, r.y);
    const int right = std::min(to.width, r.x + r.width);
    const int bottom = std::min(to.height, r.y + r.height);
    for (int y = top; y < bottom; ++y) {
      std::memcpy(to.pixels + static_cast<std::size_t>(y) * to.width + left, from.Row(y) + left,
                  static_cast<std::size_t>(right - left) * 4);
    }
  }

  void Configured(int width, int height) {
    // A size of 0 leaves it to us: the output's.
    if (width <= 0) width = output_->modeWidth / scale_;
    if (height <= 0) height = output_->modeHeight / scale_;
    const bool resized = width != width_ || height != height_;
    width_ = width;
    height_ = height;
    configured_ = true;
    if (FrameOverdue(std::chrono::steady_clock::now())) ForgetFrame();
    if (resized) {
      blackShown_ = false;
      if (drawing_) ChangedAll();
    }
    form_.ViewConfigured(*this);
  }

  void Closed() {
    // The compositor took the surface away (its output went): the outputs'
    // news follow and remove the view. A window closed by the user unloads
    // the form.
    if (toplevel_ != nullptr) form_.Unload();
  }

  WaylandForm& form_;
  const WaylandOutput* output_;
  wl_surface* surface_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  xdg_surface* xdgSurface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  wl_callback* frame_ = nullptr;
  toolkit::TimePoint frameAskedAt_{};
  int pendingWidth_ = 0, pendingHeight_ = 0;
  int width_ = 0, height_ = 0;  // logical
  int scale_ = 1;
  bool configured_ = false;
  bool drawing_ = false;
  bool blackShown_ = false;
  // Two, so that one can be written while the compositor reads the other.
  Buffer buffers_[2];
  std::vector<Rect> changes_;  // device pixels changed since the last picture
};

WaylandForm::WaylandForm(WaylandPlatform& platform, toolkit::FormEvents& events,
                         const toolkit::FormStyle& style)
    : FormState(style.backColor),
      platform_(platform),
      events_(events),
      style_(style),
      surface_(std::make_unique<FormSurface>(*this)) {
  FontChanged();
  platform_.Register(this);
}

WaylandForm::~WaylandForm() {
  platform_.Unregister(this);
  // Cleared while platform_ is still at hand: each view's destructor calls Forget on its display.
  views_.clear();
}

double WaylandForm::ScaleWidth() const { return surface_->Width(); }
double WaylandForm::ScaleHeight() const { return surface_->Height(); }

void WaylandForm::Move(double, double, double width, double height) {
  // Every form covers its outputs: the drawing takes the first one's size,
  // and that size until there is one.
  const std::vector<const WaylandOutput*> outputs = platform_.Display().Outputs();
  if (!outputs.empty()) {
    TakeSize(outputs.front()->modeWidth, outputs.front()->modeHeight);
    return;
  }
  TakeSize(toolkit::TwipsToPixels(width, platform_.TwipsPerPixelX()),
           toolkit::TwipsToPixels(height, platform_.TwipsPerPixelY()));
}

void WaylandForm::TakeSize(int width, int height) {
  if (width == surface_->Width() && height == surface_->Height()) return;
  surface_->Reset(width, height, BackColor());
  if (activated_ && !unloaded_) {
    toolkit::RunHandler([this] { events_.Resize(); });
  }
}

void WaylandForm::Show() {
  if (unloaded_) return;
  if (!shown_) {
    // Set first, because OutputsChanged does nothing for a form not shown.
    shown_ = true;
    OutputsChanged();
    // The surfaces' first sizes, so that the form shows at its size from the
    // start; a compositor slow to answer leaves them to come later.
    const auto until = WaylandDisplay::Clock::now() + std::chrono::seconds(2);
    // Dispatch runs callbacks that may remove views, so the list is tested again on every turn,
    // and before DrawingView(), which is null when it is empty.
    while (!views_.empty() && !DrawingView()->configured() && !platform_.Display().Lost() &&
           WaylandDisplay::Clock::now() < until) {
      platform_.Display().Dispatch(until, -1);
    }
    Present();
  }
  // unloaded_ is tested anew, since a window closed during the wait has already unloaded the form.
  // activated_ is set before the call, so a Show from within Activate does not send it twice.
  if (!activated_ && !unloaded_) {
    activated_ = true;
    events_.Activate();
  }
}

void WaylandForm::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  // Inside the compositor's events one still to come may name a surface of
  // ours (the pointer or the keyboard leaving it), and libwayland keeps a
  // surface destroyed before such an event is handled for good: the
  // surfaces go once the events that came are handled.
  if (platform_.Display().Dispatching()) {
    dropPending_ = true;
  } else {
    DropSurfaces();
  }
  events_.Unload();
}

void WaylandForm::DropSurfaces() {
  dropPending_ = false;
  views_.clear();
  if (!platform_.Display().Lost()) wl_display_flush(platform_.Display().display());
}

void WaylandForm::OutputsChanged() {
  if (!shown_ || unloaded_) return;
  const std::vector<const WaylandOutput*> outputs = platform_.Display().Outputs();
  // A view goes when its output is no longer listed or has another scale; in the second case the
  // loop below makes a new one. The list is searched first, so the scale is read only from an
  // output still known.
  std::erase_if(views_, [&](const std::unique_ptr<View>& view) {
    return std::find(outputs.begin(), outputs.end(), view->output()) == outputs.end() ||
           view->output()->scale != view->scale();
  });
  for (const WaylandOutput* output : outputs) {
    const bool known = std::any_of(views_.begin(), views_.end(),
                                   [output](const auto& view) { return view->output() == output; });
    if (!known) views_.push_back(std::make_unique<View>(*this, output));
  }
  // In the compositor's order, the drawing on the first.
  std::sort(views_.begin(), views_.end(), [&](const auto& a, const auto& b) {
    return std::find(outputs.begin(), outputs.end(), a->output()) <
           std::find(outputs.begin(), outputs.end(), b->output());
  });
  // When the first output goes, the next view takes over the drawing, and SetDrawing marks all of
  // it as changed.
  for (std::size_t i = 0; i < views_.size(); ++i) views_[i]->SetDrawing(i == 0);
  // A view already configured may get no further configure, so its size is taken here.
  if (View* drawing = DrawingView(); drawing != nullptr && drawing->configured()) {
    TakeSize(drawing->DeviceWidth(), drawing->DeviceHeight());
  }
}

WaylandForm::View* WaylandForm::DrawingView() const {
  return views_.empty() ? nullptr : views_.front().get();
}

void WaylandForm::ViewConfigured(View& view) {
  if (unloaded_) return;
  if (view.drawing()) TakeSize(view.DeviceWidth(), view.DeviceHeight());
  view.Present(*surface_);
}

void WaylandForm::FrameDone(View& view, std::uint32_t ms) {
  if (unloaded_) return;
  if (view.drawing()) {
    // The time the compositor gives, in milliseconds of the monotonic clock
    // (as ours) where it is near enough to now to be one; else now.
    const toolkit::TimePoint now = platform_.Now();
    const auto nowMs = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    const std::uint32_t ago = nowMs - ms;
    lastFrameDone_ = ago < 1000 ? now - std::chrono::milliseconds(ago) : now;
  }
  if (!platform_.HoldsPictures()) view.Present(*surface_);
}

std::optional<toolkit::TimePoint> WaylandForm::FrameExpected() const {
  const View* view = DrawingView();
  if (view == nullptr || unloaded_ || !lastFrameDone_) return std::nullopt;
  const std::optional<toolkit::TimePoint> asked = view->frameAskedAt();
  if (!asked || *asked < *lastFrameDone_) return std::nullopt;
  // A little after the refresh, so that the callback has come.
  return *lastFrameDone_ + RefreshPeriod() + std::chrono::milliseconds(2);
}

void WaylandForm::Present() {
  if (unloaded_) return;
  for (const auto& view : views_) view->Present(*surface_);
}

long WaylandForm::BuffersReleased() { return buffersReleased; }

bool WaylandForm::Lit() {
  View* view = DrawingView();
  if (view == nullptr || !view->configured() || unloaded_) return true;
  const bool powered = view->output()->powered;
  if (powered && !powered_) view->ForgetFrame();
  powered_ = powered;
  return powered && !view->FrameOverdue(platform_.Now());
}

std::optional<toolkit::TimePoint> WaylandForm::FrameDueBy() const {
  const View* view = DrawingView();
  if (view == nullptr || unloaded_) return std::nullopt;
  const std::optional<toolkit::TimePoint> asked = view->frameAskedAt();
  if (!asked || platform_.Now() - *asked >= kLongestFrame) return std::nullopt;
  return *asked + kLongestFrame;
}

toolkit::Duration WaylandForm::RefreshPeriod() const {
  const View* view = DrawingView();
  const int milliHz = view != nullptr ? view->output()->refreshMilliHz : 0;
  // A rate no display runs at is none.
  if (milliHz < 1000 || milliHz > 1000000) return std::chrono::microseconds(16667);
  return std::chrono::duration_cast<toolkit::Duration>(std::chrono::duration<double>(1000.0 / milliHz));
}

// True while a picture is under way or changes wait to be shown. False before the first configure,
// when no frame can be expected.
bool WaylandForm::AwaitingFrame() const {
  const View* view = DrawingView();
  if (view == nullptr || !view->configured() || unloaded_) return false;
  return view->awaitingFrame() || view->HasChanges();
}

void WaylandForm::SurfaceChanged(int x, int y, int width, int height) {
  // Without a view the change needs no record: a view that takes over the drawing starts with all
  // of it changed.
  if (View* view = DrawingView()) view->Changed({x, y, width, height});
}

void WaylandForm::FontChanged() {
  text_.Set(TextFont().name, TextFont().points, TextFont().bold);
}

// The height of a line of the form's font, whatever the text.
double WaylandForm::TextHeight(std::u16string_view) const { return text_.Height(); }

double WaylandForm::TextWidth(std::u16string_view text) const { return text_.Width(text); }

void WaylandForm::PaintText(double x, double y, std::u16string_view text) {
  const toolkit::TextBox drawn = text_.Draw(*surface_, x, y, text, ForeColor());
  if (drawn.width > 0 && drawn.height > 0) {
    surface_->Changed(drawn.x, drawn.y, drawn.width, drawn.height);
  }
}

// Borrowed: the handle is good only as long as the form.
toolkit::Hdc WaylandForm::Handle() { return surface_.get(); }

void WaylandForm::PointerAt(const View& view, double x, double y, bool entered) {
  const View* drawing = DrawingView();
  if (drawing == nullptr || unloaded_) return;
  const double scale = drawing->scale();
  // From the view's logical place to the compositor's space, then relative to the drawing's corner
  // and into its pixels. With the drawing at 0 and scale 2, the point 10 on an output placed at
  // 1280 gives (1280 + 10 - 0) * 2 = 2580, so positions may lie outside the drawing.
  const double formX = (view.GlobalX(x) - drawing->GlobalX(0)) * scale;
  const double formY = (view.GlobalY(y) - drawing->GlobalY(0)) * scale;
  // A surface that appears under the pointer is entered where the pointer
  // rests, and may hear of it again as a motion to the same place: neither
  // is a movement of the user's. The first place heard is told once, so
  // that the owner knows where the pointer rests.
  if (pointerReported_ && (entered || (formX == pointerX_ && formY == pointerY_))) {
    // Stored even though no event is sent, so the next motion is compared with it and a click
    // reports it.
    pointerX_ = formX;
    pointerY_ = formY;
    return;
  }
  pointerReported_ = true;
  pointerX_ = formX;
  pointerY_ = formY;
  const int buttons = platform_.Display().Buttons();
  const int shift = platform_.Display().Shift();
  toolkit::RunHandler([&] { events_.MouseMove(buttons, shift, formX, formY); });
}

// Reports the position last heard from the pointer, which a touch does not change.
void WaylandForm::PointerButton(int button) {
  if (unloaded_) return;
  const int shift = platform_.Display().Shift();
  toolkit::RunHandler([&] { events_.MouseDown(button, shift, pointerX_, pointerY_); });
}

void WaylandForm::KeyPressed() {
  if (unloaded_) return;
  const int shift = platform_.Display().Shift();
  // The key code is always 0; only the modifiers tell anything.
  toolkit::RunHandler([&] { events_.KeyDown(0, shift); });
}
