/*
 * Runs the configuration dialog modally without an owner; EndsProgram precedes ShowModal.
 */
#include "dialogs/config_dialog.h"

#include "dialogs/win32/frm_saver_config.h"

void ShowSaverConfigModal() {
  win32::frmSaverConfig dialog;
  dialog.EndsProgram();
  dialog.ShowModal(nullptr);
}
