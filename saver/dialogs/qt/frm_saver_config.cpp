/*
 * Connects the configuration dialog's widgets to handlers that know them only by name. Widget
 * signals go to handlers_ with the control's name, and the handlers read and change the widgets
 * through the view methods below. Drawing goes the same way through PanelCanvas, which converts
 * strings and colours for the panel. The constructor connects the signals before it calls Load, so
 * bar changes made while loading reach the handlers too.
 */
#include "dialogs/qt/frm_saver_config.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "dialogs/qt/frm_acerca_de.h"
#include "dialogs/qt/picture_panel.h"
#include "dialogs/qt/spin_button.h"

namespace {

QString FromU16(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// The boxes that the constructor prepares and eventFilter guards; a name missing here would leave
// its box open to focus and mouse.
constexpr const char* kNumberBoxes[] = {"txtHor", "txtVer", "txtMov"};

}  // namespace

// picLines as the handlers draw on it.
class frmSaverConfig::PanelCanvas : public PreviewCanvas {
 public:
  explicit PanelCanvas(PicturePanel& panel) : panel_(panel) {}
  int InnerWidth() const override { return panel_.InnerWidth(); }
  int InnerHeight() const override { return panel_.InnerHeight(); }
  void Cls() override { panel_.Cls(); }
  void Line(int x1, int y1, int x2, int y2) override { panel_.Line(x1, y1, x2, y2); }
  void SetForeColor(toolkit::Color c) override { panel_.SetForeColor(QColor(c.r, c.g, c.b)); }
  double TextWidth(std::u16string_view text) const override {
    return panel_.TextWidth(FromU16(text));
  }
  double TextHeight(std::u16string_view text) const override {
    return panel_.TextHeight(FromU16(text));
  }
  void SetCurrentX(int x) override { panel_.SetCurrentX(x); }
  void SetCurrentY(int y) override { panel_.SetCurrentY(y); }
  void Print(std::u16string_view text) override { panel_.Print(FromU16(text)); }

 private:
  // Borrowed: the dialog owns the panel as a widget, and the canvas must not outlive it.
  PicturePanel& panel_;
};

// The base builds the controls from the layout first, so picLines can already be looked up when
// the canvas is made.
frmSaverConfig::frmSaverConfig(QWidget* parent)
    : LayoutDialog(SaverConfigLayout(), parent),
      canvas_(std::make_unique<PanelCanvas>(*Control<PicturePanel>("picLines"))),
      handlers_(*this) {
  for (const char* name : kNumberBoxes) {
    auto* box = Control<QLineEdit>(name);
    // The box gives its focus away at once, and no menu or drop can change
    // its number either.
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setAcceptDrops(false);
    box->installEventFilter(this);
  }
  Connect();
  handlers_.Load();
}

// Defined here because canvas_ can delete a PanelCanvas only where that class is complete.
frmSaverConfig::~frmSaverConfig() = default;

// The lambdas keep the name as a pointer, which stays valid because the names are string literals.
void frmSaverConfig::Connect() {
  for (const char* name : {"cmdAceptar", "cmdCancelar", "cmdAcercaDe"}) {
    connect(Control<QPushButton>(name), &QPushButton::clicked, this,
            [this, name] { handlers_.Click(name); });
  }
  for (const char* name : {"hscNumWide", "vscNumHigh", "hsbVel"}) {
    connect(Control<QScrollBar>(name), &QScrollBar::valueChanged, this,
            [this, name] { handlers_.ValueChanged(name); });
  }
  for (const char* name : {"spnHor", "spnVer", "spnMov"}) {
    auto* button = Control<SpinButton>(name);
    connect(button, &SpinButton::SpinUp, this, [this, name] { handlers_.SpinPressed(name, true); });
    connect(button, &SpinButton::SpinDown, this,
            [this, name] { handlers_.SpinPressed(name, false); });
  }
}

void frmSaverConfig::DrawGridPreview(std::int16_t columns, std::int16_t rows) {
  handlers_.DrawGridPreview(columns, rows);
}

ConfigControls frmSaverConfig::Controls() const { return handlers_.Controls(); }

// The qualified call reaches the base's version; without LayoutDialog:: this method would call
// itself without end. The same goes for SetBarValue and CentreOnScreen.
int frmSaverConfig::BarValue(std::string_view bar) const { return LayoutDialog::BarValue(bar); }

void frmSaverConfig::SetBarValue(std::string_view bar, int value) {
  LayoutDialog::SetBarValue(bar, value);
}

std::u16string frmSaverConfig::BoxText(std::string_view box) const {
  return Control<QLineEdit>(box)->text().toStdU16String();
}

void frmSaverConfig::SetBoxText(std::string_view box, std::u16string_view text) {
  // Text set by the program does not pass through a validator, unlike typed input.
  Control<QLineEdit>(box)->setText(FromU16(text));
}

void frmSaverConfig::Focus(std::string_view control) { Control<QWidget>(control)->setFocus(); }

PreviewCanvas& frmSaverConfig::Preview() { return *canvas_; }

double frmSaverConfig::ScreenWidthTwips() const { return Screen().Width(); }
double frmSaverConfig::ScreenHeightTwips() const { return Screen().Height(); }

void frmSaverConfig::CentreOnScreen() { LayoutDialog::CentreOnScreen(); }

void frmSaverConfig::ShowAboutBox() {
  frmAcercaDe about(this);
  // Blocks until the about box closes; the object is then destroyed, so the next opening builds a
  // new one.
  about.exec();
}

// The flag decides only the result that exec returns; nothing is stored here.
void frmSaverConfig::Unload(bool stored) {
  if (stored) {
    accept();
  } else {
    reject();
  }
}

bool frmSaverConfig::eventFilter(QObject* watched, QEvent* event) {
  const char* box = nullptr;
  for (const char* name : kNumberBoxes) {
    if (watched == Control<QLineEdit>(name)) box = name;
  }
  // Objects other than the three number boxes keep the base class's filtering.
  if (box == nullptr) return LayoutDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::FocusIn:
      // The box never sees its focus: a box that did would select its text
      // (on Tab) and keep it highlighted after the focus had gone.
      handlers_.GotFocus(box);
      // Returning true stops the event here, after the handlers have been told which box was
      // reached.
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      // Nor can the mouse place a cursor or select in it.
      return true;
    default:
      // Other events, painting among them, must go on, or the box would not show its number.
      return LayoutDialog::eventFilter(watched, event);
  }
}
