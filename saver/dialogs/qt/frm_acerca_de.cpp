#include "dialogs/qt/frm_acerca_de.h"

#include <QLabel>
#include <QPushButton>

#include "dialogs/qt/dialog_font.h"
#include "display/credits.h"

frmAcercaDe::frmAcercaDe(QWidget* parent) : LayoutDialog(AboutBoxLayout(), parent) {
  // Esc presses the button too, through the layout's cancel button.
  connect(Control<QPushButton>("cmdAceptar"), &QPushButton::clicked, this, &QDialog::accept);
  Load();
}

void frmAcercaDe::Load() {
  CentreOnScreen();
  setWindowTitle(QString::fromStdU16String(CreditText(0)));
  for (int i = 1; i <= 3; ++i) {
    auto& label = *Control<QLabel>("lblCreditos(" + std::to_string(i - 1) + ")");
    label.setFont(DialogFont());
    label.setText(QString::fromStdU16String(CreditText(i)));
    FitCaption(label, label.text());
  }
}
