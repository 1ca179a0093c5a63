// A black window over a screen that a saver form does not cover itself. It
// passes its input on to the form, so that a key, a click or a movement over
// any screen is the form's.
#pragma once

#include <QRasterWindow>

class QtForm;

class QtCoverWindow : public QRasterWindow {
  Q_OBJECT

 public:
  QtCoverWindow(QtForm& form, QScreen* screen);
  // Over its screen, at the screen's place and size.
  void Cover(QScreen* screen);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QtForm& form_;
};
