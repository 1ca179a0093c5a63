// frmAcercaDe, the about box: the product title in its title bar, the other
// three credit texts centred beneath the seal and the lettering, and one
// button. Constructing it deciphers the four texts afresh.
#pragma once

#include <QDialog>
#include <array>

#include "dialogs/screen_twips.h"

class QLabel;
class QPushButton;

class frmAcercaDe : public QDialog {
  Q_OBJECT

 public:
  static constexpr double kWidthTwips = 6996;
  static constexpr double kHeightTwips = 3816;

  explicit frmAcercaDe(QWidget* parent = nullptr);

 private:
  void BuildControls();
  void Load();
  QRect Twips(double left, double top, double width, double height) const {
    return screen_.Rect(left, top, width, height);
  }

  ScreenTwips screen_;

  QLabel* imgAnagrama_ = nullptr;
  QLabel* Image1_ = nullptr;
  std::array<QLabel*, 3> lblCreditos_{};
  QPushButton* cmdAceptar_ = nullptr;
};
