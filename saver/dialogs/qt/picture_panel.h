// A picture box with persistent drawing: what is drawn goes into an image of
// the inner area, and painting shows that image, so the drawing survives any
// repaint and may be made before the box is visible. A sunken border of
// kBorder pixels surrounds the inner area. The image has the screen's device
// pixels (its device pixel ratio is the screen's), so lines and letters are
// drawn as sharp under a desktop scale factor as without one; its callers
// work in pixels, as everywhere in the dialogs.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class PicturePanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBorder = 2;

  explicit PicturePanel(QWidget* parent = nullptr);

  // Sets the outer geometry; the persistent image takes the inner size and is
  // cleared.
  void Place(const QRect& outer);
  void SetBackColor(const QColor& color);
  void SetForeColor(const QColor& color) { foreColor_ = color; }
  QColor ForeColor() const { return foreColor_; }

  // Clears the image to the background colour; the print position goes back
  // to the top-left corner.
  void Cls();
  void SetCurrentX(int x) { currentX_ = x; }
  void SetCurrentY(int y) { currentY_ = y; }
  // A solid line in the fore colour, one device pixel wide, both ends
  // included: a line along a row or column of pixels runs along their top
  // or left edge, from the first device pixel of one end to the last of the
  // other.
  void Line(int x1, int y1, int x2, int y2);
  // Measures in the widget's font, in pixels.
  double TextWidth(const QString& text) const;
  double TextHeight(const QString& text) const;
  // Prints the text with its top-left at the print position in the fore
  // colour, leaving the pixels between the letters as they were; then x goes
  // back to 0 and y down one line.
  void Print(const QString& text);

  int InnerWidth() const { return innerSize_.width(); }
  int InnerHeight() const { return innerSize_.height(); }
  // In device pixels.
  const QImage& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSize innerSize_;
  QImage image_;
  QColor backColor_ = Qt::white;
  QColor foreColor_ = Qt::black;
  int currentX_ = 0;
  int currentY_ = 0;
};
