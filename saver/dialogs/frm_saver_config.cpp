/*
 * Builds the configuration dialog's widgets, fills them from SaverSettings and stores them back
 * when the user accepts. The constructor runs BuildControls before Load, because Load writes into
 * widgets that must already exist. From then on the widgets hold the dialog's state: Controls
 * reads it back, Aceptar stores what Controls returns, and cmdCancelar leaves without storing.
 * Moving either grid bar redraws the preview, and the spin buttons rewrite the text of their
 * number box. The rows bar holds negated values, so its value is read and set through RowsValue
 * and SetRowsValue.
 */
#include "dialogs/frm_saver_config.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>

#include "dialogs/dialog_font.h"
#include "dialogs/frame_box.h"
#include "dialogs/frm_acerca_de.h"
#include "dialogs/picture_panel.h"
#include "dialogs/spin_button.h"

namespace {

const QColor kLightGrey(192, 192, 192);
const QColor kWindow(255, 255, 255);      // system colour 5
const QColor kWindowText(0, 0, 0);        // system colour 8

QString FromU16(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

// CustomizeWindowHint drops Qt's default title bar hints, so with WindowTitleHint alone the dialog
// asks for a title but no close button.
frmSaverConfig::frmSaverConfig(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  // Comes before BuildControls, which measures captions as it makes the widgets; a face
  // substituted later would not match those measurements.
  InstallDialogFontSubstitution();
  BuildControls();
  Load();
}

// The order matters: the dialog's palette and font come before the children that inherit them,
// each frame before the controls placed in it, and the signal connections after the starting
// values.
void frmSaverConfig::BuildControls() {
  setObjectName("frmSaverConfig");
  setWindowTitle(QStringLiteral("Protector de Pantalla - Configuración"));
  setFixedSize(Twips(0, 0, kWidthTwips, kHeightTwips).size());
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kLightGrey);
  colours.setColor(QPalette::WindowText, kWindowText);
  colours.setColor(QPalette::Button, kWindow);
  colours.setColor(QPalette::ButtonText, kWindowText);
  colours.setColor(QPalette::Base, kWindow);
  colours.setColor(QPalette::Text, kWindowText);
  setPalette(colours);
  setAutoFillBackground(true);
  // FitCaption starts from the font a widget has at that moment, so the dialog's font must be set
  // before the first child is made.
  setFont(DialogFont());

  auto button = [this](const char* name, const QString& caption, QRect place) {
    auto* widget = new QPushButton(caption, this);
    widget->setObjectName(name);
    widget->setGeometry(place);
    // Fitting needs the widget's final width, so it follows setGeometry here and in the helpers
    // below.
    FitCaption(*widget, caption);
    return widget;
  };
  auto frame = [this](const char* name, const QString& caption, QRect place) {
    auto* widget = new FrameBox(caption, this);
    widget->setObjectName(name);
    widget->setGeometry(place);
    FitCaption(*widget, caption);
    return widget;
  };
  auto label = [](QWidget* parent, const QString& name, const QString& caption, QRect place,
                  Qt::Alignment alignment) {
    auto* widget = new QLabel(caption, parent);
    widget->setObjectName(name);
    widget->setGeometry(place);
    widget->setAlignment(alignment | Qt::AlignTop);
    FitCaption(*widget, caption);
    return widget;
  };
  auto scrollBar = [](QWidget* parent, const char* name, Qt::Orientation orientation,
                      QRect place, int minimum, int maximum, int value, int largeStep) {
    auto* widget = new QScrollBar(orientation, parent);
    widget->setObjectName(name);
    widget->setGeometry(place);
    widget->setRange(minimum, maximum);
    // The range must be set first, because Qt clamps a value to the current range. With the
    // default range of 0 to 99, a start of -5 would become 0, and the range -20 to -2 would then
    // pull it to -2: two rows instead of five.
    widget->setValue(value);
    widget->setSingleStep(1);
    widget->setPageStep(largeStep);
    // A QScrollBar takes no focus by default, so without this policy Tab would pass over the bars
    // despite their place in the tab order.
    widget->setFocusPolicy(Qt::StrongFocus);
    return widget;
  };
  // Reads Frame2_ when called, not when defined, so it may be used only once Frame2_ has been
  // made; the same holds for spin below.
  auto numberBox = [this](const char* name, const QString& text, QRect place) {
    auto* widget = new QLineEdit(text, Frame2_);
    widget->setObjectName(name);
    widget->setGeometry(place);
    widget->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Two characters at most for typed input. A validator rather than
    // maxLength: the program's own numbers, which setText does not validate,
    // are shown whole, so "Aceptar" stores what the box shows.
    widget->setValidator(
        new QRegularExpressionValidator(QRegularExpression(".{0,2}"), widget));
    // The box gives its focus away at once, and no menu or drop can change
    // its number either.
    widget->setContextMenuPolicy(Qt::NoContextMenu);
    widget->setAcceptDrops(false);
    // Lets eventFilter see the box's focus events before the box does.
    widget->installEventFilter(this);
    return widget;
  };
  auto spin = [this](const char* name, QRect place) {
    auto* widget = new SpinButton(Frame2_);
    widget->setObjectName(name);
    widget->setGeometry(place);
    return widget;
  };

  cmdAceptar_ = button("cmdAceptar", "Aceptar", Twips(5760, 108, 1200, 350));
  cmdAceptar_->setDefault(true);
  cmdCancelar_ = button("cmdCancelar", "Cancelar", Twips(5760, 540, 1200, 350));
  cmdAcercaDe_ = button("cmdAcercaDe", "Acerca de...", Twips(5760, 1215, 1200, 350));

  Frame1_ = frame("Frame1", "Marquesina", Twips(150, 60, 4425, 1515));
  // Positions are relative to the frame: 270, 780 inside Frame1_ at 150, 60 is 420, 840 in the
  // dialog.
  hsbVel_ = scrollBar(Frame1_, "hsbVel", Qt::Horizontal, Twips(270, 780, 3525, 330), 0,
                      kIntervalMaximum, 0, 5);
  Label2_ = label(Frame1_, "Label2", "Velocidade", Twips(240, 360, 1185, 195), Qt::AlignLeft);

  Frame2_ = frame("Frame2", "Puzle", Twips(150, 1680, 6795, 2325));
  // The rows bar has its 20 at the top and its 2 at the bottom, so that its up
  // arrow adds a row: Qt's bar runs from -20 at the top to -2 at the bottom.
  vscNumHigh_ =
      scrollBar(Frame2_, "vscNumHigh", Qt::Vertical, Twips(6300, 450, 285, 1455), -20, -2, -5, 1);
  // The texts here, like the bars' starting values, stand only until Load replaces them.
  txtMov_ = numberBox("txtMov", "25", Twips(2070, 1575, 510, 300));
  txtHor_ = numberBox("txtHor", "4", Twips(2070, 495, 510, 300));
  txtVer_ = numberBox("txtVer", "1", Twips(2070, 1035, 510, 300));
  picLines_ = new PicturePanel(Frame2_);
  picLines_->setObjectName("picLines");
  picLines_->Place(Twips(4185, 450, 2130, 1455));
  picLines_->SetBackColor(kWindow);
  picLines_->SetForeColor(Qt::black);
  QFont previewFont = DialogFont(12);
  // Plain pixels, so the label is exactly blue or red.
  previewFont.setStyleStrategy(QFont::NoAntialias);
  picLines_->SetDrawFont(previewFont);
  hscNumWide_ =
      scrollBar(Frame2_, "hscNumWide", Qt::Horizontal, Twips(4185, 1890, 2130, 285), 2, 20, 8, 1);
  spnMov_ = spin("spnMov", Twips(2565, 1575, 240, 300));
  spnVer_ = spin("spnVer", Twips(2565, 1035, 240, 300));
  spnHor_ = spin("spnHor", Twips(2565, 495, 240, 300));
  // The index is the number in the object name. Element 0 is never filled and stays null, so a
  // loop over the array must skip it.
  Label1_[5] = label(Frame2_, "Label1(5)", "movementos", Twips(2880, 1620, 1050, 195),
                     Qt::AlignLeft);
  Label1_[4] = label(Frame2_, "Label1(4)", "Recontruir cada:", Twips(90, 1620, 1950, 195),
                     Qt::AlignRight);
  Label1_[1] = label(Frame2_, "Label1(1)", "Velocidade horizontal:", Twips(90, 540, 1950, 195),
                     Qt::AlignRight);
  Label1_[2] = label(Frame2_, "Label1(2)", "Velocidade vertical:", Twips(90, 1080, 1950, 195),
                     Qt::AlignRight);
  Label1_[3] = label(Frame2_, "Label1(3)", QStringLiteral("Tamaño:"),
                     Twips(4230, 180, 810, 195), Qt::AlignLeft);

  QWidget* order[] = {cmdAceptar_, cmdCancelar_, cmdAcercaDe_, hsbVel_, vscNumHigh_, txtMov_,
                      txtHor_,     txtVer_,     hscNumWide_, spnMov_, spnVer_,     spnHor_};
  // Links each control to the one before it, so the array's order is the Tab order; its twelve
  // entries make eleven links, and all of them must exist by now.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(cmdAceptar_, &QPushButton::clicked, this, &frmSaverConfig::Aceptar);
  connect(cmdCancelar_, &QPushButton::clicked, this, &frmSaverConfig::reject);
  connect(cmdAcercaDe_, &QPushButton::clicked, this, &frmSaverConfig::AcercaDe);
  // Reads both bars whichever one moved, so one slot serves the two. Their values lie between 2
  // and 20 once the rows are negated back, so the narrowing casts lose nothing.
  auto redraw = [this] {
    DrawGridPreview(static_cast<std::int16_t>(hscNumWide_->value()),
                    static_cast<std::int16_t>(RowsValue()));
  };
  connect(hscNumWide_, &QScrollBar::valueChanged, this, redraw);
  connect(vscNumHigh_, &QScrollBar::valueChanged, this, redraw);
  connect(spnHor_, &SpinButton::SpinUp, this, [this] { Spin(txtHor_, true); });
  connect(spnHor_, &SpinButton::SpinDown, this, [this] { Spin(txtHor_, false); });
  connect(spnVer_, &SpinButton::SpinUp, this, [this] { Spin(txtVer_, true); });
  connect(spnVer_, &SpinButton::SpinDown, this, [this] { Spin(txtVer_, false); });
  connect(spnMov_, &SpinButton::SpinUp, this, [this] { Spin(txtMov_, true); });
  connect(spnMov_, &SpinButton::SpinDown, this, [this] { Spin(txtMov_, false); });
  cmdAceptar_->setFocus();
}

void frmSaverConfig::Load() {
  // Only the corner of this rectangle is used, so its width and height are left at zero.
  QRect outer = Twips(CentredTwips(screen_.Width(), kWidthTwips),
                      CentredTwips(screen_.Height(), kHeightTwips), 0, 0);
  move(outer.topLeft());
  ConfigControls controls = LoadConfigControls(SaverSettings);
  hsbVel_->setValue(controls.interval);
  txtHor_->setText(FromU16(controls.stepX));
  txtVer_->setText(FromU16(controls.stepY));
  txtMov_->setText(FromU16(controls.moves));
  // Qt clamps to the bar's range, so a value of 25 columns would show, and later be stored, as 20.
  // A change here already redraws the preview, with the rows still at their old value.
  hscNumWide_->setValue(controls.columns);
  SetRowsValue(controls.rows);
  // Drawn explicitly because valueChanged is not emitted for an unchanged value: loading 8 columns
  // and 5 rows, the bars' starting values, would otherwise leave the preview empty.
  DrawGridPreview(static_cast<std::int16_t>(hscNumWide_->value()),
                  static_cast<std::int16_t>(RowsValue()));
}

// Five rows are bar value -5. SetRowsValue makes the same negation, and the two must change
// together with the bar's range.
int frmSaverConfig::RowsValue() const { return -vscNumHigh_->value(); }

void frmSaverConfig::SetRowsValue(int rows) { vscNumHigh_->setValue(-rows); }

// The box texts are handed over as they stand, without parsing; an empty box gives an empty
// string.
ConfigControls frmSaverConfig::Controls() const {
  ConfigControls controls;
  controls.interval = hsbVel_->value();
  controls.stepX = txtHor_->text().toStdU16String();
  controls.stepY = txtVer_->text().toStdU16String();
  controls.moves = txtMov_->text().toStdU16String();
  controls.columns = hscNumWide_->value();
  controls.rows = RowsValue();
  return controls;
}

void frmSaverConfig::DrawGridPreview(std::int16_t columns, std::int16_t rows) {
  PicturePanel& pic = *picLines_;
  pic.Cls();
  int width = pic.InnerWidth();
  int height = pic.InnerHeight();
  // The last pixel of the panel is its size less one, so the lines run from edge to edge.
  for (int x : GridLinePixels(columns, width)) pic.Line(x, 0, x, height - 1);
  for (int y : GridLinePixels(rows, height)) pic.Line(0, y, width - 1, y);

  QString label = FromU16(GridPreviewLabel(columns, rows));
  // Print starts at the current position, so both coordinates are set before it.
  pic.SetCurrentX(CentredStart(width, pic.TextWidth(label)));
  pic.SetCurrentY(CentredStart(height, pic.TextHeight(label)));
  // The colour asks about the bars' current grid, which during the load steps
  // may differ from the grid being drawn.
  toolkit::Color colour = GridPreviewColor(hscNumWide_->value(), RowsValue(), screen_.Width(),
                                           screen_.Height());
  pic.SetForeColor(QColor(colour.r, colour.g, colour.b));
  pic.Print(label);
  // Lines and text share the fore colour; without this reset the next preview's grid would take on
  // the label's blue or red.
  pic.SetForeColor(Qt::black);
}

// Works on the text now in the box, so each press builds on the one before; the settings stay
// untouched until Aceptar.
void frmSaverConfig::Spin(QLineEdit* box, bool up) {
  std::u16string text = box->text().toStdU16String();
  box->setText(FromU16(up ? SpinUp(text) : SpinDown(text)));
}

// Stores first, while the controls still show the chosen values, then ends exec with the accepted
// result.
void frmSaverConfig::Aceptar() {
  StoreConfigControls(Controls(), SaverSettings);
  accept();
}

void frmSaverConfig::AcercaDe() {
  frmAcercaDe about(this);
  about.exec();
}

void frmSaverConfig::keyPressEvent(QKeyEvent* event) {
  // Esc is "Acerca de...", the cancel button, not "Cancelar".
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Clicking the button gives the key and the mouse the same path. The return keeps the event
    // from QDialog, whose own handling of Esc would reject the dialog.
    cmdAcercaDe_->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Passes the focus on to cmdAceptar as soon as a number box receives it, so that keys go to the
// button. The event itself is not swallowed and continues to the base class.
bool frmSaverConfig::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn &&
      (watched == txtHor_ || watched == txtVer_ || watched == txtMov_)) {
    cmdAceptar_->setFocus();
  }
  return QDialog::eventFilter(watched, event);
}
