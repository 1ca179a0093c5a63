/*
 * Shows the about box by carrying out what its AboutBox handlers ask for through the view methods.
 * The button's click goes to the handlers, and Unload closes the dialog.
 */
#include "dialogs/qt/frm_acerca_de.h"

#include <QLabel>
#include <QPushButton>

#include "dialogs/qt/dialog_font.h"

namespace {

// Copies by length, so the view needs no terminating zero.
QString FromU16(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

frmAcercaDe::frmAcercaDe(QWidget* parent) : LayoutDialog(AboutBoxLayout(), parent), handlers_(*this) {
  // Esc presses the button too, through the layout's cancel button.
  connect(Control<QPushButton>("cmdAceptar"), &QPushButton::clicked, this,
          [this] { handlers_.Click("cmdAceptar"); });
  // Runs last, once the base has built the controls that SetCaption looks up.
  handlers_.Load();
}

void frmAcercaDe::CentreOnScreen() { LayoutDialog::CentreOnScreen(); }

void frmAcercaDe::SetTitle(std::u16string_view title) { setWindowTitle(FromU16(title)); }

void frmAcercaDe::SetCaption(std::string_view name, std::u16string_view caption) {
  auto& label = *Control<QLabel>(name);
  // Goes back to full size first, since FitCaption can only shrink the font.
  label.setFont(DialogFont());
  label.setText(FromU16(caption));
  FitCaption(label, label.text());
}

void frmAcercaDe::Unload() { accept(); }
