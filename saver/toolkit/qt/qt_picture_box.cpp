/*
 * Loads a built-in picture once, as a bitmap or a vector drawing, and paints it over the back
 * colour into the box's surface whenever Render runs. The surface calls back into its box: Changed
 * marks the pixels as altered, Restore renders them anew. That mark lets ReleaseIdle give back
 * only pixels that Render can reproduce.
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

QImage ImageOver(toolkit::Surface& surface) {
  // Wraps the surface's pixels without copying them, so painting on the image writes straight into
  // the surface, whose pixels must stay in place while the image lives.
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
  return {};
}

class QtPictureBox::DrawingSurface : public toolkit::Surface {
 public:
  explicit DrawingSurface(QtPictureBox& box) : box_(box) {}
  void Changed(int, int, int, int) override { box_.clean_ = false; }
  void Restore() override { box_.Render(); }
  void GiveBack() { Release(); }

 private:
  QtPictureBox& box_;
};

QtPictureBox::QtPictureBox(const toolkit::PictureSource& source)
    : PictureBoxState(source.backColor), surface_(std::make_unique<DrawingSurface>(*this)) {
  Boxes().push_back(this);
  const QString name = QtPictureResource(source.picture);
  if (source.picture == toolkit::Picture::kPuzzle) {
    drawing_ = std::make_unique<QSvgRenderer>(name);
    if (!drawing_->isValid()) qWarning("tezsaver: the picture %s cannot be read", qPrintable(name));
  } else if (!name.isEmpty()) {
    bitmap_ = QImage(name).convertToFormat(QImage::Format_RGB32);
    // A failed load stays null through the conversion, so one check covers both steps; the natural
    // size is then 0 by 0.
    if (bitmap_.isNull()) qWarning("tezsaver: the picture %s cannot be read", qPrintable(name));
  }
  const QSize natural = NaturalSize();
  Begin(natural.width(), natural.height(), drawing_ != nullptr);
}

QtPictureBox::~QtPictureBox() { std::erase(Boxes(), this); }

void QtPictureBox::ReleaseIdle() {
  for (QtPictureBox* box : Boxes()) {
    // Bitmap boxes have no drawing_ and keep their pixels; so does a box drawn on since its last
    // Render, as rendering again would lose that.
    if (box->drawing_ && box->clean_ && !box->DrawingPending()) box->surface_->GiveBack();
  }
}

toolkit::Surface& QtPictureBox::Canvas() { return *surface_; }

QSize QtPictureBox::NaturalSize() const {
  if (!bitmap_.isNull()) return bitmap_.size();
  if (drawing_ && drawing_->isValid()) return drawing_->defaultSize();
  return QSize(0, 0);
}

void QtPictureBox::Render() {
  const int width = surface_->Width();
  const int height = surface_->Height();
  if (width > 0 && height > 0) {
    // Every pixel is written: pixels given back are not drawn again first.
    surface_->Fill(BackColor());
    QImage image = ImageOver(*surface_);
    QPainter painter(&image);
    if (!bitmap_.isNull()) {
      // A bitmap keeps its own size at the top left corner, while a drawing is stretched over the
      // whole surface.
      painter.drawImage(QPoint(0, 0), bitmap_);
    } else if (drawing_ && drawing_->isValid()) {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      drawing_->render(&painter, QRectF(0, 0, width, height));
    }
  }
  // Set last, as a Changed call during the drawing would clear it.
  clean_ = true;
}
