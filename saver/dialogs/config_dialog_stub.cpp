// Placeholder until the dialog is built: closes at once, as "Cancelar" would.
#include "dialogs/config_dialog.h"

void ShowSaverConfigModal() {}
