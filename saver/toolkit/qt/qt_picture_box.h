// A hidden picture box with persistent drawing: a surface that holds one of
// the built-in pictures, a bitmap or a vector drawing.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

#include "toolkit/qt/qt_platform.h"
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

  // Lets every box whose pixels are exactly its drawing's give them back;
  // they are drawn again when next read. Run when the event loop goes idle:
  // the saver reads its drawing only right after redrawing it.
  static void ReleaseIdle();

 private:
  class DrawingSurface;

  // Draws the background and the picture into the surface's pixels, at the
  // box's size or, for natural_, the drawing at its natural size.
  void Render();
  // The size that fits the picture: a bitmap's own size, a drawing's natural
  // size; nothing for an empty box.
  QSize NaturalSize() const;
  // Draws the drawing at its natural size into a box of the current size, as
  // a box made with the drawing and then resized holds it.
  void DrawNaturalSize();

  toolkit::Color backColor_;
  QImage bitmap_;
  std::unique_ptr<QSvgRenderer> drawing_;
  std::unique_ptr<DrawingSurface> surface_;
  QSize size_;
  bool clean_ = false;    // the pixels are what Render makes
  bool natural_ = false;  // ... with the drawing at its natural size
  // A drawing is drawn only when its pixels are first asked for: the box is
  // made at the drawing's natural size, and is mostly resized and redrawn
  // before anything reads it.
  bool drawingPending_ = false;
};
