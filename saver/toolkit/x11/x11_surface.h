// The X11 backend's surfaces: pixels kept on the server in pixmaps, the
// rectangles of them that changed, and the ways pixels go up to the server:
// in bands of bounded size, through one shared segment where MIT-SHM serves.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/toolkit.h"

namespace toolkit {
class BandTarget;
}

namespace x11 {

class Connection;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool Contains(const Rect& r) const {
    return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The part of the rectangle within width x height from the origin.
Rect Clip(Rect r, int width, int height);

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

// The one shared-memory segment through which pixels go up to the server in
// bands, of a bounded size whatever the screen's: its two halves take turns,
// and a half is written again only once the server has read what it held
// (the reply to a request sent after its copy). Made when a band first
// needs it, given back once the pictures are up (the event loop sleeps).
// Without MIT-SHM, bands go through the connection.
class BandUpload {
 public:
  explicit BandUpload(Connection& link) : link_(link) {}
  BandUpload(const BandUpload&) = delete;
  BandUpload& operator=(const BandUpload&) = delete;
  ~BandUpload();
  // The most a band holds.
  static constexpr std::size_t kBandBytes = 128 * 1024;
  // Room for `rows` rows of `width` pixels, rows lowered to what a band
  // holds (one at least).
  std::uint32_t* Room(int width, int& rows);
  // The band the last Room gave, `rows` rows of `width` pixels, goes to
  // (x, y) of the drawable.
  void Put(xcb_drawable_t drawable, int x, int y, int width, int rows);
  // Gives the segment back; the next band makes it anew.
  void Release();
  bool Held() const { return segment_ != nullptr; }

 private:
  bool MakeSegment();
  Connection& link_;
  std::uint32_t* segment_ = nullptr;
  std::uint32_t segmentId_ = 0;
  bool shmRefused_ = false;
  int half_ = 0;
  // For each half, a request sent after its last copy, not yet answered.
  xcb_get_input_focus_cookie_t read_[2] = {};
  bool reading_[2] = {false, false};
  std::vector<std::uint32_t> own_;  // the band's room without MIT-SHM
};

// A surface whose pixels live on the server, in a pixmap of its size. The
// client's copy is made only when something reads or draws the pixels there
// (fetched in bands); what the client changed goes up before the server next
// uses the pixmap, and an operation on the server (a fill, a copy, a new
// size, a picture drawn in bands) lets the client's copy go. Block copies and
// fills between such surfaces never touch client pixels.
class ServerSurface : public toolkit::Surface {
 public:
  ServerSurface(Connection& link, BandUpload& bands) : link_(link), bands_(bands) {}
  ~ServerSurface() override;
  // Told of every change, made by the client or on the server.
  std::function<void(Rect)> onChange;

  void Changed(int x, int y, int width, int height) override;
  bool CopyElsewhere(int x, int y, int width, int height, toolkit::Surface* src, int srcX,
                     int srcY, toolkit::RasterOp op) override;
  bool ResetElsewhere(int width, int height, bool keep, toolkit::Color fill) override;
  void Restore() override;

  // The pixmap, with every change of the client's on it; 0 while empty.
  xcb_pixmap_t Pixmap();
  // The rectangle (clipped) in the colour, on the server.
  void FillOnServer(Rect r, toolkit::Color color);
  // The whole surface drawn on the server by `draw`, band after band, from
  // the top (toolkit::DrawPicture); the client's copy goes.
  void DrawOnServer(const std::function<void(toolkit::BandTarget&)>& draw);
  // Sends the client's changes up and lets its copy go.
  void DropClient();
  bool ClientHeld() const { return held_; }
  // The server's pixels of a rectangle within the surface, and new ones.
  std::vector<std::uint32_t> Read(Rect r);
  void Write(Rect r, const std::uint32_t* pixels);

 private:
  class Bands;
  // A pixmap of the surface's size; the old one's pixels kept from the
  // top-left when `keep`, the rest the fill.
  void MakePixmap(int width, int height, bool keep, toolkit::Color fill);
  void MatchSize();
  void Upload();
  // The client's copy is stale: it goes, and is fetched when asked for.
  void LetClientGo(Rect changed);
  Connection& link_;
  BandUpload& bands_;
  xcb_pixmap_t pixmap_ = 0;
  int pixmapWidth_ = 0;
  int pixmapHeight_ = 0;
  Damage dirty_;  // the client's changes, not yet on the server
  bool held_ = false;
};

// Copies the rectangle of pixels (laid out width pixels a row) to the
// drawable, at the same place or at (toX, toY), through the connection in
// requests it takes.
void PutThroughConnection(Connection& link, xcb_drawable_t drawable, xcb_gcontext_t gc,
                          const std::uint32_t* pixels, int width, Rect r, int toX = -1,
                          int toY = -1);

}  // namespace x11
