#include "toolkit/x11/x11_surface.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "toolkit/built_in_pictures.h"
#include "toolkit/x11/x11_connection.h"

namespace x11 {

namespace {

Rect Bounds(const Rect& a, const Rect& b) {
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

long long Area(const Rect& r) { return static_cast<long long>(r.width) * r.height; }

// Two rectangles that touch or overlap and whose bounds cover nothing more:
// a tile moved and the strip it uncovered are one picture.
bool Joins(const Rect& a, const Rect& b) {
  const bool touch = a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height &&
                     b.y <= a.y + a.height;
  return touch && Area(Bounds(a, b)) <= Area(a) + Area(b);
}

}  // namespace

Rect Clip(Rect r, int width, int height) {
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
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t i = 0; i < rects_.size(); ++i) {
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

BandUpload::~BandUpload() { Release(); }

bool BandUpload::MakeSegment() {
  const std::size_t bytes = 2 * kBandBytes;
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* at = shmat(id, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  xcb_connection_t* c = link_.Xcb();
  const std::uint32_t segment = xcb_generate_id(c);
  Reply<xcb_generic_error_t> error(
      xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 0)),
      &std::free);
  // Once the server holds it, the segment goes with the last detach.
  shmctl(id, IPC_RMID, nullptr);
  if (error) {
    shmdt(at);
    return false;
  }
  segment_ = static_cast<std::uint32_t*>(at);
  segmentId_ = segment;
  half_ = 0;
  return true;
}

std::uint32_t* BandUpload::Room(int width, int& rows) {
  const int most =
      std::max(1, static_cast<int>(kBandBytes / (static_cast<std::size_t>(width) * 4)));
  rows = std::clamp(rows, 1, most);
  if (segment_ == nullptr && !shmRefused_ && link_.HasShm() && !MakeSegment()) {
    shmRefused_ = true;
  }
  if (segment_ == nullptr) {
    own_.resize(kBandBytes / 4);
    return own_.data();
  }
  if (reading_[half_]) {
    // The server has read this half once it answers what came after it.
    std::free(xcb_get_input_focus_reply(link_.Xcb(), read_[half_], nullptr));
    reading_[half_] = false;
  }
  return segment_ + static_cast<std::size_t>(half_) * (kBandBytes / 4);
}

void BandUpload::Put(xcb_drawable_t drawable, int x, int y, int width, int rows) {
  if (segment_ == nullptr) {
    PutThroughConnection(link_, drawable, link_.PixmapGc(), own_.data(), width,
                         {0, 0, width, rows}, x, y);
    return;
  }
  xcb_connection_t* c = link_.Xcb();
  xcb_shm_put_image(c, drawable, link_.PixmapGc(), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(rows), 0, 0, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), link_.Depth(), XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                    segmentId_, static_cast<std::uint32_t>(half_ * kBandBytes));
  read_[half_] = xcb_get_input_focus(c);
  reading_[half_] = true;
  half_ ^= 1;
}

void BandUpload::Release() {
  std::vector<std::uint32_t>().swap(own_);
  if (segment_ == nullptr) return;
  xcb_connection_t* c = link_.Xcb();
  // The answers are taken now, so that none wakes the event loop later.
  for (int half = 0; half < 2; ++half) {
    if (reading_[half]) std::free(xcb_get_input_focus_reply(c, read_[half], nullptr));
    reading_[half] = false;
  }
  xcb_shm_detach(c, segmentId_);
  shmdt(segment_);
  segment_ = nullptr;
  segmentId_ = 0;
}

// The rows of the surface's pixmap, drawn band after band.
class ServerSurface::Bands : public toolkit::BandTarget {
 public:
  Bands(BandUpload& bands, xcb_pixmap_t pixmap) : bands_(bands), pixmap_(pixmap) {}
  std::uint32_t* Room(int, int width, int& rows) override { return bands_.Room(width, rows); }
  void Take(int top, int width, int rows) override { bands_.Put(pixmap_, 0, top, width, rows); }

