/*
 * Keeps each surface's pixels in a server pixmap, with a client copy only while held_ is set.
 * Drawing by the client reaches Changed, which only notes rectangles in the surface's Damage;
 * Pixmap sends them up through Upload before the pixmap is used or handed out. Fills and copies on
 * the server upload first, then release the client's copy, and Restore reads it back. MatchSize
 * must run before the pixmap is touched, since the surface's size can change without it. Pixels
 * travel through SharedPixels::Put, from a shared segment or in bands over the connection.
 */
#include "toolkit/x11/x11_surface.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "toolkit/x11/x11_connection.h"

namespace x11 {

namespace {

// Past this size a rectangle goes up through a shared segment of its own.
constexpr std::size_t kSharedUploadBytes = 256 * 1024;

// Empty rectangles get no special treatment: one at the origin would stretch the bounds to it, so
// Damage::Add drops them beforehand.
Rect Bounds(const Rect& a, const Rect& b) {
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

// Widened before the multiplication, so that a large width times height does not overflow int.
long long Area(const Rect& r) { return static_cast<long long>(r.width) * r.height; }

// Two rectangles that touch or overlap and whose bounds cover nothing more:
// a tile moved and the strip it uncovered are one picture.
bool Joins(const Rect& a, const Rect& b) {
  const bool touch = a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height &&
                     b.y <= a.y + a.height;
  // A 100x50 tile at (0,0) and a 20x50 strip at (100,0) join, 6000 against 5000 + 1000; a strip
  // only 30 high does not, 6000 against 5600. An overlap counts twice in the sum, so 10x10 squares
  // at (0,0) and (2,2) join too, 144 against 200, though the bounds take in 8 pixels of neither.
  return touch && Area(Bounds(a, b)) <= Area(a) + Area(b);
}

}  // namespace

Rect Clip(Rect r, int width, int height) {
  // The far edges are taken before x and y move; otherwise what is cut on the left would come back
  // on the right. On a surface 100 wide, x -5 and width 20 give x 0 and width 15. A rectangle
  // wholly outside ends with width or height 0.
  const int right = std::min(r.x + r.width, width);
  const int bottom = std::min(r.y + r.height, height);
  r.x = std::max(r.x, 0);
  r.y = std::max(r.y, 0);
  r.width = std::max(right - r.x, 0);
  r.height = std::max(bottom - r.y, 0);
  return r;
}

void Damage::Add(Rect r) {
  if (r.Empty()) return;
  // A joined rectangle has grown and may now reach ones already passed over, so the search starts
  // again from the first. It ends because each join takes one rectangle off the list.
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t i = 0; i < rects_.size(); ++i) {
      // Returning here loses nothing even after a join: the rectangles erased so far lie within r,
      // and r lies within this one.
      if (rects_[i].Contains(r)) return;
      if (r.Contains(rects_[i]) || Joins(rects_[i], r)) {
        r = Bounds(rects_[i], r);
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
        joined = true;
        break;
      }
    }
  }
  rects_.push_back(r);
  // Past a few, one bounding rectangle costs less to send than many.
  if (rects_.size() > 8) {
    // The ninth rectangle folds the whole list into one, which may take in pixels that did not
    // change.
    Rect all = rects_[0];
    for (const Rect& k : rects_) all = Bounds(all, k);
    rects_.assign(1, all);
  }
}

std::vector<Rect> Damage::Take() {
  std::vector<Rect> taken;
  taken.swap(rects_);
  return taken;
}

ServerSurface::~ServerSurface() {
  if (pixmap_ != 0) xcb_free_pixmap(link_.Xcb(), pixmap_);
}

// Brings the pixmap to the surface's present size, and does nothing when they agree. A new
// pixmap's contents are undefined, so whoever causes the change must fill it: Changed marks the
// whole surface, ResetOnServer fills it.
void ServerSurface::MatchSize() {
  if (Width() == pixmapWidth_ && Height() == pixmapHeight_) return;
  xcb_connection_t* c = link_.Xcb();
  if (pixmap_ != 0) xcb_free_pixmap(c, pixmap_);
  pixmap_ = 0;
  pixmapWidth_ = Width();
  pixmapHeight_ = Height();
  // The pending rectangles were clipped to the old size and could reach past the new pixmap.
  dirty_ = Damage();
  // X refuses a pixmap without width or height, so an empty surface keeps 0; its size is already
  // noted, and the next call returns early.
  if (pixmapWidth_ == 0 || pixmapHeight_ == 0) return;
  pixmap_ = xcb_generate_id(c);
  xcb_create_pixmap(c, link_.Depth(), pixmap_, link_.Root(),
                    static_cast<std::uint16_t>(pixmapWidth_),
                    static_cast<std::uint16_t>(pixmapHeight_));
}

