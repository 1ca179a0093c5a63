/*
 * Paints two arrow halves on one widget and turns presses on them into signals. ArrowRect alone
 * divides the area, for painting and for hit testing alike. The mouse handlers keep the held arrow
 * in pressed_, which affects only the drawing; the keys emit the same signals without touching it.
 */
#include "dialogs/qt/spin_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "dialogs/qt/focus_mark.h"

SpinButton::SpinButton(QWidget* parent) : QWidget(parent) {
  // Tab focus only: a click on an arrow leaves the focus where it was, so
  // Enter still presses the dialog's default button.
  setFocusPolicy(Qt::TabFocus);
}

QRect SpinButton::ArrowRect(Arrow arrow) const {
  // At an odd height the lower half takes the spare row: 17 gives 8 and 9.
  int half = height() / 2;
  if (arrow == Arrow::kUp) return QRect(0, 0, width(), half);
  return QRect(0, half, width(), height() - half);
}

void SpinButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (Arrow arrow : {Arrow::kUp, Arrow::kDown}) {
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = ArrowRect(arrow);
    button.state |= pressed_ == arrow ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);

    QStyleOption indicator;
    indicator.initFrom(this);
    indicator.rect = button.rect.adjusted(2, 2, -2, -2);
    if (pressed_ == arrow) indicator.rect.translate(1, 1);
    style()->drawPrimitive(
        arrow == Arrow::kUp ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
        &indicator, &painter, this);
  }
  if (hasFocus()) DrawFocusMark(painter, *this, rect().adjusted(2, 2, -2, -2));
}

void SpinButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Whatever lies outside the upper half counts as down.
  pressed_ = ArrowRect(Arrow::kUp).contains(event->position().toPoint()) ? Arrow::kUp
                                                                         : Arrow::kDown;
  update();
  if (pressed_ == Arrow::kUp) {
    emit SpinUp();
  } else {
    emit SpinDown();
  }
}

void SpinButton::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing raises the arrow wherever the pointer has moved to, and emits nothing.
  if (event->button() != Qt::LeftButton) return;
  pressed_ = Arrow::kNone;
  update();
}

void SpinButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up) {
    emit SpinUp();
  } else if (event->key() == Qt::Key_Down) {
    emit SpinDown();
  } else {
    // The base class ignores the key, so Esc and Enter reach the dialog.
    QWidget::keyPressEvent(event);
  }
}
