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

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kRed = 0xFFFF0000;

class ConfigDialogTest : public testing::Test {
 protected:
  void SetUp() override { SaverSettings = DefaultSaverSettings(); }

  template <typename T>
  static T* Child(QWidget& dialog, const char* name) {
    T* child = dialog.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  static int Count(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour;
    }
    return count;
  }

  static void ShowAndActivate(QWidget& widget) {
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
  }

  // Runs check on the modal box that the action opens, then closes it with
  // the key; returns whether a box was found.
  static bool WithModalBox(const std::function<void()>& action,
                           const std::function<void(QWidget&)>& check, Qt::Key closeKey) {
    bool found = false;
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (box != nullptr && qobject_cast<frmAcercaDe*>(box) != nullptr) {
        found = true;
        check(*box);
        QWidget* target = box->focusWidget() != nullptr ? box->focusWidget() : box;
        QTest::keyClick(target, closeKey);
      }
      // Never leave a modal loop running, whatever was found.
      if (QWidget* still = QApplication::activeModalWidget();
          still != nullptr && qobject_cast<frmAcercaDe*>(still) != nullptr) {
        qobject_cast<QDialog*>(still)->done(0);
        found = false;
      }
    });
    action();
    return found;
  }
};

TEST_F(ConfigDialogTest, LoadClipsTheIntervalWhichCancelKeeps) {
  SaverSettings.TimerInterval = 250;
  SaverSettings.StepX = 60;
  SaverSettings.Moves = 500;
  frmSaverConfig dialog;
  EXPECT_EQ(Child<QScrollBar>(dialog, "hsbVel")->value(), 100);
  EXPECT_EQ(Child<QLineEdit>(dialog, "txtHor")->text(), "60");
  EXPECT_EQ(Child<QLineEdit>(dialog, "txtVer")->text(), "1");
  EXPECT_EQ(Child<QLineEdit>(dialog, "txtMov")->text(), "500");
  EXPECT_EQ(Child<QScrollBar>(dialog, "hscNumWide")->value(), 8);
  EXPECT_EQ(dialog.RowsValue(), 5);
  EXPECT_EQ(SaverSettings.TimerInterval, 100);

  Child<QPushButton>(dialog, "cmdCancelar")->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(SaverSettings.TimerInterval, 100);
  EXPECT_EQ(SaverSettings.StepX, 60);
  EXPECT_EQ(SaverSettings.Moves, 500);
}

TEST_F(ConfigDialogTest, ACloseFromTheWindowManagerIsCancelar) {
  // Some window managers draw a close button whatever the dialog asks for.
  frmSaverConfig dialog;
  ShowAndActivate(dialog);
  Child<QScrollBar>(dialog, "hscNumWide")->setValue(20);
  dialog.close();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(SaverSettings.Columns, 8);
}

TEST_F(ConfigDialogTest, LaidOutByTwipsInsideItsSize) {
  frmSaverConfig dialog;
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
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  // Nothing is cut off by its container.
  for (QWidget* child : dialog.findChildren<QWidget*>()) {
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
    QFont::removeSubstitutions(kFace);
    QFont::insertSubstitution(kFace, face.name);
    frmSaverConfig dialog;
    ASSERT_EQ(QFontInfo(dialog.font()).family(), face.name);
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
      QString caption;
      if (auto* label = qobject_cast<QLabel*>(child)) caption = label->text();
      if (auto* button = qobject_cast<QPushButton*>(child)) caption = button->text();
      if (auto* frame = qobject_cast<FrameBox*>(child)) caption = frame->Title();
      if (caption.isEmpty()) continue;
      QFontMetricsF metrics(child->font());
      EXPECT_LE(metrics.horizontalAdvance(caption), CaptionRoom(*child))
          << face.name << ": " << caption.toStdString();
      EXPECT_LE(metrics.height(), child->height()) << face.name << ": " << caption.toStdString();
    }
    QFont::removeSubstitutions(kFace);
  }
  InstallFontSubstitutions();
}

