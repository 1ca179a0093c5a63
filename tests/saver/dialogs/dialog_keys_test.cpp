// The configuration dialog from the keyboard: every bar's keys give what its
// arrows give with the mouse, a control with the focus looks different from
// one without, the number boxes never show the focus they hand on, and Tab
// walks the controls in the table's order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/qt/frm_saver_config.h"
#include "dialogs/qt/spin_button.h"

namespace {

class DialogKeysTest : public testing::Test {
 protected:
  void SetUp() override {
    SaverSettings = DefaultSaverSettings();
    dialog.emplace();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*dialog));
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&*dialog));
  }

  QScrollBar* Bar(const char* name) { return dialog->findChild<QScrollBar*>(name); }
  // The dialog as its layout builds it, whose bars read as the table gives them.
  LayoutDialog& Layout() { return *dialog; }
  // Whether the two looks differ, with the first unequal pixel.
  static std::string Unlike(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.pixel(x, y) != b.pixel(x, y)) return "differs at " + std::to_string(x) + "," + std::to_string(y);
    return "";
  }

  // Clicks the part of the bar (an arrow, or the groove beside the thumb).
  static void Click(QScrollBar& bar, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.subControls = QStyle::SC_All;
    const QRect at = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, at.center());
  }

  static QImage Look(QWidget& widget) {
    QApplication::processEvents();
    return widget.grab().toImage();
  }

  std::optional<frmSaverConfig> dialog;
};

// Right and Down step like the right (or down) arrow, Left and Up like the
// left (or up) arrow, Page Down and Page Up like a click in the groove beyond
// or before the thumb; on the rows bar, whose top end is 20, Up adds a row
// as its up arrow does.
TEST_F(DialogKeysTest, EachBarsKeysGiveWhatItsArrowsGive) {
  const struct {
    Qt::Key key;
    QStyle::SubControl mouse;
  } pairs[] = {
      {Qt::Key_Right, QStyle::SC_ScrollBarAddLine}, {Qt::Key_Down, QStyle::SC_ScrollBarAddLine},
      {Qt::Key_Left, QStyle::SC_ScrollBarSubLine},  {Qt::Key_Up, QStyle::SC_ScrollBarSubLine},
      {Qt::Key_PageDown, QStyle::SC_ScrollBarAddPage},
      {Qt::Key_PageUp, QStyle::SC_ScrollBarSubPage},
  };
  for (const char* name : {"hsbVel", "hscNumWide", "vscNumHigh"}) {
    QScrollBar& bar = *Bar(name);
    bar.setFocus(Qt::TabFocusReason);
    for (const auto& [key, mouse] : pairs) {
      const int from = Layout().BarValue(name);
      Click(bar, mouse);
      const int byMouse = Layout().BarValue(name);
      Layout().SetBarValue(name, from);
      QTest::keyClick(&bar, key);
      EXPECT_EQ(Layout().BarValue(name), byMouse) << name << " key " << key;
      EXPECT_NE(byMouse, from) << name << " key " << key;
    }
  }
  // The cases of the first report: columns 8 and Right; "Velocidade" 10 and
  // three Rights; rows 5 and Up.
  Layout().SetBarValue("hscNumWide", 8);
  QTest::keyClick(Bar("hscNumWide"), Qt::Key_Right);
  EXPECT_EQ(Layout().BarValue("hscNumWide"), 9);
  Layout().SetBarValue("hsbVel", 10);
  for (int i = 0; i < 3; ++i) QTest::keyClick(Bar("hsbVel"), Qt::Key_Right);
  EXPECT_EQ(dialog->Controls().interval, 13);
  Layout().SetBarValue("vscNumHigh", 5);
  QTest::keyClick(Bar("vscNumHigh"), Qt::Key_Up);
  EXPECT_EQ(dialog->RowsValue(), 6);
  // Home and End: the left or top end, the right or bottom end.
  const struct {
    const char* bar;
    int home, end;
  } ends[] = {{"hsbVel", 0, 100}, {"hscNumWide", 2, 20}, {"vscNumHigh", 20, 2}};
  for (const auto& [name, home, end] : ends) {
    QTest::keyClick(Bar(name), Qt::Key_Home);
    EXPECT_EQ(Layout().BarValue(name), home) << name;
    QTest::keyClick(Bar(name), Qt::Key_End);
    EXPECT_EQ(Layout().BarValue(name), end) << name;
  }
}

TEST_F(DialogKeysTest, AFocusedControlLooksDifferent) {
  auto* elsewhere = dialog->findChild<QPushButton*>("cmdCancelar");
  for (const char* name : {"cmdAceptar", "cmdCancelar", "cmdAcercaDe", "hsbVel", "vscNumHigh",
                           "hscNumWide", "spnMov", "spnVer", "spnHor"}) {
    auto* control = dialog->findChild<QWidget*>(name);
    ASSERT_NE(control, nullptr) << name;
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(control->hasFocus()) << name;
    const QImage focused = Look(*control);
    (control == elsewhere ? dialog->findChild<QWidget*>("cmdAceptar") : elsewhere)
        ->setFocus(Qt::TabFocusReason);
    EXPECT_NE(Unlike(Look(*control), focused), "") << name << " looks the same with the focus";
  }
}

// Tab from the rows bar lands on txtMov, which hands its focus to "Aceptar"
// at once; the box looks as it did, with nothing selected.
TEST_F(DialogKeysTest, ANumberBoxShowsNoFocusItHandsOn) {
  auto* box = dialog->findChild<QLineEdit*>("txtMov");
  const QImage before = Look(*box);
  Bar("vscNumHigh")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Bar("vscNumHigh"), Qt::Key_Tab);
  EXPECT_TRUE(dialog->findChild<QPushButton*>("cmdAceptar")->hasFocus());
  EXPECT_FALSE(box->hasSelectedText());
  EXPECT_EQ(Unlike(Look(*box), before), "");
  // Nor can the mouse select in it.
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
  QTest::mouseMove(box, QPoint(box->width() - 2, box->height() / 2));
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(box->width() - 2, box->height() / 2));
  QTest::mouseDClick(box, Qt::LeftButton, {}, box->rect().center());
  EXPECT_FALSE(box->hasSelectedText());
  EXPECT_EQ(Unlike(Look(*box), before), "");
}

TEST_F(DialogKeysTest, TabWalksTheTablesOrder) {
  const std::vector<std::string> table = {"cmdAceptar", "cmdCancelar", "cmdAcercaDe",
                                          "hsbVel",     "vscNumHigh",  "txtMov",
                                          "txtHor",     "txtVer",      "hscNumWide",
                                          "spnMov",     "spnVer",      "spnHor"};
  std::vector<std::string> chain;
  QWidget* first = dialog->findChild<QWidget*>("cmdAceptar");
  QWidget* widget = first;
  do {
    if (widget->focusPolicy() & Qt::TabFocus) chain.push_back(widget->objectName().toStdString());
    widget = widget->nextInFocusChain();
  } while (widget != first && chain.size() < 50);
  EXPECT_EQ(chain, table);
  // Shift+Tab from "Aceptar" reaches the spin buttons and the columns bar,
  // which Tab cannot (the number boxes send it back to "Aceptar").
  for (const char* expected : {"spnHor", "spnVer", "spnMov", "hscNumWide"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), expected);
  }
}

}  // namespace
