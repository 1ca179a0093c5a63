// frmAcercaDe, the about box: the product title in its title bar, the other
// three credit texts centred beneath the seal and the lettering, and one
// button; the view of about_box.h. Constructing it deciphers the four texts
// afresh.
#pragma once

#include "dialogs/about_box.h"
#include "dialogs/qt/layout_dialog.h"

class frmAcercaDe : public LayoutDialog, private AboutBoxView {
  Q_OBJECT

 public:
  explicit frmAcercaDe(QWidget* parent = nullptr);

 private:
  void CentreOnScreen() override;
  void SetTitle(std::u16string_view title) override;
  void SetCaption(std::string_view label, std::u16string_view caption) override;
  void Unload() override;

  AboutBox handlers_;
};
