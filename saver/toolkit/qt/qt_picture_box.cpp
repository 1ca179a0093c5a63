/*
 * Paints a bitmap or an SVG drawing over a background colour into a surface that callers can also
 * draw on. A bitmap is painted at construction, while a drawing waits for the first Handle or
 * Refresh, and size changes until then are only recorded. Changes reported by the surface clear
 * clean_, and ReleaseIdle gives back only the pixels that Render can make again from the picture.
 */
#include "toolkit/qt/qt_picture_box.h"

#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The image shares the surface's pixels without copying them, so it must not be used after the
// surface is resized or released.
QImage ImageOver(toolkit::Surface& surface) {
  return QImage(reinterpret_cast<uchar*>(surface.Bits()), surface.Width(), surface.Height(),
                surface.Width() * 4, QImage::Format_RGB32);
}

// Every box alive, for ReleaseIdle.
std::vector<QtPictureBox*>& Boxes() {
  static std::vector<QtPictureBox*> boxes;
  return boxes;
}

}  // namespace

QString QtPictureResource(toolkit::Picture picture) {
  switch (picture) {
    case toolkit::Picture::kMarquee1:
      return QStringLiteral(":/tezsaver/marquee1.bmp");
    case toolkit::Picture::kMarquee2:
      return QStringLiteral(":/tezsaver/marquee2.bmp");
    case toolkit::Picture::kSeal:
      return QStringLiteral(":/tezsaver/seal.bmp");
    case toolkit::Picture::kPuzzle:
      return QStringLiteral(":/tezsaver/puzzle.svg");
    case toolkit::Picture::kNone:
      break;
  }
  // An empty name makes the constructor load nothing, which leaves a box of size 0 by 0.
  return {};
}

class QtPictureBox::DrawingSurface : public toolkit::Surface {
 public:
  explicit DrawingSurface(QtPictureBox& box) : box_(box) {}
  // Pixels drawn by others cannot be made again from the picture, so the box no longer counts as
  // clean.
  void Changed(int, int, int, int) override { box_.clean_ = false; }
  void Restore() override { box_.Render(); }
  void GiveBack() { Release(); }

 private:
  QtPictureBox& box_;
};

QtPictureBox::QtPictureBox(const toolkit::PictureSource& source)
    : backColor_(source.backColor), surface_(std::make_unique<DrawingSurface>(*this)) {
  Boxes().push_back(this);
  const QString name = QtPictureResource(source.picture);
  if (source.picture == toolkit::Picture::kPuzzle) {
    drawing_ = std::make_unique<QSvgRenderer>(name);
    if (!drawing_->isValid()) qWarning("tezsaver: the picture %s cannot be read", qPrintable(name));
  } else if (!name.isEmpty()) {
    bitmap_ = QImage(name).convertToFormat(QImage::Format_RGB32);
    if (bitmap_.isNull()) qWarning("tezsaver: the picture %s cannot be read", qPrintable(name));
  }
  size_ = NaturalSize();
  if (drawing_) {
    drawingPending_ = true;
  } else {
    surface_->Reset(size_.width(), size_.height(), backColor_);
    Refresh();
  }
}

// The list holds plain pointers; without this, ReleaseIdle would reach a destroyed box.
QtPictureBox::~QtPictureBox() { std::erase(Boxes(), this); }

void QtPictureBox::ReleaseIdle() {
  for (QtPictureBox* box : Boxes()) {
    if (box->drawing_ && box->clean_ && !box->drawingPending_) box->surface_->GiveBack();
  }
}

QSize QtPictureBox::NaturalSize() const {
  if (!bitmap_.isNull()) return bitmap_.size();
  if (drawing_ && drawing_->isValid()) return drawing_->defaultSize();
  return QSize(0, 0);
}

double QtPictureBox::Width() const { return size_.width(); }
double QtPictureBox::Height() const { return size_.height(); }

void QtPictureBox::Resize(double width, double height) {
  // Rounded to the nearest pixel and never negative: 99.5 gives 100, and -3 gives 0.
  const int newWidth = std::max(0, static_cast<int>(std::lround(width)));
  const int newHeight = std::max(0, static_cast<int>(std::lround(height)));
  if (newWidth == size_.width() && newHeight == size_.height()) return;
  size_ = QSize(newWidth, newHeight);
  if (drawingPending_) return;
  // The persistent image keeps what it held, from the top-left; new area
  // takes the background colour.
  toolkit::ResizeKeeping(*surface_, newWidth, newHeight, backColor_);
}

void QtPictureBox::SetAutoSize(bool on) {
  if (!on) return;
  const QSize size = NaturalSize();
  if (size != size_) {
    size_ = size;
    if (drawingPending_) return;
    surface_->Reset(size.width(), size.height(), backColor_);
    Refresh();
  }
}

void QtPictureBox::Refresh() {
  drawingPending_ = false;
  if (surface_->Width() != size_.width() || surface_->Height() != size_.height()) {
    surface_->Reset(size_.width(), size_.height(), backColor_);
  } else {
    surface_->Fill(backColor_);
  }
  // Set before Render, which reads it, and kept so that a later Restore paints in the same manner:
  // here the drawing is stretched to the whole box.
  natural_ = false;
  Render();
  clean_ = true;
}

void QtPictureBox::DrawNaturalSize() {
  drawingPending_ = false;
  surface_->Reset(size_.width(), size_.height(), backColor_);
  natural_ = true;
  Render();
  clean_ = true;
}

void QtPictureBox::Render() {
  const int width = surface_->Width();
  const int height = surface_->Height();
  if (width == 0 || height == 0) return;
  // Cleared first, because the picture may be transparent or smaller than the surface. The count
  // is widened before the multiplication so that it cannot overflow an int.
  std::fill(surface_->Bits(), surface_->Bits() + static_cast<std::size_t>(width) * height,
            toolkit::PixelOf(backColor_));
  QImage image = ImageOver(*surface_);
  QPainter painter(&image);
  if (!bitmap_.isNull()) {
    // A bitmap is never scaled: a larger box shows background around it, a smaller one cuts it.
    painter.drawImage(QPoint(0, 0), bitmap_);
  } else if (drawing_ && drawing_->isValid()) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF bounds(0, 0, width, height);
    // For a drawing of 100 by 50 in a box of 200 by 200, natural_ confines it to the top-left 100
    // by 50; otherwise it fills all 200 by 200.
    if (natural_) {
      // Cut to the natural size, as the box of that size cut it; a drawing
      // may reach past its view box.
      const QSize natural = NaturalSize();
      painter.setClipRect(QRect(QPoint(0, 0), natural));
      bounds = QRectF(0, 0, natural.width(), natural.height());
    }
    drawing_->render(&painter, bounds);
  }
}

toolkit::Hdc QtPictureBox::Handle() {
  // A first use through the handle paints at natural size even if the box was resized before; only
  // Refresh stretches the drawing.
  if (drawingPending_) DrawNaturalSize();
  return surface_.get();
}
