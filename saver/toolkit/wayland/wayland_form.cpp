#include "toolkit/wayland/wayland_form.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "single-pixel-buffer-v1-client.h"
#include "toolkit/wayland/wayland_display.h"
#include "toolkit/wayland/wayland_platform.h"
#include "viewporter-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// A handful of rectangles is what a tick changes (a picture's strip, two
// block copies, the credit line); past that their bounds are one.
constexpr std::size_t kMostRects = 8;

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

// A memory file of that many bytes, mapped; null when none can be had.
std::uint32_t* MapMemory(std::size_t bytes, int& fd) {
  fd = memfd_create("tezsaver", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  return static_cast<std::uint32_t*>(mapped);
}

// A buffer of XRGB8888 pixels in a memory file shared with the compositor.
wl_buffer* ShmBuffer(wl_shm* shm, int fd, int width, int height) {
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, width * height * 4);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4,
                                                WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  return buffer;
}

// One wl_shm buffer of the form's drawing, laid out as the surfaces' pixels:
// the surface draws straight into it while the compositor does not hold it.
struct Buffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  int width = 0, height = 0;
  bool busy = false;        // the compositor holds it
  bool fresh = true;        // it has never held the drawing
  int idle = 0;             // buffers lent since it was last lent or held
  std::vector<Rect> stale;  // what changed since it last held the drawing

  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() {
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    if (pixels != nullptr) munmap(pixels, bytes);
  }
  bool Make(wl_shm* shm, wl_event_queue* releases, int w, int h) {
    width = w;
    height = h;
    bytes = static_cast<std::size_t>(w) * h * 4;
    int fd = -1;
    pixels = MapMemory(bytes, fd);
    if (pixels == nullptr) return false;
    buffer = ShmBuffer(shm, fd, w, h);
    close(fd);
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(buffer), releases);
    static constexpr wl_buffer_listener kRelease{[](void* data, wl_buffer*) {
      static_cast<Buffer*>(data)->busy = false;
    }};
    wl_buffer_add_listener(buffer, &kRelease, this);
    return true;
  }
};

}  // namespace

// The form's drawing: the buffers it takes turns with, fewest first, the one
// that holds the latest drawing, and what changed since the last picture.
struct WaylandForm::Drawing {
  std::vector<std::unique_ptr<Buffer>> buffers;
  Buffer* current = nullptr;
  std::vector<Rect> changes;  // device pixels
};