 private:
  BandUpload& bands_;
  xcb_pixmap_t pixmap_;
};

ServerSurface::~ServerSurface() {
  if (pixmap_ != 0) xcb_free_pixmap(link_.Xcb(), pixmap_);
}

void ServerSurface::MakePixmap(int width, int height, bool keep, toolkit::Color fill) {
  xcb_connection_t* c = link_.Xcb();
  xcb_pixmap_t made = 0;
  if (width > 0 && height > 0) {
    made = xcb_generate_id(c);
    xcb_create_pixmap(c, link_.Depth(), made, link_.Root(), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height));
    const int keptWidth = keep && pixmap_ != 0 ? std::min(width, pixmapWidth_) : 0;
    const int keptHeight = keep && pixmap_ != 0 ? std::min(height, pixmapHeight_) : 0;
    if (keptWidth > 0 && keptHeight > 0) {
      xcb_copy_area(c, pixmap_, made, link_.PixmapGc(), 0, 0, 0, 0,
                    static_cast<std::uint16_t>(keptWidth), static_cast<std::uint16_t>(keptHeight));
    }
    // What is not kept takes the fill: right of the kept part, and below it.
    link_.SetPixmapForeground(fill);
    xcb_rectangle_t rest[2];
    int count = 0;
    if (keptWidth < width && keptHeight > 0) {
      rest[count++] = {static_cast<std::int16_t>(keptWidth), 0,
                       static_cast<std::uint16_t>(width - keptWidth),
                       static_cast<std::uint16_t>(keptHeight)};
    }
    if (keptHeight < height) {
      rest[count++] = {0, static_cast<std::int16_t>(keptHeight), static_cast<std::uint16_t>(width),
                       static_cast<std::uint16_t>(height - keptHeight)};
    }
    if (count > 0) {
      xcb_poly_fill_rectangle(c, made, link_.PixmapGc(), static_cast<std::uint32_t>(count), rest);
    }
  }
  if (pixmap_ != 0) xcb_free_pixmap(c, pixmap_);
  pixmap_ = made;
  pixmapWidth_ = width;
  pixmapHeight_ = height;
}

void ServerSurface::MatchSize() {
  if (Width() == pixmapWidth_ && Height() == pixmapHeight_) return;
  // A size the server has not made: the client holds all of it.
  MakePixmap(Width(), Height(), false, toolkit::kBlack);
  dirty_ = Damage();
  dirty_.Add({0, 0, Width(), Height()});
}

void ServerSurface::Changed(int x, int y, int width, int height) {
  // Only the client draws through Changed, so it holds the pixels.
  held_ = true;
  MatchSize();
  dirty_.Add(Clip({x, y, width, height}, Width(), Height()));
  if (onChange) onChange({x, y, width, height});
}

bool ServerSurface::ResetElsewhere(int width, int height, bool keep, toolkit::Color fill) {
  if (keep) {
    // What is kept goes from the server's copy: the client's changes first.
    Upload();
  }
  dirty_ = Damage();
  if (!keep && width == pixmapWidth_ && height == pixmapHeight_) {
    if (pixmap_ != 0) {
      link_.SetPixmapForeground(fill);
      const xcb_rectangle_t all{0, 0, static_cast<std::uint16_t>(width),
                                static_cast<std::uint16_t>(height)};
      xcb_poly_fill_rectangle(link_.Xcb(), pixmap_, link_.PixmapGc(), 1, &all);
    }
  } else {
    MakePixmap(width, height, keep, fill);
  }
  held_ = false;
  if (onChange) onChange({0, 0, width, height});
  return true;
}

void ServerSurface::Restore() {
  // The client asks for its pixels again: down from the server, a band of
  // rows at a time.
  MatchSize();
  held_ = true;
  dirty_ = Damage();
  if (pixmap_ == 0) return;
  const int width = Width();
  const int rowsPerBand =
      std::max(1, static_cast<int>(BandUpload::kBandBytes / (static_cast<std::size_t>(width) * 4)));
  xcb_connection_t* c = link_.Xcb();
  for (int top = 0; top < Height(); top += rowsPerBand) {
    const int rows = std::min(rowsPerBand, Height() - top);
    Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, 0,
                                          static_cast<std::int16_t>(top),
                                          static_cast<std::uint16_t>(width),
                                          static_cast<std::uint16_t>(rows), ~0u),
                            nullptr),
        &std::free);
    const std::size_t count = static_cast<std::size_t>(width) * rows;
    if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < count * 4) {
      continue;
    }
    std::uint32_t* into = Row(top);
    std::memcpy(into, xcb_get_image_data(image.get()), count * 4);
    for (std::size_t i = 0; i < count; ++i) into[i] |= 0xFF000000u;
  }
}

