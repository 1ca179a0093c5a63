#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "toolkit/x11/x11_backend.h"

namespace x11 {

namespace {

// Past this size a rectangle goes up through a shared segment of its own.
constexpr std::size_t kSharedUploadBytes = 256 * 1024;

Rect Clip(Rect r, int width, int height) {
  const int right = std::min(r.x + r.width, width);
  const int bottom = std::min(r.y + r.height, height);
  r.x = std::max(r.x, 0);
  r.y = std::max(r.y, 0);
  r.width = std::max(right - r.x, 0);
  r.height = std::max(bottom - r.y, 0);
  return r;
}

void SetForeground(toolkit::Color color) {
  Backend& x = Backend::Get();
  const std::uint32_t pixel = toolkit::PixelOf(color) & 0xFFFFFFu;
  if (pixel == x.gcForeground) return;
  x.gcForeground = pixel;
  xcb_change_gc(x.connection, x.gc, XCB_GC_FOREGROUND, &pixel);
}

}  // namespace

ServerSurface::~ServerSurface() {
  if (pixmap_ != 0) xcb_free_pixmap(Backend::Get().connection, pixmap_);
}

void ServerSurface::MatchSize() {
  if (Width() == pixmapWidth_ && Height() == pixmapHeight_) return;
  xcb_connection_t* c = Backend::Get().connection;
  if (pixmap_ != 0) xcb_free_pixmap(c, pixmap_);
  pixmap_ = 0;
  pixmapWidth_ = Width();
  pixmapHeight_ = Height();
  dirty_ = Damage();
  if (pixmapWidth_ == 0 || pixmapHeight_ == 0) return;
  pixmap_ = xcb_generate_id(c);
  xcb_create_pixmap(c, Backend::Get().screen->root_depth, pixmap_, Backend::Get().root,
                    static_cast<std::uint16_t>(pixmapWidth_),
                    static_cast<std::uint16_t>(pixmapHeight_));
}

void ServerSurface::Changed(int x, int y, int width, int height) {
  // Only the client draws through Changed, so it holds the pixels; a new
  // size (Reset) makes the pixmap anew, and all of it is the client's.
  const bool resized = Width() != pixmapWidth_ || Height() != pixmapHeight_;
  held_ = true;
  MatchSize();
  if (resized) {
    dirty_.Add({0, 0, Width(), Height()});
  } else {
    dirty_.Add(Clip({x, y, width, height}, Width(), Height()));
  }
  if (onChange) onChange({x, y, width, height});
}

void ServerSurface::Restore() {
  // The client asks for its pixels again: down from the server.
  MatchSize();
  held_ = true;
  dirty_ = Damage();
  if (pixmap_ == 0) return;
  const std::vector<std::uint32_t> pixels = Read({0, 0, Width(), Height()});
  if (pixels.size() == static_cast<std::size_t>(Width()) * Height()) {
    std::memcpy(Bits(), pixels.data(), pixels.size() * 4);
  }
}

void ServerSurface::Upload() {
  if (dirty_.Empty() || !held_) return;
  const std::vector<Rect> rects = dirty_.Take();
  for (const Rect& r : rects) {
    if (r.Empty()) continue;
    const std::size_t bytes = static_cast<std::size_t>(r.width) * r.height * 4;
    Backend& x = Backend::Get();
    if (x.shm && bytes >= kSharedUploadBytes) {
      SharedPixels shared;
      if (shared.Make(r.width, r.height)) {
        for (int row = 0; row < r.height; ++row) {
          std::memcpy(shared.Data() + static_cast<std::size_t>(row) * r.width, Row(r.y + row) + r.x,
                      static_cast<std::size_t>(r.width) * 4);
        }
        SharedPixels::Put(pixmap_, x.gc, shared.Data(), &shared, r.width, r.height,
                          {0, 0, r.width, r.height}, r.x, r.y);
        // The segment goes once the server has read it: a detach comes after
        // the copy in the server's order.
        continue;
      }
    }
    SharedPixels::Put(pixmap_, x.gc, Bits(), nullptr, Width(), Height(), r);
  }
}

xcb_pixmap_t ServerSurface::Pixmap() {
  MatchSize();
  Upload();
  return pixmap_;
}

void ServerSurface::DropClient() {
  Upload();
  held_ = false;
  Release();
}

void ServerSurface::ResetOnServer(int width, int height, toolkit::Color fill) {
  Reset(width, height, fill);
  // The client's fill need not go up: the server fills the same.
  dirty_ = Damage();
  FillOnServer({0, 0, Width(), Height()}, fill);
}

void ServerSurface::FillOnServer(Rect r, toolkit::Color color) {
  MatchSize();
  r = Clip(r, Width(), Height());
  if (r.Empty() || pixmap_ == 0) return;
  Upload();
  SetForeground(color);
  const xcb_rectangle_t rect{static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                             static_cast<std::uint16_t>(r.width),
                             static_cast<std::uint16_t>(r.height)};
  Backend& x = Backend::Get();
  xcb_poly_fill_rectangle(x.connection, pixmap_, x.gc, 1, &rect);
  held_ = false;
  Release();
  if (onChange) onChange(r);
}

bool ServerSurface::CopyElsewhere(int x, int y, int width, int height, toolkit::Surface* src,
                                  int srcX, int srcY, toolkit::RasterOp op) {
  if (op == toolkit::RasterOp::kBlackness) {
    FillOnServer({x, y, width, height}, toolkit::kBlack);
    return pixmap_ != 0;
  }
  auto* from = dynamic_cast<ServerSurface*>(src);
  if (from == nullptr) return false;
  const xcb_pixmap_t source = from->Pixmap();
  const xcb_pixmap_t target = Pixmap();
  if (source == 0 || target == 0) return false;
  Backend& b = Backend::Get();
  // Within one pixmap the server reads the whole source first, as BitBlt
  // promises for overlapping rectangles.
  xcb_copy_area(b.connection, source, target, b.gc, static_cast<std::int16_t>(srcX),
                static_cast<std::int16_t>(srcY), static_cast<std::int16_t>(x),
                static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                static_cast<std::uint16_t>(height));
  if (from != this) from->DropClient();
  held_ = false;
  Release();
  if (onChange) onChange({x, y, width, height});
  return true;
}

std::vector<std::uint32_t> ServerSurface::Read(Rect r) {
  std::vector<std::uint32_t> pixels;
  r = Clip(r, Width(), Height());
  const xcb_pixmap_t pixmap = Pixmap();
  if (r.Empty() || pixmap == 0) return pixels;
  xcb_connection_t* c = Backend::Get().connection;
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
      xcb_get_image_reply(c,
                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap,
                                        static_cast<std::int16_t>(r.x),
                                        static_cast<std::int16_t>(r.y),
                                        static_cast<std::uint16_t>(r.width),
                                        static_cast<std::uint16_t>(r.height), ~0u),
                          nullptr),
      &std::free);
  const std::size_t count = static_cast<std::size_t>(r.width) * r.height;
  if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < count * 4) {
    return pixels;
  }
  pixels.resize(count);
  std::memcpy(pixels.data(), xcb_get_image_data(image.get()), count * 4);
  for (std::uint32_t& p : pixels) p |= 0xFF000000u;
  return pixels;
}

void ServerSurface::Write(Rect r, const std::uint32_t* pixels) {
  const xcb_pixmap_t pixmap = Pixmap();
  if (r.Empty() || pixmap == 0) return;
  SharedPixels::Put(pixmap, Backend::Get().gc, pixels, nullptr, r.width, r.height,
                    {0, 0, r.width, r.height}, r.x, r.y);
  if (held_) {
    for (int row = 0; row < r.height; ++row) {
      std::memcpy(Row(r.y + row) + r.x, pixels + static_cast<std::size_t>(row) * r.width,
                  static_cast<std::size_t>(r.width) * 4);
    }
  }
  if (onChange) onChange(r);
}

}  // namespace x11
