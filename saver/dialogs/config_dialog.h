// The configuration dialog of the "/C" mode, frmSaverConfig: its event table
// and the steps of its handlers, over a view that each toolkit builds from the
// layout table (the Qt widgets, the Windows windows). A view names its
// controls as the table does, raises their events here, and does what the
// handlers ask of it; the steps themselves live only here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dialogs/dialog_rules.h"
#include "toolkit/toolkit.h"

// Shows frmSaverConfig modally over SaverSettings and returns when it has
// been unloaded, whichever button closed it.
void ShowSaverConfigModal();

// picLines as the grid preview draws on it: a picture box with persistent
// drawing, in pixels of its inner area.
class PreviewCanvas {
 public:
  virtual ~PreviewCanvas() = default;
  virtual int InnerWidth() const = 0;
  virtual int InnerHeight() const = 0;
  // Clears to the background colour; the print position goes back to (0, 0).
  virtual void Cls() = 0;
  // A solid line one pixel wide in the fore colour, both ends included.
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  virtual void SetForeColor(toolkit::Color color) = 0;
  // Measures in the box's font, in pixels.
  virtual double TextWidth(std::u16string_view text) const = 0;
  virtual double TextHeight(std::u16string_view text) const = 0;
  virtual void SetCurrentX(int x) = 0;
  virtual void SetCurrentY(int y) = 0;
  // Prints with the top-left at the print position, in the fore colour.
  virtual void Print(std::u16string_view text) = 0;
};

// What frmSaverConfig's handlers ask of the dialog's view. Controls are
// named as in SaverConfigLayout().
class SaverConfigView {
 public:
  virtual ~SaverConfigView() = default;
  // A scroll bar's value as the table counts it: a bar whose top end holds
  // the larger value reads larger towards the top.
  virtual int BarValue(std::string_view bar) const = 0;
  virtual void SetBarValue(std::string_view bar, int value) = 0;
  virtual std::u16string BoxText(std::string_view box) const = 0;
  virtual void SetBoxText(std::string_view box, std::u16string_view text) = 0;
  virtual void Focus(std::string_view control) = 0;
  virtual PreviewCanvas& Preview() = 0;
  // The primary screen, in twips.
  virtual double ScreenWidthTwips() const = 0;
  virtual double ScreenHeightTwips() const = 0;
  // The first load step: the dialog centred on the screen.
  virtual void CentreOnScreen() = 0;
  // Shows frmAcercaDe modally above the dialog; returns when it is gone.
  virtual void ShowAboutBox() = 0;
  // Unloads the dialog; stored tells "Aceptar", which stored the controls'
  // values, from the ways out that store nothing.
  virtual void Unload(bool stored) = 0;
};

class SaverConfigDialog {
 public:
  explicit SaverConfigDialog(SaverConfigView& view) : view_(view) {}

  // The load steps, over SaverSettings.
  void Load();
  // The events of the table, by the control that raises them.
  void Click(std::string_view button);             // the command buttons
  void SpinPressed(std::string_view spin, bool up);  // one event per press
  void ValueChanged(std::string_view bar);         // a scroll bar moved
  void GotFocus(std::string_view control);

  // Draws the grid of that size on picLines with its label centred, blue
  // when the screen is a whole multiple of the bars' current grid, else red.
  void DrawGridPreview(std::int16_t columns, std::int16_t rows);
  // What the six controls show now.
  ConfigControls Controls() const;

 private:
  void RedrawGridPreview();

  SaverConfigView& view_;
};

// The number box that a spin button steps ("spnHor" steps "txtHor"); empty
// for another name.
std::string_view SpinBoxOf(std::string_view spin);
