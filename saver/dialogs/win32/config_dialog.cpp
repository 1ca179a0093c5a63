#include "dialogs/config_dialog.h"

void ShowSaverConfigModal() {}