void ServerSurface::Changed(int x, int y, int width, int height) {
  // Only the client draws through Changed, so it holds the pixels; a new
  // size (Reset) makes the pixmap anew, and all of it is the client's.
  const bool resized = Width() != pixmapWidth_ || Height() != pixmapHeight_;
  // Nothing is sent here; drawing many times before the next Pixmap call costs one upload of the
  // merged rectangles.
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
  // Read goes through Pixmap and so through Upload. With held_ set, any rectangle left in dirty_
  // would send up client pixels not yet filled, over the very ones to be fetched; hence the
  // clearing first.
  held_ = true;
  dirty_ = Damage();
  if (pixmap_ == 0) return;
  const std::vector<std::uint32_t> pixels = Read({0, 0, Width(), Height()});
  // Read gives an empty vector when the server's answer fails or falls short, and the client's
  // pixels then stay as they are.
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
    // Making a segment costs a wait for the server, so small rectangles go over the connection.
    // 256x256 pixels are 262144 bytes, just enough for a segment; if Make fails, the rectangle
    // takes the other way below.
    if (link_.HasShm() && bytes >= kSharedUploadBytes) {
      SharedPixels shared(link_);
      if (shared.Make(r.width, r.height)) {
        for (int row = 0; row < r.height; ++row) {
          std::memcpy(shared.Data() + static_cast<std::size_t>(row) * r.width, Row(r.y + row) + r.x,
                      static_cast<std::size_t>(r.width) * 4);
        }
        SharedPixels::Put(link_, pixmap_, link_.PixmapGc(), shared.Data(), &shared, r.width,
                          r.height,
                          {0, 0, r.width, r.height}, r.x, r.y);
        // The segment goes once the server has read it: a detach comes after
        // the copy in the server's order.
        continue;
      }
    }
    SharedPixels::Put(link_, pixmap_, link_.PixmapGc(), Bits(), nullptr, Width(), Height(), r);
  }
}

xcb_pixmap_t ServerSurface::Pixmap() {
  // Size first: this may replace the pixmap and drop rectangles of the old size, which Upload must
  // not send.
  MatchSize();
  Upload();
  return pixmap_;
}

void ServerSurface::DropClient() {
  // Before held_ is cleared and the pixels released, since Upload reads them and does nothing once
  // held_ is false.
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
  // Pending changes go up before the fill, so they end up under it; those outside the rectangle
  // would be lost with the client's copy.
  Upload();
  link_.SetPixmapForeground(color);
  const xcb_rectangle_t rect{static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                             static_cast<std::uint16_t>(r.width),
                             static_cast<std::uint16_t>(r.height)};
  xcb_poly_fill_rectangle(link_.Xcb(), pixmap_, link_.PixmapGc(), 1, &rect);
  held_ = false;
  Release();
  if (onChange) onChange(r);
}

// True means the server did the work and the client's pixels are released; false means that
// nothing was copied, as when the source is not a ServerSurface.
bool ServerSurface::CopyElsewhere(int x, int y, int width, int height, toolkit::Surface* src,
                                  int srcX, int srcY, toolkit::RasterOp op) {
  if (op == toolkit::RasterOp::kBlackness) {
    FillOnServer({x, y, width, height}, toolkit::kBlack);
    return pixmap_ != 0;
  }
  auto* from = dynamic_cast<ServerSurface*>(src);
  if (from == nullptr) return false;
  // Both calls send pending changes up, so the copy reads and lands on current pixels. With the
  // surface as its own source, the second finds nothing left to send.
  const xcb_pixmap_t source = from->Pixmap();
  const xcb_pixmap_t target = Pixmap();
  if (source == 0 || target == 0) return false;
  // Within one pixmap the server reads the whole source first, as BitBlt
  // promises for overlapping rectangles.
  xcb_copy_area(link_.Xcb(), source, target, link_.PixmapGc(), static_cast<std::int16_t>(srcX),
                static_cast<std::int16_t>(srcY), static_cast<std::int16_t>(x),
                static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                static_cast<std::uint16_t>(height));
  if (from != this) from->DropClient();
  held_ = false;
  Release();
  if (onChange) onChange({x, y, width, height});
  return true;
}

