/*
 * Draws a dotted rectangle just inside the given area and restores the painter's state afterwards.
 */
#include "dialogs/qt/focus_mark.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

void DrawFocusMark(QPainter& painter, const QWidget& widget, const QRect& rect) {
  painter.save();
  QPen pen(widget.palette().color(QPalette::WindowText), 1, Qt::DotLine);
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // A one-pixel pen paints one pixel beyond the rectangle's size, so a width of 10 is drawn as 9
  // to cover pixels 0 to 9.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.restore();
}
