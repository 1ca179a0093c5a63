/*
 * Builds the about box as Qt widgets and fills it with the credit texts. The constructor runs
 * everything in a fixed order: font substitution, then the controls, then Load, which writes into
 * labels that BuildControls must already have created. Every widget is a child of the dialog, so
 * Qt deletes it with the dialog.
 */
#include "dialogs/frm_acerca_de.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "dialogs/dialog_font.h"
#include "dialogs/dialog_rules.h"
#include "display/credits.h"

// CustomizeWindowHint drops the default title bar buttons, and only the title itself is asked for
// back.
frmAcercaDe::frmAcercaDe(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  InstallDialogFontSubstitution();
  BuildControls();
  Load();
}

void frmAcercaDe::BuildControls() {
  setObjectName("frmAcercaDe");
  setFixedSize(Twips(0, 0, kWidthTwips, kHeightTwips).size());
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(192, 192, 192));
  colours.setColor(QPalette::WindowText, Qt::black);
  colours.setColor(QPalette::Button, Qt::white);
  colours.setColor(QPalette::ButtonText, Qt::black);
  setPalette(colours);
  setAutoFillBackground(true);
  // Set on the dialog so that child widgets inherit it, including the button that FitCaption
  // measures below.
  setFont(DialogFont());

  // Each picture at its own size in pixels; the twips of the table are only
  // where its top-left corner goes.
  auto image = [this](const char* name, const char* resource, QPoint topLeft) {
    auto* widget = new QLabel(this);
    widget->setObjectName(name);
    QPixmap picture(resource);
    widget->setPixmap(picture);
    // The size comes from the loaded picture, so a resource that fails to load leaves an empty
    // label of zero size.
    widget->setGeometry(QRect(topLeft, picture.size()));
    return widget;
  };
  imgAnagrama_ = image("imgAnagrama", ":/tezsaver/seal.bmp", Twips(156, 132, 0, 0).topLeft());
  Image1_ = image("Image1", ":/tezsaver/marquee1.bmp", Twips(5136, 240, 0, 0).topLeft());

  const double tops[] = {2310, 2625, 2940};
  for (int i = 0; i < 3; ++i) {
    auto* widget = new QLabel(this);
    widget->setObjectName(QString("lblCreditos(%1)").arg(i));
    widget->setGeometry(Twips(180, tops[i], 6675, 285));
    widget->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblCreditos_[i] = widget;
  }

  cmdAceptar_ = new QPushButton("Aceptar", this);
  cmdAceptar_->setObjectName("cmdAceptar");
  cmdAceptar_->setGeometry(Twips(2940, 3330, 1500, 375));
  cmdAceptar_->setDefault(true);
  // Comes after the geometry and the text, since the fit depends on both.
  FitCaption(*cmdAceptar_, cmdAceptar_->text());
  // Esc reaches QDialog::reject, which closes the box as the button does.
  connect(cmdAceptar_, &QPushButton::clicked, this, &QDialog::accept);
  cmdAceptar_->setFocus();
}

void frmAcercaDe::Load() {
  // Only the corner of the converted rectangle is used, hence the zero sizes. On a screen 15360
  // twips wide the left is (15360 - 6996) / 2 = 4182 twips.
  move(Twips(CentredTwips(screen_.Width(), kWidthTwips),
             CentredTwips(screen_.Height(), kHeightTwips), 0, 0)
           .topLeft());
  setWindowTitle(QString::fromStdU16String(CreditText(0)));
  for (int i = 1; i <= 3; ++i) {
    QLabel& label = *lblCreditos_[i - 1];
    // Starts again from the full size, because FitCaption only makes a font smaller.
    label.setFont(DialogFont());
    label.setText(QString::fromStdU16String(CreditText(i)));
    FitCaption(label, label.text());
  }
}
