// frmAcercaDe as a Windows dialog: the product title in its title bar, the
// other three credit texts centred beneath the seal and the lettering, and
// one button; the view of about_box.h. Each showing deciphers the four texts
// afresh.
#pragma once

#include "dialogs/about_box.h"
#include "dialogs/win32/layout_dialog.h"

namespace win32 {

class frmAcercaDe : public LayoutDialog, private AboutBoxView {
 public:
  frmAcercaDe();

 private:
  void Loaded() override;
  void Clicked(std::string_view button) override;
  void CloseAsked() override;

  void CentreOnScreen() override;
  void SetTitle(std::u16string_view title) override;
  void SetCaption(std::string_view label, std::u16string_view caption) override;
  void Unload() override;

  AboutBox handlers_;
};

}  // namespace win32
