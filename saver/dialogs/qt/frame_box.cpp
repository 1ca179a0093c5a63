/*
 * Paints an etched border and then the caption over its top line; without a title the line stays
 * unbroken.
 */
#include "dialogs/qt/frame_box.h"

#include <QFontMetrics>
#include <QPainter>

FrameBox::FrameBox(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {}

void FrameBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QFontMetrics metrics(font());
  // Half the text height puts the line through the caption's middle: a height of 16 gives row 8.
  int top = metrics.height() / 2;
  int right = width() - 1;
  int bottom = height() - 1;
  // Etched: a dark line with a white one just inside and below it.
  painter.setPen(QColor(128, 128, 128));
  // Stops one pixel short: at width 100 it covers columns 0 to 98, leaving 99 for the white line.
  painter.drawRect(0, top, right - 1, bottom - top - 1);
  painter.setPen(Qt::white);
  painter.drawLine(1, top + 1, right - 2, top + 1);
  painter.drawLine(1, top + 1, 1, bottom - 2);
  painter.drawLine(0, bottom, right, bottom);
  painter.drawLine(right, top, right, bottom);

  if (title_.isEmpty()) return;
  QRect caption(kCaptionIndent, 0, metrics.horizontalAdvance(title_) + 2, metrics.height());
  // Erases the border behind the caption, so it must follow the lines and precede the text.
  painter.fillRect(caption, palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(caption.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, title_);
}
