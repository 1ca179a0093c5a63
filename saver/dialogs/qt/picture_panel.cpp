#include "dialogs/qt/picture_panel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

PicturePanel::PicturePanel(QWidget* parent) : QWidget(parent) {}

void PicturePanel::Place(const QRect& outer) {
  setGeometry(outer);
  innerSize_ = QSize(std::max(0, outer.width() - 2 * kBorder), std::max(0, outer.height() - 2 * kBorder));
  const qreal ratio = devicePixelRatioF();
  image_ = QImage(static_cast<int>(std::ceil(innerSize_.width() * ratio)),
                  static_cast<int>(std::ceil(innerSize_.height() * ratio)), QImage::Format_RGB32);
  image_.setDevicePixelRatio(ratio);
  Cls();
}

void PicturePanel::SetBackColor(const QColor& color) {
  backColor_ = color;
  Cls();
}

void PicturePanel::Cls() {
  image_.fill(backColor_);
  currentX_ = 0;
  currentY_ = 0;
  update();
}

void PicturePanel::Line(int x1, int y1, int x2, int y2) {
  QPainter painter(&image_);
  const qreal device = 1 / image_.devicePixelRatio();
  if (x1 == x2 || y1 == y2) {
    // The rows or columns of device pixels themselves: a thin pen would end
    // at the first device pixel of the last pixel.
    const QRectF span(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1,
                      std::abs(y2 - y1) + 1);
    painter.fillRect(x1 == x2 ? QRectF(span.left(), span.top(), device, span.height())
                              : QRectF(span.left(), span.top(), span.width(), device),
                     foreColor_);
  } else {
    painter.setPen(QPen(foreColor_, 0));
    painter.drawLine(x1, y1, x2, y2);
  }
  update();
}

double PicturePanel::TextWidth(const QString& text) const {
  return QFontMetricsF(font(), &image_).horizontalAdvance(text);
}

double PicturePanel::TextHeight(const QString&) const {
  return QFontMetricsF(font(), &image_).height();
}

void PicturePanel::Print(const QString& text) {
  QPainter painter(&image_);
  painter.setFont(font());
  painter.setPen(foreColor_);
  QFontMetricsF metrics(font(), &image_);
  painter.drawText(QPointF(currentX_, currentY_ + metrics.ascent()), text);
  currentX_ = 0;
  currentY_ += static_cast<int>(metrics.height());
  update();
}

void PicturePanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(kBorder, kBorder, image_);
  // The classic sunken edge: dark outside, black inside at the top and left;
  // white outside, light grey inside at the bottom and right. Filled as
  // whole pixels: a pen's line at a scale factor spreads over half a pixel
  // each side of it, onto the picture.
  int right = width() - 1;
  int bottom = height() - 1;
  const QColor shades[2][2] = {{QColor(128, 128, 128), Qt::white},
                               {Qt::black, QColor(192, 192, 192)}};
  for (int ring = 0; ring < kBorder && ring < 2; ++ring) {
    const int span = right - 2 * ring + 1;
    const int tall = bottom - 2 * ring + 1;
    painter.fillRect(QRect(ring, ring, span, 1), shades[ring][0]);
    painter.fillRect(QRect(ring, ring, 1, tall), shades[ring][0]);
    painter.fillRect(QRect(ring, bottom - ring, span, 1), shades[ring][1]);
    painter.fillRect(QRect(right - ring, ring + 1, 1, tall - 1), shades[ring][1]);
  }
}