TEST_F(ConfigDialogTest, NumberBoxesGiveTheirFocusToAceptar) {
  frmSaverConfig dialog;
  ShowAndActivate(dialog);
  auto* aceptar = Child<QPushButton>(dialog, "cmdAceptar");
  EXPECT_TRUE(aceptar->hasFocus());
  for (const char* name : {"txtHor", "txtVer", "txtMov"}) {
    auto* box = Child<QLineEdit>(dialog, name);
    QString before = box->text();
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QTest::keyClicks(QApplication::focusWidget(), "7");
    EXPECT_TRUE(aceptar->hasFocus()) << name;
    EXPECT_EQ(box->text(), before) << name;
  }
}

TEST_F(ConfigDialogTest, SpinArrowsStepTheirBoxOncePerClick) {
  SaverSettings.StepY = 2;
  SaverSettings.Moves = 99;
  frmSaverConfig dialog;
  ShowAndActivate(dialog);
  auto click = [&](const char* spin, bool up) {
    auto* button = Child<SpinButton>(dialog, spin);
    QPoint at(button->width() / 2, up ? 2 : button->height() - 3);
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
  };
  auto* txtVer = Child<QLineEdit>(dialog, "txtVer");
  click("spnVer", false);
  EXPECT_EQ(txtVer->text(), "1");
  click("spnVer", false);
  EXPECT_EQ(txtVer->text(), "1");
  click("spnVer", true);
  EXPECT_EQ(txtVer->text(), "2");
  click("spnMov", true);
  EXPECT_EQ(Child<QLineEdit>(dialog, "txtMov")->text(), "100");
  click("spnHor", true);
  EXPECT_EQ(Child<QLineEdit>(dialog, "txtHor")->text(), "5");
  // The arrows leave the focus where it was, so Enter still means "Aceptar".
  EXPECT_TRUE(Child<QPushButton>(dialog, "cmdAceptar")->hasFocus());
}

TEST_F(ConfigDialogTest, RowsBarsUpArrowAddsARowUpToTwenty) {
  SaverSettings.Rows = 18;
  frmSaverConfig dialog;
  ShowAndActivate(dialog);
  auto* bar = Child<QScrollBar>(dialog, "vscNumHigh");
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = Qt::Vertical;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.subControls = QStyle::SC_All;
  QRect upArrow = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                               QStyle::SC_ScrollBarSubLine, bar);
  ASSERT_LT(upArrow.center().y(), bar->height() / 2);
  for (int expected : {19, 20, 20}) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, upArrow.center());
    EXPECT_EQ(dialog.RowsValue(), expected);
  }
  bar->triggerAction(QAbstractSlider::SliderToMaximum);  // the bottom
  EXPECT_EQ(dialog.RowsValue(), 2);
}

TEST_F(ConfigDialogTest, PreviewLabelIsBlueOnlyWhenTheScreenHoldsTheGrid) {
  frmSaverConfig dialog;  // the test screen is 12000 x 9000 twips
  auto* columns = Child<QScrollBar>(dialog, "hscNumWide");
  auto* rows = Child<QScrollBar>(dialog, "vscNumHigh");
  const QImage& image = Child<PicturePanel>(dialog, "picLines")->Image();
  struct Case {
    int columns, rows;
    QRgb colour, other;
  } cases[] = {{8, 5, kBlue, kRed}, {7, 5, kRed, kBlue}, {8, 7, kRed, kBlue}};
  for (const Case& c : cases) {
    columns->setValue(c.columns);
    rows->setValue(-c.rows);  // the bar counts downwards from the top
    EXPECT_GT(Count(image, c.colour), 20) << c.columns << " x " << c.rows;
    EXPECT_EQ(Count(image, c.other), 0) << c.columns << " x " << c.rows;
  }
  // The label's text, measured as drawn: centred on the preview.
  dialog.DrawGridPreview(8, 5);
  int left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == kBlue) left = std::min(left, x), right = std::max(right, x);
    }
  }
  EXPECT_LE(std::abs((left + right) - image.width()), 4) << left << ".." << right;
}

