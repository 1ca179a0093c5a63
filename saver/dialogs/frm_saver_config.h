// frmSaverConfig, the configuration dialog of the "/C" mode: Qt widgets placed
// by their twips over the rules of dialog_rules.h. Constructing it runs its
// load steps over SaverSettings; "Aceptar" stores into SaverSettings.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "dialogs/dialog_rules.h"

#include "dialogs/screen_twips.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class FrameBox;
class PicturePanel;
class SpinButton;

class frmSaverConfig : public QDialog {
  Q_OBJECT

 public:
  // Outer size, in twips. The window system's frame, where there is one, is
  // added around it: the controls need the whole of it.
  static constexpr double kWidthTwips = 7080;
  static constexpr double kHeightTwips = 4128;

  explicit frmSaverConfig(QWidget* parent = nullptr);

  // Draws the grid of the given size on picLines, with its label centred, in
  // blue when the screen is a whole multiple of the bars' current grid and in
  // red otherwise.
  void DrawGridPreview(std::int16_t columns, std::int16_t rows);
  // What the six controls show now.
  ConfigControls Controls() const;
  // The rows as vscNumHigh shows them: 20 at the top, 2 at the bottom.
  int RowsValue() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void Load();
  void Aceptar();
  void AcercaDe();
  void SetRowsValue(int rows);
  void Spin(QLineEdit* box, bool up);
  QRect Twips(double left, double top, double width, double height) const {
    return screen_.Rect(left, top, width, height);
  }

  ScreenTwips screen_;

  QPushButton* cmdAceptar_ = nullptr;
  QPushButton* cmdCancelar_ = nullptr;
  QPushButton* cmdAcercaDe_ = nullptr;
  FrameBox* Frame1_ = nullptr;
  QScrollBar* hsbVel_ = nullptr;
  QLabel* Label2_ = nullptr;
  FrameBox* Frame2_ = nullptr;
  QScrollBar* vscNumHigh_ = nullptr;
  QLineEdit* txtMov_ = nullptr;
  QLineEdit* txtHor_ = nullptr;
  QLineEdit* txtVer_ = nullptr;
  PicturePanel* picLines_ = nullptr;
  QScrollBar* hscNumWide_ = nullptr;
  SpinButton* spnMov_ = nullptr;
  SpinButton* spnVer_ = nullptr;
  SpinButton* spnHor_ = nullptr;
  std::array<QLabel*, 6> Label1_{};  // indices 1 to 5
};
