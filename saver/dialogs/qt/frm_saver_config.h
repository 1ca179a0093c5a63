// frmSaverConfig, the configuration dialog of the "/C" mode: the widgets of
// its layout table as the view of config_dialog.h, whose handlers run its
// load steps over SaverSettings when it is constructed and store into
// SaverSettings at "Aceptar".
#pragma once

#include <cstdint>
#include <memory>

#include "dialogs/config_dialog.h"
#include "dialogs/qt/layout_dialog.h"

class QLineEdit;

class frmSaverConfig : public LayoutDialog, private SaverConfigView {
  Q_OBJECT

 public:
  explicit frmSaverConfig(QWidget* parent = nullptr);
  ~frmSaverConfig() override;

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
  class PanelCanvas;

  void Connect();

  // The view of the handlers.
  int BarValue(std::string_view bar) const override;
  void SetBarValue(std::string_view bar, int value) override;
  std::u16string BoxText(std::string_view box) const override;
  void SetBoxText(std::string_view box, std::u16string_view text) override;
  void Focus(std::string_view control) override;
  PreviewCanvas& Preview() override;
  double ScreenWidthTwips() const override;
  double ScreenHeightTwips() const override;
  void CentreOnScreen() override;
  void ShowAboutBox() override;
  void Unload(bool stored) override;

  std::unique_ptr<PanelCanvas> canvas_;
  SaverConfigDialog handlers_;
};
