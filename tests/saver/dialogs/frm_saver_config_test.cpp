/*
 * Tests the Qt view of the configuration dialog in two ways. The fixture's tests build a
 * frmSaverConfig and measure its layout, captions and preview, or close it. QtDialogDriver lets
 * the shared scenario work the same dialog by its controls' names: WhileShown opens one, keeps it
 * in dialog_ while the steps run, and closes it. The driver's other calls therefore work only from
 * within those steps. Both parts rely on the global SaverSettings, which the fixture resets before
 * its own tests.
 */
#include "dialogs/qt/frm_saver_config.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include "dialogs/qt/dialog_font.h"
#include "dialogs/qt/frame_box.h"
#include "dialogs/qt/frm_acerca_de.h"
#include "dialogs/qt/picture_panel.h"
#include "dialogs/qt/spin_button.h"
#include "toolkit/qt/qt_platform.h"
#include "display/credits.h"
#include "config_dialog_scenario.h"

namespace {

constexpr QRgb kBlue = 0xFF0000FF;

class ConfigDialogTest : public testing::Test {
 protected:
  // The settings are global and outlive a test; the close test counts on the default of 8 columns.
  void SetUp() override { SaverSettings = DefaultSaverSettings(); }

  // Finds a control by type and object name. A miss is reported but does not stop the test, since
  // a gtest ASSERT cannot be used in a function that returns a value; the caller gets null.
  template <typename T>
  static T* Child(QWidget& dialog, const char* name) {
    T* child = dialog.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  // Exposure comes first because only a window on the screen can become active. A failed ASSERT
  // leaves this helper alone, and the calling test goes on.
  static void ShowAndActivate(QWidget& widget) {
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
  }
};

TEST_F(ConfigDialogTest, ACloseFromTheWindowManagerIsCancelar) {
  // Some window managers draw a close button whatever the dialog asks for.
  frmSaverConfig dialog;
  ShowAndActivate(dialog);
  // Moved away from 8, so that a close that stored the controls would show in Columns.
  Child<QScrollBar>(dialog, "hscNumWide")->setValue(20);
  dialog.close();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(SaverSettings.Columns, 8);
}

TEST_F(ConfigDialogTest, LaidOutByTwipsInsideItsSize) {
  frmSaverConfig dialog;
  // 4128 / 15 is 275.2, rounded to 275. The position below follows from it: (800 - 472) / 2 = 164
  // and (600 - 275) / 2 = 162.5, taken as 162.
  EXPECT_EQ(dialog.size(), QSize(472, 275));  // 7080 x 4128 twips at 15 per pixel
  EXPECT_EQ(dialog.pos(), QPoint(164, 162));  // centred on 800 x 600
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Protector de Pantalla - Configuración"));
  // Each control at its twips (15 to a pixel, rounded), relative to its
  // container; the dialog's own corner for the frames and buttons.
  struct Place {
    const char* name;
    const char* container;
    int left, top, width, height;
  } places[] = {
      {"cmdAceptar", "frmSaverConfig", 5760, 108, 1200, 350},
      {"cmdCancelar", "frmSaverConfig", 5760, 540, 1200, 350},
      {"cmdAcercaDe", "frmSaverConfig", 5760, 1215, 1200, 350},
      {"Frame1", "frmSaverConfig", 150, 60, 4425, 1515},
      {"hsbVel", "Frame1", 270, 780, 3525, 330},
      {"Label2", "Frame1", 240, 360, 1185, 195},
      {"Frame2", "frmSaverConfig", 150, 1680, 6795, 2325},
      {"vscNumHigh", "Frame2", 6300, 450, 285, 1455},
      {"txtMov", "Frame2", 2070, 1575, 510, 300},
      {"txtHor", "Frame2", 2070, 495, 510, 300},
      {"txtVer", "Frame2", 2070, 1035, 510, 300},
      {"picLines", "Frame2", 4185, 450, 2130, 1455},
      {"hscNumWide", "Frame2", 4185, 1890, 2130, 285},
      {"spnMov", "Frame2", 2565, 1575, 240, 300},
      {"spnVer", "Frame2", 2565, 1035, 240, 300},
      {"spnHor", "Frame2", 2565, 495, 240, 300},
      {"Label1(5)", "Frame2", 2880, 1620, 1050, 195},
      {"Label1(4)", "Frame2", 90, 1620, 1950, 195},
      {"Label1(1)", "Frame2", 90, 540, 1950, 195},
      {"Label1(2)", "Frame2", 90, 1080, 1950, 195},
      {"Label1(3)", "Frame2", 4230, 180, 810, 195},
  };
  // Position and size are rounded each on its own, not the far edge. "Aceptar" has top 108, which
  // gives 7, and height 350, which gives 23, so it ends at 30, although 458 twips would round to
  // 31.
  auto pixels = [](int twips) { return static_cast<int>(std::lround(twips / 15.0)); };
  for (const Place& p : places) {
    QWidget* control = Child<QWidget>(dialog, p.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget()->objectName(), p.container) << p.name;
    EXPECT_EQ(control->geometry(),
              QRect(pixels(p.left), pixels(p.top), pixels(p.width), pixels(p.height)))
        << p.name;
  }
  Qt::WindowFlags flags = dialog.windowFlags();
  EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinMaxButtonsHint));
  // Equal limits keep the user from resizing the dialog.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  // Nothing is cut off by its container.
  for (QWidget* child : dialog.findChildren<QWidget*>()) {
    // The search goes down through the frames too, so each named control is held against its
    // direct parent. Unnamed widgets are left out.
    if (child->objectName().isEmpty()) continue;
    QRect inParent = child->geometry();
    EXPECT_TRUE(child->parentWidget()->rect().contains(inParent))
        << child->objectName().toStdString();
  }
}

