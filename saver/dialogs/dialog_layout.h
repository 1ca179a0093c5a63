// The two dialogs as tables: every control's kind, name, container, place and
// size in twips, caption and properties, in tab order. Each view (the Qt
// widgets, the Windows windows) builds its dialog from these tables alone,
// so the views cannot drift apart.
#pragma once

#include <span>
#include <string_view>

#include "toolkit/toolkit.h"

enum class ControlKind {
  kCommandButton,
  kFrame,
  kLabel,
  kTextBox,
  kHorizontalScrollBar,
  kVerticalScrollBar,
  kPictureBox,
  kSpinButton,
  kImage,
};

enum class Alignment { kLeft, kRight, kCentre };

// One control. Places are in twips from the top-left corner of the container
// (the dialog's inner area, or a frame). A scroll bar's range runs from the
// value at its left or top end to the one at its right or bottom end, so a
// bar whose top end is 20 and bottom end 2 adds with its up arrow.
struct ControlLayout {
  ControlKind kind;
  std::string_view name;       // "cmdAceptar", "Label1(5)"
  std::string_view container;  // "" for the dialog, else the frame's name
  double left, top, width, height;
  std::u16string_view caption = u"";  // a caption, or a box's initial text
  Alignment alignment = Alignment::kLeft;
  int startValue = 0, endValue = 0, value = 0, smallStep = 0, largeStep = 0;  // scroll bars
  int maxLength = 0;                       // text boxes: typed characters, 0 for any
  toolkit::Picture picture = toolkit::Picture::kNone;  // images, at their own size
  double fontPoints = 0;                   // a font of its own (picture boxes), else 0
};

struct DialogLayout {
  std::string_view name;       // "frmSaverConfig"
  std::u16string_view caption;  // the title; empty when the load steps set it
  double width, height;        // outer size, in twips
  std::string_view defaultButton;  // Enter presses it
  std::string_view cancelButton;   // Esc presses it
  std::span<const ControlLayout> controls;  // in tab order
};

// Both dialogs: light grey, text in the window-text colour, the font of
// every form ("MS Sans Serif" 7.8 points bold); buttons in the window colour.
inline constexpr toolkit::Color kDialogBackColor{192, 192, 192};
inline constexpr std::u16string_view kDialogFontName = toolkit::kFormFont.name;
inline constexpr double kDialogFontPoints = toolkit::kFormFont.points;

const DialogLayout& SaverConfigLayout();
const DialogLayout& AboutBoxLayout();

// The control of that name in the layout; a name the layout lacks is a fault
// of the program (std::logic_error).
const ControlLayout& ControlNamed(const DialogLayout& layout, std::string_view name);
