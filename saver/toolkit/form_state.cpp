/*
 * Holds the part of a form and a picture box that is the same on any backend: state changes here,
 * and the backend's virtual calls measure and paint. A picture box keeps its size apart from its
 * canvas. While a drawing is pending only the size changes; Refresh or Handle later brings the
 * canvas into line and renders.
 */
#include "toolkit/form_state.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

int NearestPixel(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

FormState::FormState(Color backColor)
    : backColor_(backColor),
      foreColor_(SystemColor(kColorWindowText)),
      font_{std::u16string(kFormFont.name), kFormFont.points, kFormFont.bold} {}

void FormState::SetBackColor(Color color) {
  backColor_ = color;
  currentX_ = 0;
  currentY_ = 0;
  if (!ProgramHasEnded()) FillSurface(color);
}

void FormState::SetFontName(std::u16string_view name) {
  font_.name = name;
  FontChanged();
}

void FormState::SetFontSize(double points) {
  font_.points = points;
  FontChanged();
}

void FormState::SetFontBold(bool bold) {
  font_.bold = bold;
  FontChanged();
}

void FormState::Print(std::u16string_view text) {
  if (ProgramHasEnded()) return;
  const double height = TextHeight(text);
  PaintText(currentX_, currentY_, text);
  currentX_ = 0;
  currentY_ += height;
}

void FormState::Line(double x1, double y1, double x2, double y2, Color color) {
  if (ProgramHasEnded()) return;
  DrawSolidLine(NearestPixel(x1), NearestPixel(y1), NearestPixel(x2), NearestPixel(y2), color);
}

void FormState::DrawSolidLine(int x1, int y1, int x2, int y2, Color color) {
  DrawLine(*Handle(), x1, y1, x2, y2, color);
}

void PictureBoxState::Begin(int naturalWidth, int naturalHeight, bool drawing) {
  naturalWidth_ = std::max(naturalWidth, 0);
  naturalHeight_ = std::max(naturalHeight, 0);
  width_ = naturalWidth_;
  height_ = naturalHeight_;
  drawingPending_ = drawing;
  // Nothing is rendered yet: Refresh or Handle does it from the sizes stored above.
  if (drawingPending_) return;
  Canvas().Reset(width_, height_, backColor_);
  Refresh();
}

void PictureBoxState::Resize(double width, double height) {
  const int newWidth = std::max(0, NearestPixel(width));
  const int newHeight = std::max(0, NearestPixel(height));
  if (newWidth == width_ && newHeight == height_) return;
  width_ = newWidth;
  height_ = newHeight;
  if (drawingPending_) return;
  ResizeKeeping(Canvas(), newWidth, newHeight, backColor_);
}

void PictureBoxState::SetAutoSize(bool on) {
  // Switching it off keeps the present size, and a box already at its natural size is not redrawn.
  if (!on || (naturalWidth_ == width_ && naturalHeight_ == height_)) return;
  width_ = naturalWidth_;
  height_ = naturalHeight_;
  if (drawingPending_) return;
  Canvas().Reset(width_, height_, backColor_);
  Refresh();
}

void PictureBoxState::Refresh() {
  drawingPending_ = false;
  Surface& canvas = Canvas();
  if (canvas.Width() != width_ || canvas.Height() != height_) {
    canvas.Reset(width_, height_, backColor_);
  }
  Render();
}

Hdc PictureBoxState::Handle() {
  Surface& canvas = Canvas();
  if (drawingPending_) {
    // Cleared first, so the drawing is rendered once. A 474 x 474 drawing in a box since resized
    // to 200 x 100 is rendered at 474 x 474 and keeps its top-left 200 x 100, whereas Refresh
    // would render it at 200 x 100.
    drawingPending_ = false;
    // Drawn at its natural size, then given the box's: cut to the one, new
    // area in the background colour.
    canvas.Reset(naturalWidth_, naturalHeight_, backColor_);
    Render();
    ResizeKeeping(canvas, width_, height_, backColor_);
  }
  return &canvas;
}

}  // namespace toolkit
