/*
 * Joins LayoutDialog to the handlers of the configuration: window events go in through the
 * overrides at the top, and the handlers read and change the controls through the view methods
 * below them.
 */
#include "dialogs/win32/frm_saver_config.h"

#include "dialogs/win32/frm_acerca_de.h"

namespace win32 {

// No window exists yet, so loading waits for Loaded, which runs once the controls are built.
frmSaverConfig::frmSaverConfig() : LayoutDialog(SaverConfigLayout()), handlers_(*this) {}

void frmSaverConfig::Loaded() { handlers_.Load(); }
void frmSaverConfig::Clicked(std::string_view button) { handlers_.Click(button); }
void frmSaverConfig::Spun(std::string_view spin, bool up) { handlers_.SpinPressed(spin, up); }
void frmSaverConfig::BarChanged(std::string_view bar) { handlers_.ValueChanged(bar); }
void frmSaverConfig::FocusReceived(std::string_view control) { handlers_.GotFocus(control); }
// Closing the window some other way keeps what was read, as "Cancelar".
void frmSaverConfig::CloseAsked() { LayoutDialog::Unload(); }

// The qualified name matters: a plain call would come back to this override without end.
int frmSaverConfig::BarValue(std::string_view bar) const { return LayoutDialog::BarValue(bar); }

void frmSaverConfig::SetBarValue(std::string_view bar, int value) {
  LayoutDialog::SetBarValue(bar, value);
}

std::u16string frmSaverConfig::BoxText(std::string_view box) const { return Text(box); }

void frmSaverConfig::SetBoxText(std::string_view box, std::u16string_view text) {
  SetText(box, text);
}

void frmSaverConfig::Focus(std::string_view control) { LayoutDialog::Focus(control); }

// Needs the panel to exist, so it may be called from Loaded on, not before.
PreviewCanvas& frmSaverConfig::Preview() { return *Picture("picLines"); }

double frmSaverConfig::ScreenWidthTwips() const { return LayoutDialog::ScreenWidthTwips(); }
double frmSaverConfig::ScreenHeightTwips() const { return LayoutDialog::ScreenHeightTwips(); }

void frmSaverConfig::CentreOnScreen() { LayoutDialog::CentreOnScreen(); }

void frmSaverConfig::ShowAboutBox() {
  // Can live on the stack, as ShowModal returns only after its loop ends; this window, as owner,
  // is disabled meanwhile.
  frmAcercaDe about;
  about.ShowModal(Window());
}

void frmSaverConfig::Unload(bool) { LayoutDialog::Unload(); }

}  // namespace win32