TEST_F(ConfigDialogTest, TwoByTwoPreviewHasOneCrossInTheMiddleThatSurvivesRepaint) {
  SaverSettings.Columns = 2;
  SaverSettings.Rows = 2;
  frmSaverConfig dialog;  // drawn before the dialog is visible
  auto* pic = Child<PicturePanel>(dialog, "picLines");
  const QImage& image = pic->Image();
  int width = image.width(), height = image.height();
  ASSERT_EQ(QSize(width, height), QSize(138, 93));
  int middleX = 69, middleY = 46;  // 138 / 2 and 93 / 2, rounded to even

  // Away from the label, the top row and the left column each cross one line.
  for (int x = 0; x < width; ++x) {
    EXPECT_EQ(image.pixel(x, 0), x == middleX ? kBlack : kWhite) << x;
    EXPECT_EQ(image.pixel(x, height - 1), x == middleX ? kBlack : kWhite) << x;
  }
  for (int y = 0; y < height; ++y) {
    EXPECT_EQ(image.pixel(0, y), y == middleY ? kBlack : kWhite) << y;
    EXPECT_EQ(image.pixel(width - 1, y), y == middleY ? kBlack : kWhite) << y;
  }
  // The lines run the whole way, apart from the label's letters on them, and
  // there is no other line anywhere.
  int crossNotBlack = 0, blackElsewhere = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool onCross = x == middleX || y == middleY;
      bool black = image.pixel(x, y) == kBlack;
      crossNotBlack += onCross && !black;
      blackElsewhere += !onCross && black;
    }
  }
  EXPECT_LT(crossNotBlack, 40);
  EXPECT_EQ(blackElsewhere, 0);

  ShowAndActivate(dialog);
  pic->repaint();
  QImage shown = pic->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown.copy(PicturePanel::kBorder, PicturePanel::kBorder, width, height), image);
}

TEST_F(ConfigDialogTest, AceptarStoresExactlyWhatIsShown) {
  SaverSettings.StepX = 60;
  SaverSettings.Moves = 99;
  frmSaverConfig dialog;
  ShowAndActivate(dialog);
  Child<QScrollBar>(dialog, "hsbVel")->setValue(0);
  Child<QScrollBar>(dialog, "hscNumWide")->setValue(20);
  Child<QScrollBar>(dialog, "vscNumHigh")->setValue(-2);
  QTest::mouseClick(Child<SpinButton>(dialog, "spnMov"), Qt::LeftButton, {}, QPoint(5, 2));
  QTest::mouseClick(Child<SpinButton>(dialog, "spnHor"), Qt::LeftButton, {}, QPoint(5, 2));
  ASSERT_EQ(Child<QLineEdit>(dialog, "txtMov")->text(), "100");

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // Enter is "Aceptar"
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(SaverSettings.TimerInterval, 0);
  EXPECT_EQ(SaverSettings.StepX, 61);
  EXPECT_EQ(SaverSettings.StepY, 1);
  EXPECT_EQ(SaverSettings.Columns, 20);
  EXPECT_EQ(SaverSettings.Rows, 2);
  EXPECT_EQ(SaverSettings.Moves, 100);
}

TEST_F(ConfigDialogTest, EscOpensTheAboutBoxAndLeavesTheDialogAsItWas) {
  SaverSettings.Moves = 7;
  frmSaverConfig dialog;
  ShowAndActivate(dialog);
  ConfigControls before = dialog.Controls();
  for (Qt::Key closeKey : {Qt::Key_Return, Qt::Key_Escape}) {
    QString title;
    ShowAndActivate(dialog);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    bool opened = WithModalBox(
        [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
        [&](QWidget& box) { title = box.windowTitle(); }, closeKey);
    EXPECT_TRUE(opened);
    EXPECT_EQ(title, "Protector de pantalla da TEZ");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    ConfigControls after = dialog.Controls();
    EXPECT_EQ(after.moves, before.moves);
    EXPECT_EQ(after.interval, before.interval);
    EXPECT_EQ(after.columns, before.columns);
    EXPECT_EQ(after.rows, before.rows);
  }
  EXPECT_EQ(SaverSettings.Moves, 7);
}

}  // namespace
