// The X11 backend's surfaces: pixels kept on the server in pixmaps, the
// rectangles of them that changed, and the ways pixels go up to the server.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/toolkit.h"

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

// A surface whose pixels live on the server, in a pixmap of its size. The
// client's copy is made only when something reads or draws the pixels there
// (a download); what the client changed goes up before the server next uses
// the pixmap, and an operation on the server lets the client's copy go. Block
// copies and fills between such surfaces never touch client pixels.
class ServerSurface : public toolkit::Surface {
 public:
  explicit ServerSurface(Connection& link) : link_(link) {}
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
  Connection& link_;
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
  explicit SharedPixels(Connection& link) : link_(link) {}
  SharedPixels(const SharedPixels&) = delete;
  SharedPixels& operator=(const SharedPixels&) = delete;
  ~SharedPixels();
  // True when the segment of that size exists.
  bool Make(int width, int height);
  std::uint32_t* Data() const { return data_; }
  // Copies the rectangle of pixels (laid out width x height) to the drawable,
  // at the same place or at (toX, toY).
  static void Put(Connection& link, xcb_drawable_t drawable, xcb_gcontext_t gc,
                  const std::uint32_t* pixels, const SharedPixels* shared, int width, int height,
                  Rect r, int toX = -1, int toY = -1);

 private:
  void Free();
  Connection& link_;
  std::uint32_t* data_ = nullptr;
  std::uint32_t segment_ = 0;
  int id_ = -1;
};

}  // namespace x11
