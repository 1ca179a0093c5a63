#include "toolkit/wayland/wayland_picture_box.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string_view>

std::span<const unsigned char> WaylandPictureBytes(std::string_view name);

namespace {

const char* FileOf(toolkit::Picture picture) {
  switch (picture) {
    case toolkit::Picture::kMarquee1:
      return "marquee1.bmp";
    case toolkit::Picture::kMarquee2:
      return "marquee2.bmp";
    case toolkit::Picture::kSeal:
      return "seal.bmp";
    case toolkit::Picture::kPuzzle:
      return "puzzle.svg";
    case toolkit::Picture::kNone:
      break;
  }
  return nullptr;
}

void Unreadable(const char* file, GError* error) {
  std::fprintf(stderr, "tezsaver: no se puede leer la imagen %s (%s); se queda en blanco\n", file,
               error != nullptr ? error->message : "?");
  if (error != nullptr) g_error_free(error);
}

}  // namespace

struct WaylandPictureBox::Drawing {
  RsvgHandle* handle = nullptr;
  ~Drawing() {
    if (handle != nullptr) g_object_unref(handle);
  }
};

WaylandPictureBox::WaylandPictureBox(const toolkit::PictureSource& source)
    : backColor_(source.backColor) {
  const char* file = FileOf(source.picture);
  const std::span<const unsigned char> bytes =
      file != nullptr ? WaylandPictureBytes(file) : std::span<const unsigned char>();
  GError* error = nullptr;
  if (source.picture == toolkit::Picture::kPuzzle) {
    drawing_ = std::make_unique<Drawing>();
    drawing_->handle = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error);
    if (drawing_->handle == nullptr) Unreadable(file, error);
  } else if (file != nullptr) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", &error);
    if (loader != nullptr && gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) &&
        gdk_pixbuf_loader_close(loader, &error)) {
      GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
      bitmapWidth_ = gdk_pixbuf_get_width(pixbuf);
      bitmapHeight_ = gdk_pixbuf_get_height(pixbuf);
      const int channels = gdk_pixbuf_get_n_channels(pixbuf);
      const int stride = gdk_pixbuf_get_rowstride(pixbuf);
      const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
      bitmap_.resize(static_cast<std::size_t>(bitmapWidth_) * bitmapHeight_);
      for (int y = 0; y < bitmapHeight_; ++y) {
        const guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < bitmapWidth_; ++x, p += channels) {
          bitmap_[static_cast<std::size_t>(y) * bitmapWidth_ + x] =
              toolkit::PixelOf({p[0], p[1], p[2]});
        }
      }
    } else {
      Unreadable(file, error);
    }
    if (loader != nullptr) g_object_unref(loader);
  }
  NaturalSize(width_, height_);
  if (drawing_) {
    drawingPending_ = true;
  } else {
    surface_.Reset(width_, height_, backColor_);
    Refresh();
  }
}

WaylandPictureBox::~WaylandPictureBox() = default;

void WaylandPictureBox::NaturalSize(int& width, int& height) const {
  width = bitmapWidth_;
  height = bitmapHeight_;
  if (drawing_ && drawing_->handle != nullptr) {
    double w = 0, h = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(drawing_->handle, &w, &h)) {
      width = static_cast<int>(std::lround(w));
      height = static_cast<int>(std::lround(h));
    }
  }
}

void WaylandPictureBox::Resize(double width, double height) {
  const int newWidth = std::max(0, static_cast<int>(std::lround(width)));
  const int newHeight = std::max(0, static_cast<int>(std::lround(height)));
  if (newWidth == width_ && newHeight == height_) return;
  width_ = newWidth;
  height_ = newHeight;
  if (drawingPending_) return;
  toolkit::ResizeKeeping(surface_, newWidth, newHeight, backColor_);
}

void WaylandPictureBox::SetAutoSize(bool on) {
  if (!on) return;
  int width = 0, height = 0;
  NaturalSize(width, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (drawingPending_) return;
  surface_.Reset(width, height, backColor_);
  Refresh();
}

void WaylandPictureBox::Refresh() {
  drawingPending_ = false;
  Render(false);
}

toolkit::Hdc WaylandPictureBox::Handle() {
  if (drawingPending_) {
    drawingPending_ = false;
    Render(true);
  }
  return &surface_;
}

void WaylandPictureBox::Render(bool natural) {
  if (surface_.Width() != width_ || surface_.Height() != height_) {
    surface_.Reset(width_, height_, backColor_);
  } else {
    surface_.Fill(backColor_);
  }
  if (width_ == 0 || height_ == 0) return;
  if (!bitmap_.empty()) {
    const int width = std::min(width_, bitmapWidth_);
    for (int y = 0; y < std::min(height_, bitmapHeight_); ++y) {
      std::copy_n(bitmap_.data() + static_cast<std::size_t>(y) * bitmapWidth_, width,
                  surface_.Row(y));
    }
  } else if (drawing_ && drawing_->handle != nullptr) {
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(surface_.Bits()), CAIRO_FORMAT_RGB24, width_, height_,
        width_ * 4);
    cairo_t* cr = cairo_create(target);
    RsvgRectangle viewport{0, 0, static_cast<double>(width_), static_cast<double>(height_)};
    if (natural) {
      // Cut to the natural size, as the box of that size cut it; a drawing
      // may reach past its view box.
      int w = 0, h = 0;
      NaturalSize(w, h);
      viewport.width = w;
      viewport.height = h;
      cairo_rectangle(cr, 0, 0, w, h);
      cairo_clip(cr);
    }
    GError* error = nullptr;
    if (!rsvg_handle_render_document(drawing_->handle, cr, &viewport, &error)) {
      Unreadable("puzzle.svg", error);
    }
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    // Cairo leaves the unused byte of its 24-bit format as it likes.
    std::uint32_t* p = surface_.Bits();
    for (std::size_t i = 0, n = static_cast<std::size_t>(width_) * height_; i < n; ++i) {
      p[i] |= 0xFF000000u;
    }
  }
  surface_.Changed(0, 0, width_, height_);
}
