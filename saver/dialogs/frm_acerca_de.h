// frmAcercaDe, the about box: the product title in its title bar, the other
// three credit texts centred beneath the seal and the lettering, and one
// button. Constructing it deciphers the four texts afresh.
#pragma once

#include <QDialog>
#include <array>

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
  QRect Twips(double left, double top, double width, double height) const;

  double twipsPerPixelX_ = 15;
  double twipsPerPixelY_ = 15;
  double screenWidthTwips_ = 0;
  double screenHeightTwips_ = 0;

  QLabel* imgAnagrama_ = nullptr;
  QLabel* Image1_ = nullptr;
  std::array<QLabel*, 3> lblCreditos_{};
  QPushButton* cmdAceptar_ = nullptr;
};
