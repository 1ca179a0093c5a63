#include "dialogs/config_dialog.h"

#include "dialogs/qt/frm_saver_config.h"

void ShowSaverConfigModal() {
  frmSaverConfig dialog;
  dialog.exec();
}