void ServerSurface::Upload() {
  if (dirty_.Empty() || !held_) return;
  for (const Rect& r : dirty_.Take()) {
    for (int done = 0; done < r.height;) {
      int rows = r.height - done;
      std::uint32_t* band = bands_.Room(r.width, rows);
      for (int row = 0; row < rows; ++row) {
        std::memcpy(band + static_cast<std::size_t>(row) * r.width, Row(r.y + done + row) + r.x,
                    static_cast<std::size_t>(r.width) * 4);
      }
      bands_.Put(pixmap_, r.x, r.y + done, r.width, rows);
      done += rows;
    }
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

void ServerSurface::LetClientGo(Rect changed) {
  held_ = false;
  Release();
  if (onChange) onChange(changed);
}

void ServerSurface::FillOnServer(Rect r, toolkit::Color color) {
  MatchSize();
  r = Clip(r, Width(), Height());
  if (r.Empty() || pixmap_ == 0) return;
  Upload();
  link_.SetPixmapForeground(color);
  const xcb_rectangle_t rect{static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                             static_cast<std::uint16_t>(r.width),
                             static_cast<std::uint16_t>(r.height)};
  xcb_poly_fill_rectangle(link_.Xcb(), pixmap_, link_.PixmapGc(), 1, &rect);
  LetClientGo(r);
}

void ServerSurface::DrawOnServer(const std::function<void(toolkit::BandTarget&)>& draw) {
  MatchSize();
  // Every pixel is drawn anew: what the client changed no longer matters.
  dirty_ = Damage();
  if (pixmap_ == 0) return;
  Bands bands(bands_, pixmap_);
  draw(bands);
  LetClientGo({0, 0, Width(), Height()});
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
  // Within one pixmap the server reads the whole source first, as BitBlt
  // promises for overlapping rectangles.
  xcb_copy_area(link_.Xcb(), source, target, link_.PixmapGc(), static_cast<std::int16_t>(srcX),
                static_cast<std::int16_t>(srcY), static_cast<std::int16_t>(x),
                static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                static_cast<std::uint16_t>(height));
  if (from != this) from->DropClient();
  LetClientGo({x, y, width, height});
  return true;
}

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
  for (std::uint32_t& p : pixels) p |= 0xFF000000u;
  return pixels;
}

void ServerSurface::Write(Rect r, const std::uint32_t* pixels) {
  const xcb_pixmap_t pixmap = Pixmap();
  if (r.Empty() || pixmap == 0) return;
  PutThroughConnection(link_, pixmap, link_.PixmapGc(), pixels, r.width, {0, 0, r.width, r.height},
                       r.x, r.y);
  if (held_) {
    for (int row = 0; row < r.height; ++row) {
      std::memcpy(Row(r.y + row) + r.x, pixels + static_cast<std::size_t>(row) * r.width,
                  static_cast<std::size_t>(r.width) * 4);
    }
  }
  if (onChange) onChange(r);
}

void PutThroughConnection(Connection& link, xcb_drawable_t drawable, xcb_gcontext_t gc,
                          const std::uint32_t* pixels, int width, Rect r, int toX, int toY) {
  if (toX < 0) toX = r.x;
  if (toY < 0) toY = r.y;
  if (r.Empty()) return;
  xcb_connection_t* c = link.Xcb();
  // In requests of whole rows that the server takes; rows of the rectangle
  // that lie apart in the pixels are gathered first.
  const std::uint32_t maxBytes = xcb_get_maximum_request_length(c) * 4 - 64;
  const int rowsPerRequest =
      std::max(1, static_cast<int>(maxBytes / (static_cast<std::uint32_t>(r.width) * 4)));
  const bool contiguous = r.x == 0 && r.width == width;
  std::vector<std::uint32_t> band;
  for (int top = r.y; top < r.y + r.height; top += rowsPerRequest) {
    const int rows = std::min(rowsPerRequest, r.y + r.height - top);
    const std::uint32_t* data = pixels + static_cast<std::size_t>(top) * width;
    if (!contiguous) {
      band.resize(static_cast<std::size_t>(rows) * r.width);
      for (int row = 0; row < rows; ++row) {
        std::memcpy(band.data() + static_cast<std::size_t>(row) * r.width,
                    pixels + static_cast<std::size_t>(top + row) * width + r.x,
                    static_cast<std::size_t>(r.width) * 4);
      }
      data = band.data();
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<std::uint16_t>(r.width),
                  static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(toX),
                  static_cast<std::int16_t>(toY + top - r.y), 0, link.Depth(),
                  static_cast<std::uint32_t>(static_cast<std::size_t>(rows) * r.width * 4),
                  reinterpret_cast<const std::uint8_t*>(data));
  }
}

}  // namespace x11
