// A pair of arrows, up above down, that raises one event per press: the
// dialogs' spin button. It repeats nothing while an arrow is held. With the
// keyboard focus, the Up and Down keys press the arrows too.
#pragma once

#include <QWidget>

class SpinButton : public QWidget {
  Q_OBJECT

 public:
  explicit SpinButton(QWidget* parent = nullptr);

 signals:
  void SpinUp();
  void SpinDown();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum class Arrow { kNone, kUp, kDown };

  QRect ArrowRect(Arrow arrow) const;

  Arrow pressed_ = Arrow::kNone;
};
