// A form of the forms layer: a top-level widget that shows the pixels of its
// drawing surface, one surface pixel to one device pixel.
#pragma once

#include <QFont>
#include <QWidget>
#include <memory>

#include "toolkit/toolkit.h"

class QImage;

class QtForm : public QWidget, public toolkit::Form {
  Q_OBJECT

 public:
  QtForm(toolkit::FormEvents& events, const toolkit::FormStyle& style);
  ~QtForm() override;

  void Move(double left, double top, double width, double height) override;
  void Show() override;
  void SetTopmost() override;
  void Unload() override;

  double ScaleWidth() const override;
  double ScaleHeight() const override;

  void SetBackColor(toolkit::Color color) override;
  void SetForeColor(toolkit::Color color) override;
  toolkit::Color ForeColor() const override;
  void SetFontName(std::u16string_view name) override;
  void SetFontSize(double points) override;
  void SetFontBold(bool bold) override;

  void SetCurrentX(double x) override;
  void SetCurrentY(double y) override;
  double CurrentX() const override;
  double CurrentY() const override;
  double TextHeight(std::u16string_view text) const override;
  double TextWidth(std::u16string_view text) const override;
  void Print(std::u16string_view text) override;
  void Line(double x1, double y1, double x2, double y2, toolkit::Color color) override;

  toolkit::Hdc Handle() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class FormSurface;

  void SurfaceChanged(int x, int y, int width, int height);
  double PixelRatio() const;
  // The surface's pixels as an image in device pixels, at the screen's
  // resolution so that point sizes come out as on the screen.
  QImage DrawingImage();
  void GrabInput(int attemptsLeft);

  toolkit::FormEvents& events_;
  toolkit::FormStyle style_;
  std::unique_ptr<FormSurface> surface_;
  toolkit::Color backColor_;
  toolkit::Color foreColor_;
  QFont font_;
  double currentX_ = 0;
  double currentY_ = 0;
  bool activated_ = false;
  bool unloaded_ = false;
  bool moveSeen_ = false;
};