TEST_F(ConfigDialogTest, EveryCaptionFitsItsBoxInEitherFace) {
  const QString kFace = QString::fromStdU16String(std::u16string(kDialogFontName));
  struct Face {
    const char* name;
  } faces[] = {{"Liberation Sans"}, {"DejaVu Sans"}};
  for (const Face& face : faces) {
    // Qt keeps substitutions for the whole program. Earlier ones are removed so that the face
    // under test is the one chosen, and the dialog is built only afterwards, to pick it up.
    QFont::removeSubstitutions(kFace);
    QFont::insertSubstitution(kFace, face.name);
    frmSaverConfig dialog;
    // Without this face installed Qt would quietly take another, and the widths below would say
    // nothing about it.
    ASSERT_EQ(QFontInfo(dialog.font()).family(), face.name);
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
      QString caption;
      if (auto* label = qobject_cast<QLabel*>(child)) caption = label->text();
      if (auto* button = qobject_cast<QPushButton*>(child)) caption = button->text();
      if (auto* frame = qobject_cast<FrameBox*>(child)) caption = frame->Title();
      // Bars, number boxes and the like have no caption here and are skipped.
      if (caption.isEmpty()) continue;
      QFontMetricsF metrics(child->font());
      EXPECT_LE(metrics.horizontalAdvance(caption), CaptionRoom(*child))
          << face.name << ": " << caption.toStdString();
      EXPECT_LE(metrics.height(), child->height()) << face.name << ": " << caption.toStdString();
    }
    QFont::removeSubstitutions(kFace);
  }
  // Puts back the program's own substitutions for the tests that follow.
  InstallFontSubstitutions();
}

// The preview's label, measured as drawn: centred on the preview.
TEST_F(ConfigDialogTest, PreviewLabelIsCentred) {
  frmSaverConfig dialog;
  const QImage& image = Child<PicturePanel>(dialog, "picLines")->Image();
  dialog.DrawGridPreview(8, 5);
  // Start values beyond either end, so that the first blue pixel sets both. Only the label is
  // blue; the grid lines are not counted.
  int left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == kBlue) left = std::min(left, x), right = std::max(right, x);
    }
  }
  // A centred label gives left + right = width - 1: in 138 pixels, 50 and 87 add up to 137. The
  // sum moves by two for each pixel of shift, so 4 allows about two pixels.
  EXPECT_LE(std::abs((left + right) - image.width()), 4) << left << ".." << right;
}

