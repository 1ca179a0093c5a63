/*
 * Converts between twips and pixels with factors taken from the primary screen at construction;
 * without a screen the header's defaults stay.
 */
#include "dialogs/screen_twips.h"

#include <QGuiApplication>
#include <QScreen>

#include "dialogs/dialog_rules.h"

ScreenTwips::ScreenTwips() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    perPixelX_ = 1440.0 / screen->logicalDotsPerInchX();
    perPixelY_ = 1440.0 / screen->logicalDotsPerInchY();
    // A screen 1920 pixels wide at 15 twips each gives 28800.
    width_ = screen->geometry().width() * perPixelX_;
    height_ = screen->geometry().height() * perPixelY_;
  }
}

QRect ScreenTwips::Rect(double left, double top, double width, double height) const {
  return QRect(TwipsToPixels(left, perPixelX_), TwipsToPixels(top, perPixelY_),
               TwipsToPixels(width, perPixelX_), TwipsToPixels(height, perPixelY_));
}
