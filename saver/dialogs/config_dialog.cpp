#include "dialogs/config_dialog.h"

#include <QApplication>
#include <memory>

#include "dialogs/frm_saver_config.h"

void ShowSaverConfigModal() {
  // Start-up normally owns the application; a caller without one still gets
  // its dialog.
  std::unique_ptr<QApplication> ownApplication;
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "tezsaver";
    static char* argv[] = {name, nullptr};
    ownApplication = std::make_unique<QApplication>(argc, argv);
  }
  frmSaverConfig dialog;
  dialog.exec();
}
