#include "dialogs/qt/frm_saver_config.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "dialogs/qt/frm_acerca_de.h"
#include "dialogs/qt/picture_panel.h"
#include "dialogs/qt/spin_button.h"

namespace {

QString FromU16(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

frmSaverConfig::frmSaverConfig(QWidget* parent) : LayoutDialog(SaverConfigLayout(), parent) {
  txtHor_ = Control<QLineEdit>("txtHor");
  txtVer_ = Control<QLineEdit>("txtVer");
  txtMov_ = Control<QLineEdit>("txtMov");
  for (QLineEdit* box : {txtHor_, txtVer_, txtMov_}) {
    // The box gives its focus away at once, and no menu or drop can change
    // its number either.
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setAcceptDrops(false);
    box->installEventFilter(this);
  }
  Connect();
  Load();
}

void frmSaverConfig::Connect() {
  connect(Control<QPushButton>("cmdAceptar"), &QPushButton::clicked, this,
          &frmSaverConfig::Aceptar);
  connect(Control<QPushButton>("cmdCancelar"), &QPushButton::clicked, this,
          &frmSaverConfig::reject);
  connect(Control<QPushButton>("cmdAcercaDe"), &QPushButton::clicked, this,
          &frmSaverConfig::AcercaDe);
  connect(Control<QScrollBar>("hscNumWide"), &QScrollBar::valueChanged, this,
          &frmSaverConfig::RedrawGridPreview);
  connect(Control<QScrollBar>("vscNumHigh"), &QScrollBar::valueChanged, this,
          &frmSaverConfig::RedrawGridPreview);
  const struct {
    const char* spin;
    QLineEdit* box;
  } spins[] = {{"spnHor", txtHor_}, {"spnVer", txtVer_}, {"spnMov", txtMov_}};
  for (const auto& [spin, box] : spins) {
    auto* button = Control<SpinButton>(spin);
    connect(button, &SpinButton::SpinUp, this, [this, box = box] { Spin(box, true); });
    connect(button, &SpinButton::SpinDown, this, [this, box = box] { Spin(box, false); });
  }
}

void frmSaverConfig::Load() {
  CentreOnScreen();
  const ConfigControls controls = LoadConfigControls(SaverSettings);
  SetBarValue("hsbVel", controls.interval);
  txtHor_->setText(FromU16(controls.stepX));
  txtVer_->setText(FromU16(controls.stepY));
  txtMov_->setText(FromU16(controls.moves));
  SetBarValue("hscNumWide", controls.columns);
  SetBarValue("vscNumHigh", controls.rows);
  RedrawGridPreview();
}

void frmSaverConfig::RedrawGridPreview() {
  DrawGridPreview(static_cast<std::int16_t>(BarValue("hscNumWide")),
                  static_cast<std::int16_t>(RowsValue()));
}

ConfigControls frmSaverConfig::Controls() const {
  ConfigControls controls;
  controls.interval = BarValue("hsbVel");
  controls.stepX = txtHor_->text().toStdU16String();
  controls.stepY = txtVer_->text().toStdU16String();
  controls.moves = txtMov_->text().toStdU16String();
  controls.columns = BarValue("hscNumWide");
  controls.rows = RowsValue();
  return controls;
}

void frmSaverConfig::DrawGridPreview(std::int16_t columns, std::int16_t rows) {
  PicturePanel& pic = *Control<PicturePanel>("picLines");
  pic.Cls();
  const int width = pic.InnerWidth();
  const int height = pic.InnerHeight();
  for (int x : GridLinePixels(columns, width)) pic.Line(x, 0, x, height - 1);
  for (int y : GridLinePixels(rows, height)) pic.Line(0, y, width - 1, y);

  const QString label = FromU16(GridPreviewLabel(columns, rows));
  pic.SetCurrentX(CentredStart(width, pic.TextWidth(label)));
  pic.SetCurrentY(CentredStart(height, pic.TextHeight(label)));
  // The colour asks about the bars' current grid, which during the load steps
  // may differ from the grid being drawn.
  const toolkit::Color colour = GridPreviewColor(BarValue("hscNumWide"), RowsValue(),
                                                 Screen().Width(), Screen().Height());
  pic.SetForeColor(QColor(colour.r, colour.g, colour.b));
  pic.Print(label);
  pic.SetForeColor(Qt::black);
}

void frmSaverConfig::Spin(QLineEdit* box, bool up) {
  const std::u16string text = box->text().toStdU16String();
  box->setText(FromU16(up ? SpinUp(text) : SpinDown(text)));
}

void frmSaverConfig::Aceptar() {
  StoreConfigControls(Controls(), SaverSettings);
  accept();
}

void frmSaverConfig::AcercaDe() {
  frmAcercaDe about(this);
  about.exec();
}

bool frmSaverConfig::eventFilter(QObject* watched, QEvent* event) {
  if (watched != txtHor_ && watched != txtVer_ && watched != txtMov_) {
    return LayoutDialog::eventFilter(watched, event);
  }
  switch (event->type()) {
    case QEvent::FocusIn:
      // The box never sees its focus: a box that did would select its text
      // (on Tab) and keep it highlighted after the focus had gone.
      Control<QPushButton>("cmdAceptar")->setFocus();
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      // Nor can the mouse place a cursor or select in it.
      return true;
    default:
      return LayoutDialog::eventFilter(watched, event);
  }
}
