// The primary screen in twips, by which both dialogs place their controls:
// 1,440 twips per inch at the screen's logical resolution.
#pragma once

#include <QRect>

class ScreenTwips {
 public:
  // Reads the primary screen as it is now; 15 twips per pixel without one.
  ScreenTwips();

  // A rectangle given in twips, in pixels.
  QRect Rect(double left, double top, double width, double height) const;
  double Width() const { return width_; }
  double Height() const { return height_; }

 private:
  double perPixelX_ = 15;
  double perPixelY_ = 15;
  double width_ = 0;
  double height_ = 0;
};
