#include "dialogs/qt/picture_panel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

PicturePanel::PicturePanel(QWidget* parent) : QWidget(parent) {}

void PicturePanel::Place(const QRect& outer) {
  setGeometry(outer);
  int width = std::max(0, outer.width() - 2 * kBorder);
  int height = std::max(0, outer.height() - 2 * kBorder);
  image_ = QImage(width, height, QImage::Format_RGB32);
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
  painter.setPen(QPen(foreColor_, 0));
  painter.drawLine(x1, y1, x2, y2);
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
  // white outside, light grey inside at the bottom and right.
  int right = width() - 1;
  int bottom = height() - 1;
  const QColor shades[2][2] = {{QColor(128, 128, 128), Qt::white},
                               {Qt::black, QColor(192, 192, 192)}};
  for (int ring = 0; ring < kBorder && ring < 2; ++ring) {
    painter.setPen(shades[ring][0]);
    painter.drawLine(ring, ring, right - ring, ring);
    painter.drawLine(ring, ring, ring, bottom - ring);
    painter.setPen(shades[ring][1]);
    painter.drawLine(ring, bottom - ring, right - ring, bottom - ring);
    painter.drawLine(right - ring, ring + 1, right - ring, bottom - ring);
  }
}
