// What the tests of the two views of the configuration dialog share: one
// scenario of a user working the dialog (config_dialog_scenario.cpp), run by
// each view's test program through a driver that works its controls the way
// the mouse and the keyboard do. Controls go by their names in the layout
// table; bars by the value the dialog's rules count (the rows bar in rows).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialog_rules.h"

enum class BarMove { kLineDown, kLineUp, kToMinimum, kToMaximum };
enum class DialogKey { kEnter, kEsc };

// The about box as the user found it.
struct AboutBoxSeen {
  bool opened = false;
  std::u16string title;
  std::vector<std::u16string> labels;          // lblCreditos(0) to (2)
  std::vector<std::pair<int, int>> pictures;   // the seal, then the lettering
};

// A drawing in 0xFFRRGGBB pixels, rows from the top.
struct PreviewPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  int Count(std::uint32_t colour) const;
};

class ConfigDialogDriver {
 public:
  virtual ~ConfigDialogDriver() = default;
  // Opens the dialog on SaverSettings as the program shows it, runs the
  // steps while it is up and active, and returns once it has closed (closed
  // with "Cancelar" if the steps left it open); false if the steps never ran.
  virtual bool WhileShown(const std::function<void()>& steps) = 0;

  virtual int Bar(const char* name) = 0;
  virtual void MoveBar(const char* name, BarMove move) = 0;
  // A click on the rows bar's up arrow, at its top.
  virtual void ClickRowsUpArrow() = 0;
  virtual std::u16string Text(const char* name) = 0;
  // A click on a spin button's upper or lower arrow.
  virtual void ClickSpin(const char* name, bool up) = 0;
  // A click into a number box, then the character typed where the focus is.
  virtual void ClickAndType(const char* name, char16_t character) = 0;
  virtual void ClickButton(const char* name) = 0;
  virtual bool HasFocus(const char* name) = 0;
  // The key pressed on the control that has the focus.
  virtual void Press(DialogKey key) = 0;
  // Esc pressed on the dialog; the about box it opens is read, then closed
  // with the key.
  virtual AboutBoxSeen OpenAboutBoxClosingWith(DialogKey key) = 0;
  virtual ConfigControls Controls() = 0;
  // The grid preview's drawing, and what its window shows after a repaint.
  virtual PreviewPixels Preview() = 0;
  virtual PreviewPixels PreviewShown() = 0;
};

ConfigDialogDriver& DialogDriver();
