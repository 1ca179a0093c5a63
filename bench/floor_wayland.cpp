// The least a picture of the saver can cost on Wayland, for effects_bench.py:
// a surface over the first output (an overlay of the layer shell where the
// compositor has one, else a full-screen xdg-shell window), and at each frame
// callback one step of an effect drawn into a wl_shm buffer, then the buffer
// attached with only the changed rectangle damaged, and a wait for the next
// frame callback.
//
//   floor_wayland --block=WxH --step=N --shape=marquee|puzzle
//
// The shapes are floor_x11's: a block of W x H that moves N pixels a frame,
// wrapping round (marquee) or back and forth over its width (puzzle), with
// what it leaves made black. Wayland has no copy on the server, so the block
// is copied in the client, from a picture of its own, and only its rectangle
// goes to the compositor. One buffer serves while the compositor gives it
// back in time; a second one is made only if it still holds the first, and
// each buffer is brought up to date by the difference from what it showed.
// Between a commit and the next frame the client sleeps without listening:
// wlroots gives a buffer back a moment after each commit, in a message of
// its own, and read at once that would be a second wakeup a frame. It wakes
// 2 ms after the frame is due (by the compositor's time stamps) and reads
// the buffer and the frame together.
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "floor_shape.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace {

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr int kNowhere = 1 << 30;  // a buffer that shows no block yet

struct Buffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  bool busy = false;
  int blockX = kNowhere;  // where this buffer's block stands
};

struct Client {
  FloorShape shape;
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_output* output = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wl_surface* surface = nullptr;
  int width = 0, height = 0;          // the surface's, from the shell
  int outputWidth = 0, outputHeight = 0;
  bool configured = false, closed = false;
  std::vector<Buffer*> buffers;
  std::vector<std::uint32_t> picture;  // the block's own pixels
  // The compositor's frames: the last one's time (its clock, in ms), the
  // time between two, and how far its clock is behind ours (compositors
  // differ in their clocks): measured on a frame awaited listening, about
  // once a second, and the least seen since.
  std::uint32_t lastFrameMs = 0;
  int frames = 0;
  double periodMs = 1000.0 / 60;
  double behindMs = 0;
  bool sleepFirst = false;
  timespec wakeAt{};
};

// The frame callback's time: the period learnt, and the wakeup set to 2 ms
// after the next frame is due.
void TookFrame(Client& c, std::uint32_t ms) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto nowMs = static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
  const double behind = static_cast<std::int32_t>(nowMs - ms);
  const bool listened = !c.sleepFirst;
  if (c.frames > 0) {
    const std::uint32_t gap = ms - c.lastFrameMs;
    if (gap > 0 && gap < 200) c.periodMs = 0.9 * c.periodMs + 0.1 * gap;
  }
  c.behindMs = listened || c.frames == 0 ? behind : std::min(c.behindMs, behind);
  c.lastFrameMs = ms;
  // Every 60th frame is awaited listening, to measure the clocks afresh.
  if (++c.frames % 60 == 0) {
    c.sleepFirst = false;
    return;
  }
  // This frame came (behind - behindMs) late; the next is due a period on.
  const double ahead = c.periodMs + 2.0 - (behind - c.behindMs);
  c.sleepFirst = ahead > 0;
  if (!c.sleepFirst) return;
  const long long at = now.tv_sec * 1000000000LL + now.tv_nsec + static_cast<long long>(ahead * 1e6);
  c.wakeAt = {static_cast<time_t>(at / 1000000000LL), static_cast<long>(at % 1000000000LL)};
}

void Fill(Client& c, Buffer& b, int left, int top, int w, int h, const std::uint32_t* source) {
  const int x0 = std::max(left, 0), x1 = std::min(left + w, c.width);
  const int y0 = std::max(top, 0), y1 = std::min(top + h, c.height);
  for (int yy = y0; yy < y1; ++yy) {
    std::uint32_t* row = b.pixels + static_cast<std::size_t>(yy) * c.width;
    if (source == nullptr) {
      std::fill(row + x0, row + std::max(x0, x1), kBlack);
    } else if (x1 > x0) {
      const std::uint32_t* from = source + static_cast<std::size_t>(yy - top) * w + (x0 - left);
      std::memcpy(row + x0, from, static_cast<std::size_t>(x1 - x0) * 4);
    }
  }
}

