// frmSaverConfig as a Windows dialog: the windows of its layout table as the
// view of config_dialog.h, whose handlers run the load steps when the dialog
// is built and store into SaverSettings at "Aceptar".
#pragma once

#include "dialogs/config_dialog.h"
#include "dialogs/win32/layout_dialog.h"

namespace win32 {

class frmSaverConfig : public LayoutDialog, private SaverConfigView {
 public:
  frmSaverConfig();

  const SaverConfigDialog& Handlers() const { return handlers_; }

 private:
  void Loaded() override;
  void Clicked(std::string_view button) override;
  void Spun(std::string_view spin, bool up) override;
  void BarChanged(std::string_view bar) override;
  void FocusReceived(std::string_view control) override;
  void CloseAsked() override;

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

  SaverConfigDialog handlers_;
};

}  // namespace win32
