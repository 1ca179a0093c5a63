/*
 * Turns a layout table into live Qt widgets. The constructor sets the dialog's size, colours and
 * font, then walks the table once; BuildControl makes each widget and gives it its table name, by
 * which Control finds it again. Places go through screen_, which converts twips to pixels. A bar
 * whose start value is above its end value holds its values negated; BuildControl, BarValue and
 * SetBarValue share that convention and must change together.
 */
#include "dialogs/qt/layout_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <vector>

#include "dialogs/dialog_rules.h"
#include "dialogs/qt/dialog_font.h"
#include "dialogs/qt/frame_box.h"
#include "dialogs/qt/fixed_frame.h"
#include "dialogs/qt/picture_panel.h"
#include "dialogs/qt/scroll_bar.h"
#include "dialogs/qt/spin_button.h"
#include "toolkit/qt/qt_platform.h"

namespace {

QColor ToQColor(toolkit::Color c) { return QColor(c.r, c.g, c.b); }

QString ToQString(std::u16string_view text) {
  // The length is passed because a view need not end in a null. QChar and char16_t are both 16
  // bits wide, so the text is copied unit for unit.
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// The picture for a screen of `ratio` device pixels to a pixel: beyond 1, the
// one drawn at twice the size where there is one ("name@2x.png" beside
// "name.bmp"), so that it is as sharp there as the bitmap is at 1.
QPixmap PictureAtRatio(toolkit::Picture picture, qreal ratio) {
  const QString name = QtPictureResource(picture);
  if (ratio > 1) {
    QString large = name;
    large.replace(QRegularExpression(QStringLiteral("\\.[a-z]+$")), QStringLiteral("@2x.png"));
    QPixmap pixmap(large);
    if (!pixmap.isNull()) {
      // Marks the pixmap as double density: 128 device pixels then take 64 in the layout, the room
      // of the plain picture, instead of showing at twice the size.
      pixmap.setDevicePixelRatio(2);
      return pixmap;
    }
  }
  // Also reached at a higher ratio when no large picture loads; the plain one then keeps ratio 1
  // and is scaled up when painted.
  return QPixmap(name);
}

// Must convert as Control does in the header, or lookups by name would miss.
QString NameOf(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

Qt::Alignment AlignmentOf(Alignment alignment) {
  switch (alignment) {
    case Alignment::kRight:
      return Qt::AlignRight;
    case Alignment::kCentre:
      return Qt::AlignHCenter;
    case Alignment::kLeft:
      break;
  }
  return Qt::AlignLeft;
}

// A bar that runs from 20 at its top to 2 at its bottom is reversed; one from 2 to 20 is not.
bool Reversed(const ControlLayout& control) { return control.startValue > control.endValue; }

}  // namespace

// Keeps only a reference to the table, which therefore has to outlive the dialog.
// CustomizeWindowHint drops the default window buttons, and the title alone is asked for again.
LayoutDialog::LayoutDialog(const DialogLayout& layout, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      layout_(layout) {
  setObjectName(NameOf(layout.name));
  setWindowTitle(ToQString(layout.caption));
  setFixedSize(screen_.Rect(0, 0, layout.width, layout.height).size());
  QPalette colours = palette();
  const QColor window = ToQColor(toolkit::SystemColor(toolkit::kColorWindow));
  const QColor text = ToQColor(toolkit::SystemColor(toolkit::kColorWindowText));
  colours.setColor(QPalette::Window, ToQColor(kDialogBackColor));
  colours.setColor(QPalette::WindowText, text);
  colours.setColor(QPalette::Button, window);
  colours.setColor(QPalette::ButtonText, text);
  colours.setColor(QPalette::Base, window);
  colours.setColor(QPalette::Text, text);
  setPalette(colours);
  setAutoFillBackground(true);
  setFont(DialogFont());

  std::vector<QWidget*> focusable;
  // A frame has to stand in the table before the controls it contains, since BuildControl looks
  // the parent up among the widgets already made. Names must be unique, as the lookup returns a
  // single match.
  for (const ControlLayout& control : layout.controls) {
    BuildControl(control);
    QWidget* widget = Control<QWidget>(control.name);
    if (widget->focusPolicy() & Qt::TabFocus) focusable.push_back(widget);
  }
  // Chains neighbours: A, B, C gives A to B, then B to C. With fewer than two focusable widgets
  // the loop does nothing.
  for (std::size_t i = 1; i < focusable.size(); ++i) setTabOrder(focusable[i - 1], focusable[i]);
  auto* defaultButton = Control<QPushButton>(layout.defaultButton);
  defaultButton->setDefault(true);
  defaultButton->setFocus();
}

void LayoutDialog::BuildControl(const ControlLayout& control) {
  // No container means the dialog itself. Qt places a child relative to its parent, so a contained
  // control's left and top count from its frame.
  QWidget* parent = control.container.empty() ? this : Control<QWidget>(control.container);
  const QRect place = screen_.Rect(control.left, control.top, control.width, control.height);
  const QString caption = ToQString(control.caption);
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::kCommandButton:
      widget = new QPushButton(caption, parent);
      break;
    case ControlKind::kFrame:
      widget = new FrameBox(caption, parent);
      break;
    case ControlKind::kLabel: {
      auto* label = new QLabel(caption, parent);
      label->setAlignment(AlignmentOf(control.alignment) | Qt::AlignTop);
      widget = label;
      break;
    }
    case ControlKind::kTextBox: {
      auto* box = new QLineEdit(caption, parent);
      box->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      // A limit on typed input only: a validator rather than maxLength, so
      // that the program's own numbers, which setText does not validate, are
      // shown whole and what the box shows is what is stored.
      if (control.maxLength > 0) {
        // With maxLength 3 the pattern is .{0,3}, and a fourth typed character is refused. The
        // box, as parent, deletes the validator.
        box->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral(".{0,%1}").arg(control.maxLength)), box));
      }
      widget = box;
      break;
    }
    case ControlKind::kHorizontalScrollBar:
    case ControlKind::kVerticalScrollBar: {
      auto* bar = new ScrollBar(
          control.kind == ControlKind::kHorizontalScrollBar ? Qt::Horizontal : Qt::Vertical,
          parent);
      // Qt's bars grow to the right and downwards; a reversed bar holds its
      // values negated.
      const int sign = Reversed(control) ? -1 : 1;
      // From 20 down to 2 becomes -20 to -2, so the minimum comes first as Qt wants, and a value
      // of 8 is held as -8. The range goes before the value, which Qt clamps to the range in
      // force.
      bar->setRange(sign * control.startValue, sign * control.endValue);
      bar->setValue(sign * control.value);
      bar->setSingleStep(control.smallStep);
      bar->setPageStep(control.largeStep);
      widget = bar;
      break;
    }
    case ControlKind::kPictureBox: {
      auto* picture = new PicturePanel(parent);
      picture->setObjectName(NameOf(control.name));
      picture->Place(place);
      picture->SetBackColor(ToQColor(toolkit::SystemColor(toolkit::kColorWindow)));
      picture->SetForeColor(Qt::black);
      QFont font = DialogFont(control.fontPoints > 0 ? control.fontPoints : kDialogFontPoints);
      // Plain pixels, so that what it prints is exactly of its colour.
      font.setStyleStrategy(QFont::NoAntialias);
      picture->setFont(font);
      return;
    }
    case ControlKind::kSpinButton:
      widget = new SpinButton(parent);
      break;
    case ControlKind::kImage: {
      // At the picture's own size: the twips give only its top-left corner.
      auto* image = new QLabel(parent);
      const QPixmap pixmap = PictureAtRatio(control.picture, parent->devicePixelRatioF());
      image->setPixmap(pixmap);
      image->setObjectName(NameOf(control.name));
      // The size is in layout pixels, already divided by the pixmap's ratio. The return skips the
      // shared tail, which would stretch the label to the table's size.
      image->setGeometry(QRect(place.topLeft(), pixmap.deviceIndependentSize().toSize()));
      return;
    }
  }
  widget->setObjectName(NameOf(control.name));
  widget->setGeometry(place);
  const bool captioned = control.kind == ControlKind::kCommandButton ||
                         control.kind == ControlKind::kFrame || control.kind == ControlKind::kLabel;
  if (captioned && !caption.isEmpty()) FitCaption(*widget, caption);
}