// Waits for the server's answer. The result is packed, row after row of the clipped width, and is
// empty on any failure.
std::vector<std::uint32_t> ServerSurface::Read(Rect r) {
  std::vector<std::uint32_t> pixels;
  r = Clip(r, Width(), Height());
  const xcb_pixmap_t pixmap = Pixmap();
  if (r.Empty() || pixmap == 0) return pixels;
  xcb_connection_t* c = link_.Xcb();
  Reply<xcb_get_image_reply_t> image(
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
  // At depth 24 the top byte of a server pixel means nothing, so it is set to full in each.
  for (std::uint32_t& p : pixels) p |= 0xFF000000u;
  return pixels;
}

// The rectangle is not clipped, so it must lie within the surface; pixels holds its rows packed,
// r.width to a row.
void ServerSurface::Write(Rect r, const std::uint32_t* pixels) {
  const xcb_pixmap_t pixmap = Pixmap();
  if (r.Empty() || pixmap == 0) return;
  SharedPixels::Put(link_, pixmap, link_.PixmapGc(), pixels, nullptr, r.width, r.height,
                    {0, 0, r.width, r.height}, r.x, r.y);
  // A held client copy gets the same pixels, so the two stay alike and nothing need be marked
  // dirty.
  if (held_) {
    for (int row = 0; row < r.height; ++row) {
      std::memcpy(Row(r.y + row) + r.x, pixels + static_cast<std::size_t>(row) * r.width,
                  static_cast<std::size_t>(r.width) * 4);
    }
  }
  if (onChange) onChange(r);
}

SharedPixels::~SharedPixels() { Free(); }

bool SharedPixels::Make(int width, int height) {
  Free();
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  id_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id_ < 0) return false;
  void* at = shmat(id_, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    shmctl(id_, IPC_RMID, nullptr);
    id_ = -1;
    return false;
  }
  data_ = static_cast<std::uint32_t*>(at);
  xcb_connection_t* c = link_.Xcb();
  segment_ = xcb_generate_id(c);
  // The checked attach waits for the answer, so the removal below comes after the server has
  // attached or refused, as a server on another machine would.
  Reply<xcb_generic_error_t> error(
      xcb_request_check(c, xcb_shm_attach_checked(c, segment_, static_cast<std::uint32_t>(id_), 0)),
      &std::free);
  // Once the server holds it, the segment goes with the last detach.
  shmctl(id_, IPC_RMID, nullptr);
  if (error) {
    shmdt(data_);
    data_ = nullptr;
    segment_ = 0;
    id_ = -1;
    return false;
  }
  return true;
}

void SharedPixels::Free() {
  // data_ is set only while a segment is attached on both sides, so a failed Make or a second Free
  // does nothing.
  if (data_ == nullptr) return;
  xcb_shm_detach(link_.Xcb(), segment_);
  shmdt(data_);
  data_ = nullptr;
  segment_ = 0;
  id_ = -1;
}

void SharedPixels::Put(Connection& link, xcb_drawable_t drawable, xcb_gcontext_t gc,
                       const std::uint32_t* pixels, const SharedPixels* shared, int width,
                       int height, Rect r, int toX, int toY) {
  // A negative target means the rectangle's own place, the default.
  if (toX < 0) toX = r.x;
  if (toY < 0) toY = r.y;
  xcb_connection_t* c = link.Xcb();
  const std::uint8_t depth = link.Depth();
  // The shared way needs pixels to be the segment's start, as the request gives offset 0. The
  // server reads the segment later, and no completion event is asked for.
  if (shared != nullptr && shared->data_ == pixels) {
    xcb_shm_put_image(c, drawable, gc, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), static_cast<std::uint16_t>(r.x),
                      static_cast<std::uint16_t>(r.y), static_cast<std::uint16_t>(r.width),
                      static_cast<std::uint16_t>(r.height), static_cast<std::int16_t>(toX),
                      static_cast<std::int16_t>(toY), depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                      shared->segment_, 0);
    return;
  }
  // Through the connection, in bands that fit a request.
  const std::uint32_t maxBytes = xcb_get_maximum_request_length(c) * 4 - 64;
  // With a limit of 262140 bytes, 262076 remain after the 64 kept for the header; rows of 1920
  // pixels take 7680 bytes, so 34 fit, and 300 rows go as eight bands and one of 28. The width
  // must not be 0, which the callers here rule out.
  const int rowsPerRequest =
      std::max(1, static_cast<int>(maxBytes / (static_cast<std::uint32_t>(r.width) * 4)));
  std::vector<std::uint32_t> band;
  for (int top = r.y; top < r.y + r.height; top += rowsPerRequest) {
    const int rows = std::min(rowsPerRequest, r.y + r.height - top);
    band.resize(static_cast<std::size_t>(rows) * r.width);
    for (int row = 0; row < rows; ++row) {
      // Rows are repacked because the source's stride is width, while the request expects rows of
      // r.width.
      std::memcpy(band.data() + static_cast<std::size_t>(row) * r.width,
                  pixels + static_cast<std::size_t>(top + row) * width + r.x,
                  static_cast<std::size_t>(r.width) * 4);
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<std::uint16_t>(r.width),
                  static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(toX),
                  static_cast<std::int16_t>(toY + top - r.y), 0, depth,
                  static_cast<std::uint32_t>(band.size() * 4),
                  reinterpret_cast<const std::uint8_t*>(band.data()));
  }
}

}  // namespace x11
