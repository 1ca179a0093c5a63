// The dialogs' scroll bars: Qt's, with the keys of the scroll bars these
// dialogs were laid out for, and a mark of the focus. Left and Up move the
// thumb one small step towards the left or top end, Right and Down towards
// the right or bottom end, Page Up and Page Down a large step, Home and End
// to the ends: every key goes the way its arrow points, as the arrow buttons
// do, so on a bar whose top end holds the larger value (held negated) Up
// raises the value like the up arrow. With the focus, the thumb bears the
// focus mark.
#pragma once

#include <QScrollBar>

class ScrollBar : public QScrollBar {
  Q_OBJECT

 public:
  ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
