/*
 * Fixes the twips-per-pixel factors at construction, so later changes to the screen don't reach
 * Rect.
 */
#include "dialogs/qt/screen_twips.h"

#include <QGuiApplication>
#include <QScreen>

#include "toolkit/toolkit.h"

ScreenTwips::ScreenTwips() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    perPixelX_ = toolkit::TwipsPerPixel(screen->logicalDotsPerInchX());
    perPixelY_ = toolkit::TwipsPerPixel(screen->logicalDotsPerInchY());
    // At 96 dots per inch, 1920 pixels give 1920 * 15 = 28800 twips.
    width_ = screen->geometry().width() * perPixelX_;
    height_ = screen->geometry().height() * perPixelY_;
  }
}

QRect ScreenTwips::Rect(double left, double top, double width, double height) const {
  // Sizes are converted on their own, not from the converted edges.
  return QRect(toolkit::TwipsToPixels(left, perPixelX_), toolkit::TwipsToPixels(top, perPixelY_),
               toolkit::TwipsToPixels(width, perPixelX_), toolkit::TwipsToPixels(height, perPixelY_));
}
