// frmAcercaDe, the about box: the product title in its title bar, the other
// three credit texts centred beneath the seal and the lettering, and one
// button. Constructing it deciphers the four texts afresh.
#pragma once

#include "dialogs/qt/layout_dialog.h"

class frmAcercaDe : public LayoutDialog {
  Q_OBJECT

 public:
  explicit frmAcercaDe(QWidget* parent = nullptr);

 private:
  void Load();
};
