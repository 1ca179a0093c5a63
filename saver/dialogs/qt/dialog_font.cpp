/*
 * Makes the dialogs' bold font and shrinks a widget's font until its caption fits. FitCaption
 * takes the available width from CaptionRoom, so a widget needs its geometry before it is fitted.
 */
#include "dialogs/qt/dialog_font.h"

#include "dialogs/qt/frame_box.h"

#include <QFontMetricsF>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

QFont DialogFont(double pointSize) {
  QFont font(QString::fromStdU16String(std::u16string(kDialogFontName)));
  font.setPointSizeF(pointSize);
  font.setBold(true);
  return font;
}

double CaptionRoom(const QWidget& widget) {
  const QStyle* style = widget.style();
  if (qobject_cast<const QPushButton*>(&widget)) {
    return widget.width() - style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &widget) -
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &widget);
  }
  if (qobject_cast<const FrameBox*>(&widget)) {
    // The indent is kept free on both sides: a frame 300 pixels wide leaves 284.
    return widget.width() - 2 * FrameBox::kCaptionIndent;
  }
  return widget.width();
}

void FitCaption(QWidget& widget, const QString& caption) {
  QFont font = widget.font();
  double room = CaptionRoom(widget);
  // The font only ever shrinks, so refitting a shorter caption does not enlarge it again.
  while (font.pointSizeF() > 5.0 && QFontMetricsF(font).horizontalAdvance(caption) > room) {
    font.setPointSizeF(font.pointSizeF() - 0.1);
  }
  widget.setFont(font);
}
