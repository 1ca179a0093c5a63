// The forms' text without a toolkit, for the native backends (X11, Wayland):
// a face found by fontconfig and drawn by FreeType, smoothed in shades of its
// colour, at 96 dpi in device pixels whatever the desktop's own resolution
// (a point size gives as many pixels as on a screen without a scale factor,
// as the Qt backend draws it). "Arial" and "MS Sans Serif" are the
// Arial-metric face the other backends use too: "Arial" 6 points is 9 pixels
// high.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "toolkit/toolkit.h"

namespace toolkit {

// The pixels a drawing of text touched.
struct TextBox {
  int x = 0, y = 0, width = 0, height = 0;
};

class FontText {
 public:
  FontText();
  ~FontText();
  FontText(const FontText&) = delete;
  FontText& operator=(const FontText&) = delete;

  void SetName(std::u16string_view name);
  void SetPoints(double points);
  void SetBold(bool bold);
  void Set(std::u16string_view name, double points, bool bold) {
    SetName(name);
    SetPoints(points);
    SetBold(bold);
  }
  // The height of a line, whatever the text, and a text's width: whole pixels.
  double Height();
  double Width(std::u16string_view text);
  // Draws the text with its line's top-left at (x, y), blended into what the
  // surface holds; what it touched (empty for no ink). The caller tells the
  // surface of the change.
  TextBox Draw(Surface& surface, double x, double y, std::u16string_view text, Color color);

 private:
  struct Face;
  Face* Load();
  std::u16string name_;
  double points_ = 0;
  bool bold_ = false;
  std::unique_ptr<Face> face_;  // the face of the font as set, made at its first use
};

}  // namespace toolkit