const wl_buffer_listener kBufferListener = {
    [](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }};

Buffer* NewBuffer(Client& c) {
  const std::size_t stride = static_cast<std::size_t>(c.width) * 4;
  const std::size_t size = stride * static_cast<std::size_t>(c.height);
  const int fd = memfd_create("floor_wayland", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return nullptr;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return nullptr;
  wl_shm_pool* pool = wl_shm_create_pool(c.shm, fd, static_cast<std::int32_t>(size));
  auto* b = new Buffer;
  b->pixels = static_cast<std::uint32_t*>(memory);
  b->buffer = wl_shm_pool_create_buffer(pool, 0, c.width, c.height, static_cast<std::int32_t>(stride),
                                        WL_SHM_FORMAT_XRGB8888);
  wl_buffer_add_listener(b->buffer, &kBufferListener, b);
  wl_shm_pool_destroy(pool);
  close(fd);
  std::fill(b->pixels, b->pixels + size / 4, kBlack);
  c.buffers.push_back(b);
  return b;
}

void Frame(Client& c);

const wl_callback_listener kFrameListener = {[](void* data, wl_callback* callback, std::uint32_t ms) {
  wl_callback_destroy(callback);
  auto& c = *static_cast<Client*>(data);
  TookFrame(c, ms);
  Frame(c);
}};

// One step: the block moved, drawn into a buffer the compositor does not
// hold, and that buffer's changed rectangle sent.
void Frame(Client& c) {
  FloorShape& o = c.shape;
  o.Advance(c.width);
  Buffer* b = nullptr;
  for (Buffer* candidate : c.buffers) {
    if (!candidate->busy) b = candidate;
  }
  if (b == nullptr) b = NewBuffer(c);
  if (b == nullptr) {
    std::fprintf(stderr, "floor_wayland: no shared memory for a buffer\n");
    std::exit(1);
  }
  const bool fresh = b->blockX == kNowhere;
  int left = o.x, right = o.x + o.blockWidth;
  if (!fresh && b->blockX != o.x) {
    // What the block uncovered since this buffer last showed it.
    const int oldLeft = b->blockX, oldRight = b->blockX + o.blockWidth;
    if (oldRight <= o.x || oldLeft >= right) {
      Fill(c, *b, oldLeft, o.y, o.blockWidth, o.blockHeight, nullptr);
    } else if (oldLeft > o.x) {
      Fill(c, *b, right, o.y, oldRight - right, o.blockHeight, nullptr);
    } else {
      Fill(c, *b, oldLeft, o.y, o.x - oldLeft, o.blockHeight, nullptr);
    }
    left = std::min(left, oldLeft);
    right = std::max(right, oldRight);
  }
  Fill(c, *b, o.x, o.y, o.blockWidth, o.blockHeight, c.picture.data());
  b->blockX = o.x;
  b->busy = true;
  wl_surface_attach(c.surface, b->buffer, 0, 0);
  left = std::max(left, 0);
  right = std::min(right, c.width);
  if (fresh) {
    wl_surface_damage_buffer(c.surface, 0, 0, c.width, c.height);
  } else if (right > left) {
    wl_surface_damage_buffer(c.surface, left, o.y, right - left, o.blockHeight);
  }
  wl_callback_add_listener(wl_surface_frame(c.surface), &kFrameListener, &c);
  wl_surface_commit(c.surface);
  wl_display_flush(c.display);
}

void Start(Client& c) {
  c.shape.Start(c.width, c.height);
  Frame(c);
}

const wl_output_listener kOutputListener = {
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
       const char*, const char*, std::int32_t) {},
    [](void* data, wl_output*, std::uint32_t flags, std::int32_t w, std::int32_t h, std::int32_t) {
      auto* c = static_cast<Client*>(data);
      if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        c->outputWidth = w;
        c->outputHeight = h;
      }
    },
    [](void*, wl_output*) {},
    [](void*, wl_output*, std::int32_t) {},
    nullptr,  // name and description: not sent at the version bound
    nullptr};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* c = static_cast<Client*>(data);
  const std::string is = interface;
  if (is == wl_compositor_interface.name) {
    c->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (is == wl_shm_interface.name) {
    c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (is == wl_output_interface.name && c->output == nullptr) {
    c->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    wl_output_add_listener(c->output, &kOutputListener, c);
  } else if (is == zwlr_layer_shell_v1_interface.name) {
    c->layerShell = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
  } else if (is == xdg_wm_base_interface.name) {
    c->wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  }
}
const wl_registry_listener kRegistryListener = {&Global, [](void*, wl_registry*, std::uint32_t) {}};

const zwlr_layer_surface_v1_listener kLayerListener = {
    [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
      auto* c = static_cast<Client*>(data);
      zwlr_layer_surface_v1_ack_configure(layer, serial);
      if (c->configured) return;
      c->width = static_cast<int>(w);
      c->height = static_cast<int>(h);
      c->configured = true;
      Start(*c);
    },
    [](void* data, zwlr_layer_surface_v1*) { static_cast<Client*>(data)->closed = true; }};

const xdg_wm_base_listener kWmBaseListener = {
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }};
const xdg_toplevel_listener kToplevelListener = {
    [](void* data, xdg_toplevel*, std::int32_t w, std::int32_t h, wl_array*) {
      auto* c = static_cast<Client*>(data);
      if (!c->configured && w > 0 && h > 0) {
        c->width = w;
        c->height = h;
      }
    },
    [](void* data, xdg_toplevel*) { static_cast<Client*>(data)->closed = true; },
    nullptr,  // bounds and capabilities: not sent at the version bound
    nullptr};
