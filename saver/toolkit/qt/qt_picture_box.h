// A hidden picture box with persistent drawing: a surface that holds one of
// the built-in pictures, a bitmap or a vector drawing.
#pragma once

#include <QImage>
#include <QSize>
#include <memory>

#include "toolkit/toolkit.h"

class QSvgRenderer;

class QtPictureBox : public toolkit::PictureBox {
 public:
  explicit QtPictureBox(const toolkit::PictureSource& source);
  ~QtPictureBox() override;

  double Width() const override;
  double Height() const override;
  void Resize(double width, double height) override;
  void SetAutoSize(bool on) override;
  void Refresh() override;
  toolkit::Hdc Handle() override;

 private:
  // The size that fits the picture: a bitmap's own size, a drawing's natural
  // size; nothing for an empty box.
  QSize NaturalSize() const;
  // Draws the drawing at its natural size into a box of the current size, as
  // a box made with the drawing and then resized holds it.
  void DrawNaturalSize();

  toolkit::Color backColor_;
  QImage bitmap_;
  std::unique_ptr<QSvgRenderer> drawing_;
  toolkit::Surface surface_;
  QSize size_;
  // A drawing is drawn only when its pixels are first asked for: the box is
  // made at the drawing's natural size, and is mostly resized and redrawn
  // before anything reads it.
  bool drawingPending_ = false;
  bool autoSize_ = false;
};
