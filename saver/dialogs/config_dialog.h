// The configuration dialog of the "/C" mode.
#pragma once

// Shows frmSaverConfig modally over SaverSettings and returns when it has
// been unloaded, whichever button closed it.
void ShowSaverConfigModal();
