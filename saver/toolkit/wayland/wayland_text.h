// The forms' text without a toolkit: a face found by fontconfig and drawn by
// FreeType, antialiased, at the screen's logical resolution of 96 dpi taken
// in device pixels (a point size gives as many pixels as on a screen without
// a scale factor, as the Qt backend draws it). "MS Sans Serif" and "Arial"
// are the Arial-metric face the other backends use too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/toolkit.h"

class WaylandText {
 public:
  WaylandText();
  ~WaylandText();
  WaylandText(const WaylandText&) = delete;
  WaylandText& operator=(const WaylandText&) = delete;

  void SetName(std::u16string_view name);
  void SetPoints(double points);
  void SetBold(bool bold);

  // The height of a line, whatever the text, in whole pixels.
  int LineHeight();
  int Width(std::u16string_view text);
  // Draws the text with its line's top-left at (x, y); returns the width
  // the glyphs may have touched.
  int Draw(toolkit::Surface& surface, int x, int y, std::u16string_view text, toolkit::Color color);

 private:
  struct Face;
  Face* CurrentFace();
  static double Ascent(Face* face);

  std::string name_;
  double points_ = 7.8;
  bool bold_ = false;
  std::unique_ptr<Face> face_;  // the face of the font as set, made at its first use
};
