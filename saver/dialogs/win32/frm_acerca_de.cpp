/*
 * Passes the dialog's events to handlers_, which acts back on the window through the view methods
 * here.
 */
#include "dialogs/win32/frm_acerca_de.h"

namespace win32 {

frmAcercaDe::frmAcercaDe() : LayoutDialog(AboutBoxLayout()), handlers_(*this) {}

void frmAcercaDe::Loaded() { handlers_.Load(); }
// Esc comes here too, as the table's cancel button is "Aceptar".
void frmAcercaDe::Clicked(std::string_view button) { handlers_.Click(button); }
// Closing the window counts as a press of the button.
void frmAcercaDe::CloseAsked() { handlers_.Click("cmdAceptar"); }

void frmAcercaDe::CentreOnScreen() { LayoutDialog::CentreOnScreen(); }

void frmAcercaDe::SetTitle(std::u16string_view title) {
  // The copy supplies the terminating null that a view may lack.
  const std::u16string text(title);
  SetWindowTextW(Window(), reinterpret_cast<const wchar_t*>(text.c_str()));
}

void frmAcercaDe::SetCaption(std::string_view label, std::u16string_view caption) {
  SetText(label, caption);
}

void frmAcercaDe::Unload() { LayoutDialog::Unload(); }

}  // namespace win32
