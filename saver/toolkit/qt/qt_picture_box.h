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

  toolkit::Color backColor_;
  QImage bitmap_;
  std::unique_ptr<QSvgRenderer> drawing_;
  toolkit::Surface surface_;
  bool autoSize_ = false;
};
