// The dialogs under a desktop scale factor of 2 (QT_SCALE_FACTOR=2, set
// before the application starts), on an offscreen screen of 1600 x 1200
// device pixels, 800 x 600 pixels: the grid preview and the about box's two
// pictures are drawn at the screen's device pixels, as sharp as at scale 1,
// not scale-1 drawings blown up into blocks of 2 x 2.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QTest>

#include "dialogs/qt/frm_acerca_de.h"
#include "dialogs/qt/frm_saver_config.h"
#include "dialogs/qt/picture_panel.h"
#include "display/credits.h"
#include "offscreen_screen.h"
#include "toolkit/toolkit.h"

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

// True when some block of 2 x 2 device pixels, on the even grid, holds two
// colours: detail finer than a pixel, which no scale-1 drawing blown up has.
bool HasDetailFinerThanAPixel(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y + 1 < rgb.height(); y += 2) {
    for (int x = 0; x + 1 < rgb.width(); x += 2) {
      const QRgb c = rgb.pixel(x, y);
      if (rgb.pixel(x + 1, y) != c || rgb.pixel(x, y + 1) != c || rgb.pixel(x + 1, y + 1) != c) {
        return true;
      }
    }
  }
  return false;
}

TEST(DialogsAtScaleTwo, GridPreviewLinesAreOneDevicePixelWideAndRunTheWholeWay) {
  SaverSettings = DefaultSaverSettings();
  SaverSettings.Columns = 2;
  SaverSettings.Rows = 2;
  frmSaverConfig dialog;
  auto* pic = dialog.findChild<PicturePanel*>("picLines");
  ASSERT_NE(pic, nullptr);
  // The preview keeps its size in pixels; its image has the device pixels.
  ASSERT_EQ(QSize(pic->InnerWidth(), pic->InnerHeight()), QSize(138, 93));
  const QImage& image = pic->Image();
  ASSERT_EQ(image.devicePixelRatio(), 2);
  ASSERT_EQ(image.size(), QSize(276, 186));
  // The cross of a 2 x 2 grid at pixel 69 across and 46 down: device column
  // 138 and row 92, one device pixel each, from edge to edge.
  const int lineX = 138, lineY = 92;
  for (int x = 0; x < image.width(); ++x) {
    EXPECT_EQ(image.pixel(x, 0), x == lineX ? kBlack : kWhite) << x;
    EXPECT_EQ(image.pixel(x, image.height() - 1), x == lineX ? kBlack : kWhite) << x;
  }
  for (int y = 0; y < image.height(); ++y) {
    EXPECT_EQ(image.pixel(0, y), y == lineY ? kBlack : kWhite) << y;
    EXPECT_EQ(image.pixel(image.width() - 1, y), y == lineY ? kBlack : kWhite) << y;
  }

  // The label "2 x 2" (in colour, over the lines) in device pixels: its
  // letters alone, the lines left out.
  QImage letters(image.size(), QImage::Format_RGB32);
  int letterPixels = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const bool letter = image.pixel(x, y) != kBlack && image.pixel(x, y) != kWhite;
      letters.setPixel(x, y, letter ? kBlack : kWhite);
      letterPixels += letter;
    }
  }
  EXPECT_GT(letterPixels, 80);
  EXPECT_TRUE(HasDetailFinerThanAPixel(letters));
  // The panel shows the image 1:1.
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const QImage shown = pic->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.devicePixelRatio(), 2);
  const int border = 2 * PicturePanel::kBorder;
  EXPECT_EQ(shown.copy(border, border, image.width(), image.height()), image.copy());
}

TEST(DialogsAtScaleTwo, AboutBoxPicturesAreDrawnAtTwiceTheirSize) {
  frmAcercaDe box;
  EXPECT_EQ(box.size(), QSize(466, 254));  // the same pixels as at scale 1
  const struct {
    const char* name;
    QSize size;  // in pixels, that of the scale-1 bitmap
  } pictures[] = {{"imgAnagrama", {140, 128}}, {"Image1", {115, 117}}};
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  for (const auto& picture : pictures) {
    auto* label = box.findChild<QLabel*>(picture.name);
    ASSERT_NE(label, nullptr) << picture.name;
    EXPECT_EQ(label->size(), picture.size) << picture.name;
    const QPixmap pixmap = label->pixmap();
    EXPECT_EQ(pixmap.devicePixelRatio(), 2) << picture.name;
    EXPECT_EQ(pixmap.size(), picture.size * 2) << picture.name;
    EXPECT_TRUE(HasDetailFinerThanAPixel(pixmap.toImage())) << picture.name;
    // On the screen as it is, device pixel for device pixel.
    const QImage shown = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.size(), picture.size * 2) << picture.name;
    EXPECT_EQ(shown, pixmap.toImage().convertToFormat(QImage::Format_RGB32)) << picture.name;
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  OffscreenScreen screen(1600, 1200);
  qputenv("QT_SCALE_FACTOR", "2");
  auto platform = toolkit::CreateDesktopPlatform(argc, argv);
  toolkit::SetPlatform(platform.get());
  InitCreditTexts();
  const int status = RUN_ALL_TESTS();
  toolkit::SetPlatform(nullptr);
  return status;
}