const xdg_surface_listener kXdgSurfaceListener = {
    [](void* data, xdg_surface* surface, std::uint32_t serial) {
      auto* c = static_cast<Client*>(data);
      xdg_surface_ack_configure(surface, serial);
      if (c->configured) return;
      if (c->width == 0) {
        c->width = c->outputWidth;
        c->height = c->outputHeight;
      }
      c->configured = true;
      Start(*c);
    }};

}  // namespace

int main(int argc, char** argv) {
  Client c;
  if (!c.shape.Parse(argc, argv)) {
    std::fprintf(stderr, "usage: floor_wayland --block=WxH --step=N --shape=marquee|puzzle\n");
    return 2;
  }
  wl_display* display = c.display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "floor_wayland: no Wayland compositor (WAYLAND_DISPLAY)\n");
    return 2;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &c);
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);  // the output's mode
  if (c.compositor == nullptr || c.shm == nullptr || (c.layerShell == nullptr && c.wmBase == nullptr)) {
    std::fprintf(stderr, "floor_wayland: the compositor offers no shell for a full-screen surface\n");
    return 2;
  }
  const FloorShape& o = c.shape;
  c.picture.resize(static_cast<std::size_t>(o.blockWidth) * o.blockHeight);
  for (int yy = 0; yy < o.blockHeight; ++yy) {
    for (int xx = 0; xx < o.blockWidth; ++xx) {
      c.picture[static_cast<std::size_t>(yy) * o.blockWidth + xx] = kBlack | o.Pixel(xx, yy);
    }
  }
  c.surface = wl_compositor_create_surface(c.compositor);
  if (c.layerShell != nullptr) {
    zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(
        c.layerShell, c.surface, c.output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "floor_wayland");
    zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(layer, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
    zwlr_layer_surface_v1_add_listener(layer, &kLayerListener, &c);
  } else {
    xdg_wm_base_add_listener(c.wmBase, &kWmBaseListener, &c);
    xdg_surface* surface = xdg_wm_base_get_xdg_surface(c.wmBase, c.surface);
    xdg_surface_add_listener(surface, &kXdgSurfaceListener, &c);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
    xdg_toplevel_add_listener(toplevel, &kToplevelListener, &c);
    xdg_toplevel_set_fullscreen(toplevel, c.output);
  }
  wl_surface_commit(c.surface);
  while (!c.closed) {
    if (c.sleepFirst) clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &c.wakeAt, nullptr);
    if (wl_display_dispatch(display) < 0) break;
  }
  return 0;
}
