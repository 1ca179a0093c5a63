// What every backend's form and picture box keep the same way, as a portable
// windowing library keeps its windows' state in one record of its own: a
// form's colours, the font asked for, the print position and the rules of
// Print, Line and SetBackColor; a picture box's size, its picture's natural
// size, auto-size and the drawing that waits. A backend's form or box
// derives from these and gives them only what its window system does:
// measuring and drawing text, filling and drawing on its surface, and
// rendering its pictures.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/toolkit.h"

namespace toolkit {

class FormState : public Form {
 public:
  // Erases everything drawn, fills the surface with the colour (unless the
  // program has ended) and puts the print position back at (0, 0).
  void SetBackColor(Color color) final;
  void SetForeColor(Color color) final { foreColor_ = color; }
  Color ForeColor() const final { return foreColor_; }
  void SetFontName(std::u16string_view name) final;
  void SetFontSize(double points) final;
  void SetFontBold(bool bold) final;

  void SetCurrentX(double x) final { currentX_ = x; }
  void SetCurrentY(double y) final { currentY_ = y; }
  double CurrentX() const final { return currentX_; }
  double CurrentY() const final { return currentY_; }
  // Draws the text at the print position (unless the program has ended),
  // then x goes back to 0 and y down one line of the font (TextHeight).
  void Print(std::u16string_view text) final;
  // The ends rounded to the nearest pixel (a half away from zero); nothing
  // once the program has ended.
  void Line(double x1, double y1, double x2, double y2, Color color) final;

  // The font a form has until the program sets another (kFormFont).
  struct Font {
    std::u16string name;
    double points = 0;
    bool bold = false;
  };

 protected:
  explicit FormState(Color backColor);

  Color BackColor() const { return backColor_; }
  const Font& TextFont() const { return font_; }

  // What the backend does. TextFont() changed.
  virtual void FontChanged() {}
  // Draws the text in TextFont() and ForeColor(), its line's top-left at
  // (x, y) in pixels, and tells the surface what changed.
  virtual void PaintText(double x, double y, std::u16string_view text) = 0;
  // Fills the whole surface with the colour.
  virtual void FillSurface(Color color) { Handle()->Fill(color); }
  // A solid line one pixel wide, both ends included, clipped.
  virtual void DrawSolidLine(int x1, int y1, int x2, int y2, Color color);

 private:
  Color backColor_;
  Color foreColor_;
  Font font_;
  double currentX_ = 0;
  double currentY_ = 0;
};

class PictureBoxState : public PictureBox {
 public:
  double Width() const final { return width_; }
  double Height() const final { return height_; }
  // Sizes are rounded to whole pixels, never below 0. The persistent image
  // keeps what it held, from the top-left; new area takes the background
  // colour.
  void Resize(double width, double height) final;
  // On: the box takes its picture's natural size and is drawn afresh there.
  void SetAutoSize(bool on) final;
  void Refresh() final;
  Hdc Handle() final;

 protected:
  explicit PictureBoxState(Color backColor) : backColor_(backColor) {}
  // Once the backend knows its picture: the box takes the picture's natural
  // size (0 x 0 for none), and is drawn at once, unless the picture is a
  // drawing, which is drawn only when its pixels are first asked for (the box
  // is mostly resized and refreshed before anything reads it), at its
  // natural size, as a box made with it and then resized holds it.
  void Begin(int naturalWidth, int naturalHeight, bool drawing);

  Color BackColor() const { return backColor_; }
  bool DrawingPending() const { return drawingPending_; }

  // What the backend does: the surface the box draws into, and its drawing
  // there, at the surface's size, of the background and then the picture (a
  // bitmap at its own size from the top-left, a drawing scaled to the box).
  virtual Surface& Canvas() = 0;
  virtual void Render() = 0;

 private:
  Color backColor_;
  int width_ = 0;
  int height_ = 0;
  int naturalWidth_ = 0;
  int naturalHeight_ = 0;
  bool drawingPending_ = false;
};

}  // namespace toolkit