// The scenario of config_dialog_scenario.cpp on the Qt view: real mouse and
// keyboard events through Qt's test functions, on a dialog shown and active.
class QtDialogDriver : public ConfigDialogDriver {
 public:
  // The dialog lives on this function's stack and the steps run before it returns. The result
  // stays false if the window was never exposed or active.
  bool WhileShown(const std::function<void()>& steps) override {
    frmSaverConfig dialog;
    dialog_ = &dialog;
    dialog.show();
    bool ran = false;
    if (QTest::qWaitForWindowExposed(&dialog)) {
      dialog.activateWindow();
      if (QTest::qWaitForWindowActive(&dialog)) {
        ran = true;
        steps();
      }
    }
    // Steps may have closed the dialog themselves; one left open is cancelled, so its controls are
    // not stored.
    if (dialog.isVisible()) Find<QPushButton>("cmdCancelar")->click();
    dialog_ = nullptr;
    return ran;
  }
  int Bar(const char* name) override {
    // Rows are asked of the dialog, as the widget's own value need not be the number of rows. The
    // name is compared as a string_view because two char pointers would compare by address.
    if (std::string_view(name) == "vscNumHigh") return dialog_->RowsValue();
    return Find<QScrollBar>(name)->value();
  }
  void MoveBar(const char* name, BarMove move) override {
    // Indexed by BarMove, so the entries must keep the order of that enum.
    const QAbstractSlider::SliderAction actions[] = {
        QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderSingleStepSub,
        QAbstractSlider::SliderToMinimum, QAbstractSlider::SliderToMaximum};
    Find<QScrollBar>(name)->triggerAction(actions[static_cast<int>(move)]);
  }
  void ClickRowsUpArrow() override {
    auto* bar = Find<QScrollBar>("vscNumHigh");
    // The bar's own way of filling this option is protected, so it is filled by hand with what the
    // style needs to place the arrows.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    const QRect upArrow = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                       QStyle::SC_ScrollBarSubLine, bar);
    // Guards against a style that puts this arrow in the lower half; the click is then not made.
    ASSERT_LT(upArrow.center().y(), bar->height() / 2);
    QTest::mouseClick(bar, Qt::LeftButton, {}, upArrow.center());
  }
  std::u16string Text(const char* name) override {
    return Find<QLineEdit>(name)->text().toStdU16String();
  }
  void ClickSpin(const char* name, bool up) override {
    auto* button = Find<SpinButton>(name);
    // Two pixels in from the top or bottom edge: on a button 20 high, y is 2 or 17.
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(button->width() / 2, up ? 2 : button->height() - 3));
  }
  void ClickAndType(const char* name, char16_t character) override {
    auto* box = Find<QLineEdit>(name);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    // Typed to whatever has the focus after the click, as a number box hands its focus on.
    QTest::keyClicks(QApplication::focusWidget(), QString(QChar(character)));
  }
  void ClickButton(const char* name) override { Find<QPushButton>(name)->click(); }
  bool HasFocus(const char* name) override { return Find<QWidget>(name)->hasFocus(); }
  void Press(DialogKey key) override {
    QTest::keyClick(QApplication::focusWidget(), KeyOf(key));
  }
  AboutBoxSeen OpenAboutBoxClosingWith(DialogKey key) override {
    AboutBoxSeen seen;
    dialog_->activateWindow();
    // With no active window there is nowhere to send Esc, and the result stays at opened = false.
    if (!QTest::qWaitForWindowActive(dialog_) || QApplication::focusWidget() == nullptr) {
      return seen;
    }
    // Must be queued before Esc is pressed: the about box runs its own modal loop inside that key
    // press, and this step fires within the loop to read the box and close it.
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr || qobject_cast<frmAcercaDe*>(box) == nullptr) return;
      seen.opened = true;
      seen.title = box->windowTitle().toStdU16String();
      for (int i = 0; i < 3; ++i) {
        if (auto* label = box->findChild<QLabel*>(QString("lblCreditos(%1)").arg(i))) {
          seen.labels.push_back(label->text().toStdU16String());
        }
      }
      for (const char* name : {"imgAnagrama", "Image1"}) {
        if (auto* image = box->findChild<QLabel*>(name)) {
          seen.pictures.emplace_back(image->width(), image->height());
        }
      }
      QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, KeyOf(key));
      // Never leave a modal loop running, whatever was found.
      if (QWidget* still = QApplication::activeModalWidget();
          still != nullptr && qobject_cast<frmAcercaDe*>(still) != nullptr) {
        qobject_cast<QDialog*>(still)->done(0);
        // A box that the key did not close counts as not opened, so the scenario notices, though
        // its texts were read.
        seen.opened = false;
      }
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    return seen;
  }
  ConfigControls Controls() override { return dialog_->Controls(); }
  PreviewPixels Preview() override { return PixelsOf(Find<PicturePanel>("picLines")->Image()); }
  PreviewPixels PreviewShown() override {
    auto* panel = Find<PicturePanel>("picLines");
    // The grab includes the panel's border, which is cut off below so that the result has the size
    // of Preview's and can be compared with it pixel by pixel.
    panel->repaint();
    const QImage shown = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage& image = panel->Image();
    return PixelsOf(shown.copy(PicturePanel::kBorder, PicturePanel::kBorder, image.width(),
                               image.height()));
  }

 private:
  template <typename T>
  T* Find(const char* name) {
    T* child = dialog_->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  static Qt::Key KeyOf(DialogKey key) {
    return key == DialogKey::kEnter ? Qt::Key_Return : Qt::Key_Escape;
  }
  // Row by row from the top, the order PreviewPixels::At expects. The alpha byte is forced to FF
  // so that colours compare equal to 0xFFRRGGBB constants.
  static PreviewPixels PixelsOf(const QImage& image) {
    PreviewPixels pixels{image.width(), image.height(), {}};
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) pixels.pixels.push_back(image.pixel(x, y) | 0xFF000000u);
    }
    return pixels;
  }

  // Not owned; points to WhileShown's local dialog and is null outside it.
  frmSaverConfig* dialog_ = nullptr;
};

}  // namespace

ConfigDialogDriver& DialogDriver() {
  // One driver for the whole program, made at the first call; between runs of WhileShown it holds
  // no dialog.
  static QtDialogDriver driver;
  return driver;
}
