// frmSaverConfig, the configuration dialog of the "/C" mode: the widgets of
// its layout table over the rules of dialog_rules.h. Constructing it runs its
// load steps over SaverSettings; "Aceptar" stores into SaverSettings.
#pragma once

#include <cstdint>

#include "dialogs/dialog_rules.h"
#include "dialogs/qt/layout_dialog.h"

class QLineEdit;

class frmSaverConfig : public LayoutDialog {
  Q_OBJECT

 public:
  explicit frmSaverConfig(QWidget* parent = nullptr);

  // Draws the grid of the given size on picLines, with its label centred, in
  // blue when the screen is a whole multiple of the bars' current grid and in
  // red otherwise.
  void DrawGridPreview(std::int16_t columns, std::int16_t rows);
  // What the six controls show now.
  ConfigControls Controls() const;
  // The rows as vscNumHigh shows them: 20 at the top, 2 at the bottom.
  int RowsValue() const { return BarValue("vscNumHigh"); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Connect();
  void Load();
  void Aceptar();
  void AcercaDe();
  void Spin(QLineEdit* box, bool up);
  void RedrawGridPreview();

  QLineEdit* txtHor_ = nullptr;
  QLineEdit* txtVer_ = nullptr;
  QLineEdit* txtMov_ = nullptr;
};
