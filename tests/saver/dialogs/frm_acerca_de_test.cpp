/*
 * Builds the about box and checks its texts, its pictures' places and the ways to close it. The
 * first two tests read a box that is never shown; the closing test shows and activates one first,
 * because focus and keys need an active window.
 */
#include "dialogs/qt/frm_acerca_de.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "display/credits.h"

namespace {

QString Credit(int n) { return QString::fromStdU16String(CreditText(n)); }

TEST(AboutBox, ShowsTheCreditsAtEachOpening) {
  // A new box each time, so texts set up for the first opening alone would fail here.
  for (int opening = 0; opening < 3; ++opening) {
    frmAcercaDe box;
    EXPECT_EQ(box.windowTitle(), "Protector de pantalla da TEZ");
    int previousTop = -1;
    for (int i = 0; i < 3; ++i) {
      auto* label = box.findChild<QLabel*>(QString("lblCreditos(%1)").arg(i));
      ASSERT_NE(label, nullptr);
      // Needed beside the comparison below, which two empty texts would pass.
      EXPECT_FALSE(label->text().isEmpty());
      EXPECT_EQ(label->text(), Credit(i + 1));
      EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
      EXPECT_GT(label->y(), previousTop);  // texts 1, 2 and 3 from the top down
      previousTop = label->y();
      // The text must fit on one line in the label's own font.
      EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(label->text()), label->width());
    }
  }
}

TEST(AboutBox, PicturesAtTheirOwnSizeInsideTheBox) {
  frmAcercaDe box;
  EXPECT_EQ(box.size(), QSize(466, 254));  // 6996 x 3816 twips at 15 per pixel
  auto* seal = box.findChild<QLabel*>("imgAnagrama");
  auto* lettering = box.findChild<QLabel*>("Image1");
  ASSERT_NE(seal, nullptr);
  ASSERT_NE(lettering, nullptr);
  EXPECT_EQ(seal->geometry(), QRect(10, 9, 140, 128));
  EXPECT_EQ(lettering->geometry(), QRect(342, 16, 115, 117));
  // The lettering ends at 342 + 115 = 457 across, within 466.
  EXPECT_TRUE(box.rect().contains(lettering->geometry()));
  EXPECT_FALSE(box.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
}

TEST(AboutBox, AceptarClosesWithClickEnterOrEsc) {
  enum class How { kClick, kEnter, kEsc };
  // A fresh box for each way, as each one closes it.
  for (How how : {How::kClick, How::kEnter, How::kEsc}) {
    frmAcercaDe box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    auto* aceptar = box.findChild<QPushButton*>("cmdAceptar");
    ASSERT_NE(aceptar, nullptr);
    EXPECT_TRUE(aceptar->hasFocus());
    if (how == How::kClick) QTest::mouseClick(aceptar, Qt::LeftButton);
    if (how == How::kEnter) QTest::keyClick(aceptar, Qt::Key_Return);
    if (how == How::kEsc) QTest::keyClick(aceptar, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible()) << static_cast<int>(how);
  }
}

}  // namespace