class WaylandForm::FormSurface : public toolkit::Surface {
 public:
  explicit FormSurface(WaylandForm& form) : form_(form) {}
  void Changed(int x, int y, int width, int height) override {
    form_.SurfaceChanged(x, y, width, height);
  }
  // The buffer's pixels, from now on; null: pixels of the surface's own.
  void Lend(Buffer* buffer) {
    if (buffer != nullptr) {
      UsePixels(buffer->pixels, buffer->width, buffer->height);
    } else {
      UsePixels(nullptr, 0, 0);
    }
  }
  // The compositor holds the buffer: the next drawing asks for another.
  void TakeBack() { Withdraw(); }
  void Relend() override { form_.LendBuffer(); }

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
    scale_ = output->scale;
    wl_surface_set_buffer_scale(surface_, scale_);
    if (zwlr_layer_shell_v1* shell = display.layerShell()) {
      layer_ = zwlr_layer_shell_v1_get_layer_surface(shell, surface_, output->output,
                                                     ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "tezsaver");
      zwlr_layer_surface_v1_set_anchor(
          layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                      ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
      // Over the panels' reserved room too.
      zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
      zwlr_layer_surface_v1_set_keyboard_interactivity(
          layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
      static constexpr zwlr_layer_surface_v1_listener kLayer{
          [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t w,
             std::uint32_t h) {
            zwlr_layer_surface_v1_ack_configure(layer, serial);
            static_cast<View*>(data)->Configured(static_cast<int>(w), static_cast<int>(h));
          },
          [](void* data, zwlr_layer_surface_v1*) { static_cast<View*>(data)->Closed(); }};
      zwlr_layer_surface_v1_add_listener(layer_, &kLayer, this);
    } else {
      xdgSurface_ = xdg_wm_base_get_xdg_surface(display.wmBase(), surface_);
      static constexpr xdg_surface_listener kXdgSurface{
          [](void* data, xdg_surface* surface, std::uint32_t serial) {
            xdg_surface_ack_configure(surface, serial);
            auto* view = static_cast<View*>(data);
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
    wl_surface_commit(surface_);
  }

  ~View() override {
    if (frame_ != nullptr) wl_callback_destroy(frame_);
    DropBlack();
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
    if (drawing_) form_.ChangedAll();
  }
  bool FrameOverdue(toolkit::TimePoint now) const {
    return frame_ != nullptr && now - frameAskedAt_ >= WaylandForm::kLongestFrame;
  }
  int DeviceWidth() const { return width_ * scale_; }
  int DeviceHeight() const { return height_ * scale_; }
  bool drawing() const { return drawing_; }

  // The form's drawing is shown here from now on, or black.
  void SetDrawing(bool drawing) {
    if (drawing == drawing_) return;
    drawing_ = drawing;
    DropBlack();
    wl_surface_set_buffer_scale(surface_, scale_);
    blackShown_ = false;
    if (drawing) form_.ChangedAll();
  }

  // Black, once: a buffer of one pixel scaled to the surface, the
  // compositor's own where it makes them; where it scales no buffer, one
  // of the output's size that the client never touches (a fresh memory
  // file is all zero bytes, black in XRGB).
  void PresentBlack() {
    if (drawing_ || blackShown_ || !configured_ || width_ <= 0 || height_ <= 0) return;
    WaylandDisplay& display = form_.platform_.Display();
    DropBlack();
    int w = DeviceWidth(), h = DeviceHeight();
    if (display.viewporter() != nullptr) {
      w = h = 1;
      viewport_ = wp_viewporter_get_viewport(display.viewporter(), surface_);
      // Scaled from the pixel's top-left quarter: a compositor that scales
      // in fixed point (wlroots' pixman renderer) reaches past the far edge
      // of a whole pixel scaled to a tall output and leaves its last rows
      // bare; short of the middle, every sample stays inside the pixel.
      wp_viewport_set_source(viewport_, 0, 0, wl_fixed_from_double(0.5),
                             wl_fixed_from_double(0.5));
      wp_viewport_set_destination(viewport_, width_, height_);
      // A buffer's size is a whole multiple of its scale: one pixel's, of 1.
      wl_surface_set_buffer_scale(surface_, 1);
      if (display.singlePixels() != nullptr) {
        black_ = wp_single_pixel_buffer_manager_v1_create_u32_rgba_buffer(
            display.singlePixels(), 0, 0, 0, 0xFFFFFFFFu);
      }
    }
    if (black_ == nullptr) {
      blackBytes_ = static_cast<std::size_t>(w) * h * 4;
      int fd = -1;
      blackPixels_ = MapMemory(blackBytes_, fd);
      if (blackPixels_ == nullptr) return;
      black_ = ShmBuffer(display.shm(), fd, w, h);
      close(fd);
    }
    blackWidth_ = w;
    blackHeight_ = h;
    wl_surface_attach(surface_, black_, 0, 0);
    wl_surface_damage_buffer(surface_, 0, 0, w, h);
    wl_surface_commit(surface_);
    blackShown_ = true;
  }
  // The black buffer's size, while one is shown.
  int BlackWidth() const { return black_ != nullptr ? blackWidth_ : 0; }
  int BlackHeight() const { return black_ != nullptr ? blackHeight_ : 0; }

  // Hands the drawing's buffer over, with what changed since the last
  // picture, if the compositor may take one now. True when it went.
  bool PresentDrawing(Buffer& buffer, const std::vector<Rect>& changes) {
    if (!drawing_ || !configured_ || frame_ != nullptr || changes.empty()) return false;
    // Shown only at the output's size: a drawing of another size waits for
    // the form to take it.
    if (buffer.width != DeviceWidth() || buffer.height != DeviceHeight()) return false;
    wl_surface_attach(surface_, buffer.buffer, 0, 0);
    for (const Rect& r : changes) wl_surface_damage_buffer(surface_, r.x, r.y, r.width, r.height);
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
    buffer.busy = true;
    return true;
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
  void DropBlack() {
    if (black_ != nullptr) wl_buffer_destroy(black_);
    if (blackPixels_ != nullptr) munmap(blackPixels_, blackBytes_);
    if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
    black_ = nullptr;
    blackPixels_ = nullptr;
    viewport_ = nullptr;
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
      if (drawing_) form_.ChangedAll();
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
  wl_buffer* black_ = nullptr;
  std::uint32_t* blackPixels_ = nullptr;  // of a black buffer of our own
  std::size_t blackBytes_ = 0;
  int blackWidth_ = 0, blackHeight_ = 0;
  wp_viewport* viewport_ = nullptr;
};

WaylandForm::WaylandForm(WaylandPlatform& platform, toolkit::FormEvents& events,
                         const toolkit::FormStyle& style)
    : FormState(style.backColor),
      platform_(platform),
      events_(events),
      style_(style),
      surface_(std::make_unique<FormSurface>(*this)),
      drawing_(std::make_unique<Drawing>()) {
  FontChanged();
  platform_.Register(this);
}

WaylandForm::~WaylandForm() {
  platform_.Unregister(this);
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
  // A buffer of the new size from the start, which the surface draws into:
  // no copy of the drawing in the client besides.
  std::vector<std::unique_ptr<Buffer>> old;
  old.swap(drawing_->buffers);
  drawing_->current = nullptr;
  drawing_->changes.clear();
  if (width > 0 && height > 0) {
    auto made = std::make_unique<Buffer>();
    if (made->Make(platform_.Display().shm(), platform_.Display().Releases(), width, height)) {
      made->fresh = false;
      drawing_->current = made.get();
      drawing_->buffers.push_back(std::move(made));
    }
  }
  surface_->Lend(drawing_->current);
  surface_->Reset(width, height, BackColor());
  old.clear();
  if (activated_ && !unloaded_) {
    toolkit::RunHandler([this] { events_.Resize(); });
  }
}

void WaylandForm::Show() {
  if (unloaded_) return;
  if (!shown_) {
    shown_ = true;
    OutputsChanged();
    // The surfaces' first sizes, so that the form shows at its size from the
    // start; a compositor slow to answer leaves them to come later.
    const auto until = WaylandDisplay::Clock::now() + std::chrono::seconds(2);
    while (!views_.empty() && !DrawingView()->configured() && !platform_.Display().Lost() &&
           WaylandDisplay::Clock::now() < until) {
      platform_.Display().Dispatch(until, -1);
    }
    Present();
  }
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
  for (std::size_t i = 0; i < views_.size(); ++i) views_[i]->SetDrawing(i == 0);
  if (View* drawing = DrawingView(); drawing != nullptr && drawing->configured()) {
    TakeSize(drawing->DeviceWidth(), drawing->DeviceHeight());
  }
}

WaylandForm::View* WaylandForm::DrawingView() const {
  return views_.empty() ? nullptr : views_.front().get();
}

void WaylandForm::ViewConfigured(View& view) {
  if (unloaded_) return;
  if (view.drawing()) {
    TakeSize(view.DeviceWidth(), view.DeviceHeight());
    PresentOn(view);
  } else {
    view.PresentBlack();
  }
}

void WaylandForm::FrameDone(View& view, std::uint32_t ms) {
  if (unloaded_ || !view.drawing()) return;
  // The time the compositor gives, in milliseconds of the monotonic clock
  // (as ours) where it is near enough to now to be one; else now.
  const toolkit::TimePoint now = platform_.Now();
  const auto nowMs = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
  const std::uint32_t ago = nowMs - ms;
  lastFrameDone_ = ago < 1000 ? now - std::chrono::milliseconds(ago) : now;
  if (!platform_.HoldsPictures()) PresentOn(view);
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
  for (const auto& view : views_) {
    if (view->drawing()) {
      PresentOn(*view);
    } else {
      view->PresentBlack();
    }
  }
}

void WaylandForm::PresentOn(View& view) {
  Buffer* buffer = drawing_->current;
  if (buffer == nullptr || !view.PresentDrawing(*buffer, drawing_->changes)) return;
  drawing_->changes.clear();
  // The compositor reads the buffer now: the surface draws on in another,
  // or in this one once it is given back.
  surface_->TakeBack();
}

void WaylandForm::LendBuffer() {
  Drawing& d = *drawing_;
  Buffer* latest = d.current;
  if (latest == nullptr) return;
  Buffer* pick = nullptr;
  const auto free = [&] {
    if (!latest->busy) {
      pick = latest;
      return true;
    }
    for (const auto& buffer : d.buffers) {
      if (!buffer->busy) {
        pick = buffer.get();
        return true;
      }
    }
    return false;
  };
  // A compositor gives a buffer back once it has what it needs of it, at
  // its next refresh or so, or when the next one comes: only one that still
  // holds every buffer after two refreshes gets another.
  if (!platform_.Display().AwaitRelease(free, platform_.Now() + 2 * RefreshPeriod())) {
    auto made = std::make_unique<Buffer>();
    if (made->Make(platform_.Display().shm(), platform_.Display().Releases(), latest->width,
                   latest->height)) {
      pick = made.get();
      d.buffers.push_back(std::move(made));
    }
  }
  if (pick == nullptr) return;
  if (pick != latest) {
    // Brought up to the latest drawing: what changed since it last held it.
    if (pick->fresh) {
      pick->stale = {{0, 0, pick->width, pick->height}};
      pick->fresh = false;
    }
    for (const Rect& r : pick->stale) {
      for (int y = r.y; y < r.y + r.height; ++y) {
        std::memcpy(pick->pixels + static_cast<std::size_t>(y) * pick->width + r.x,
                    latest->pixels + static_cast<std::size_t>(y) * latest->width + r.x,
                    static_cast<std::size_t>(r.width) * 4);
      }
    }
  }
  pick->stale.clear();
  d.current = pick;
  surface_->Lend(pick);
  // A buffer neither lent nor held for a second's pictures was one that a
  // late release made: it goes.
  constexpr int kIdleLends = 60;
  for (const auto& buffer : d.buffers) {
    buffer->idle = buffer->busy || buffer.get() == pick ? 0 : buffer->idle + 1;
  }
  std::erase_if(d.buffers,
                [](const std::unique_ptr<Buffer>& buffer) { return buffer->idle > kIdleLends; });
}

void WaylandForm::ChangedAll() {
  drawing_->changes.clear();
  AddRect(drawing_->changes, {0, 0, surface_->Width(), surface_->Height()});
}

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

bool WaylandForm::AwaitingFrame() const {
  const View* view = DrawingView();
  if (view == nullptr || !view->configured() || unloaded_) return false;
  return view->awaitingFrame() || !drawing_->changes.empty();
}

void WaylandForm::SurfaceChanged(int x, int y, int width, int height) {
  const int right = std::min(x + width, surface_->Width());
  const int bottom = std::min(y + height, surface_->Height());
  x = std::max(x, 0);
  y = std::max(y, 0);
  const Rect r{x, y, right - x, bottom - y};
  AddRect(drawing_->changes, r);
  for (const auto& buffer : drawing_->buffers) {
    if (buffer.get() != drawing_->current && !buffer->fresh) AddRect(buffer->stale, r);
  }
}

WaylandForm::BufferCounts WaylandForm::Buffers() const {
  BufferCounts counts;
  counts.drawing = static_cast<int>(drawing_->buffers.size());
  for (const auto& view : views_) {
    if (view->drawing()) continue;
    counts.largestBlackWidth = std::max(counts.largestBlackWidth, view->BlackWidth());
    counts.largestBlackHeight = std::max(counts.largestBlackHeight, view->BlackHeight());
  }
  return counts;
}

void WaylandForm::FontChanged() {
  text_.Set(TextFont().name, TextFont().points, TextFont().bold);
}

double WaylandForm::TextHeight(std::u16string_view) const { return text_.Height(); }

double WaylandForm::TextWidth(std::u16string_view text) const { return text_.Width(text); }

void WaylandForm::PaintText(double x, double y, std::u16string_view text) {
  const toolkit::TextBox drawn = text_.Draw(*surface_, x, y, text, ForeColor());
  if (drawn.width > 0 && drawn.height > 0) {
    surface_->Changed(drawn.x, drawn.y, drawn.width, drawn.height);
  }
}

toolkit::Hdc WaylandForm::Handle() { return surface_.get(); }

void WaylandForm::PointerAt(const View& view, double x, double y, bool entered) {
  const View* drawing = DrawingView();
  if (drawing == nullptr || unloaded_) return;
  const double scale = drawing->scale();
  const double formX = (view.GlobalX(x) - drawing->GlobalX(0)) * scale;
  const double formY = (view.GlobalY(y) - drawing->GlobalY(0)) * scale;
  // A surface that appears under the pointer is entered where the pointer
  // rests, and may hear of it again as a motion to the same place: neither
  // is a movement of the user's. The first place heard is told once, so
  // that the owner knows where the pointer rests.
  if (pointerReported_ && (entered || (formX == pointerX_ && formY == pointerY_))) {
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

void WaylandForm::PointerButton(int button) {
  if (unloaded_) return;
  const int shift = platform_.Display().Shift();
  toolkit::RunHandler([&] { events_.MouseDown(button, shift, pointerX_, pointerY_); });
}

void WaylandForm::KeyPressed() {
  if (unloaded_) return;
  const int shift = platform_.Display().Shift();
  toolkit::RunHandler([&] { events_.KeyDown(0, shift); });
}