void LayoutDialog::CentreOnScreen() {
  // Only the corner is used, hence the zero size. The dialog counts with the table's size, without
  // the window's frame.
  move(screen_
           .Rect(CentredTwips(screen_.Width(), layout_.width),
                 CentredTwips(screen_.Height(), layout_.height), 0, 0)
           .topLeft());
}

int LayoutDialog::BarValue(std::string_view name) const {
  const int value = Control<QScrollBar>(name)->value();
  return Reversed(ControlNamed(layout_, name)) ? -value : value;
}

void LayoutDialog::SetBarValue(std::string_view name, int value) {
  // Qt clamps what lies outside the range: 25 on a bar from 20 to 2 is set as -25, held as -20 and
  // read back as 20.
  Control<QScrollBar>(name)->setValue(Reversed(ControlNamed(layout_, name)) ? -value : value);
}

void LayoutDialog::showEvent(QShowEvent* event) {
  AskForFixedFrame(*this);
  QDialog::showEvent(event);
}

void LayoutDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Caught before QDialog, which would reject the dialog by itself; the click runs whatever is
    // connected to the button. Enter goes on to QDialog, which presses the default button.
    Control<QPushButton>(layout_.cancelButton)->click();
    return;
  }
  QDialog::keyPressEvent(event);
}
