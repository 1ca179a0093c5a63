// A hidden picture box with persistent drawing: a surface that holds one of
// the built-in pictures, a bitmap or a vector drawing.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

#include "toolkit/form_state.h"
#include "toolkit/qt/qt_platform.h"
#include "toolkit/toolkit.h"

class QSvgRenderer;

class QtPictureBox : public toolkit::PictureBoxState {
 public:
  explicit QtPictureBox(const toolkit::PictureSource& source);
  ~QtPictureBox() override;

  // Lets every box whose pixels are exactly its drawing's give them back;
  // they are drawn again when next read. Run when the event loop goes idle:
  // the saver reads its drawing only right after redrawing it.
  static void ReleaseIdle();

 private:
  class DrawingSurface;

  toolkit::Surface& Canvas() override;
  // Draws the background and the picture into the surface's pixels.
  void Render() override;
  // The size that fits the picture: a bitmap's own size, a drawing's natural
  // size; nothing for an empty box.
  QSize NaturalSize() const;

  QImage bitmap_;
  std::unique_ptr<QSvgRenderer> drawing_;
  std::unique_ptr<DrawingSurface> surface_;
  bool clean_ = false;  // the pixels are what Render makes
};
