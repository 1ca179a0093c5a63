// A dialog built from its layout table (dialog_layout.h): a window of the
// system's dialog class, so that Tab, Enter, Esc and the default button work
// as in every dialog, with one child window per control, placed by its twips
// (1,440 to the inch at the screen's logical resolution) from the top-left of
// the inner area, in the table's tab order. Esc presses the table's cancel
// button and Enter its default one. The controls of a frame lie over the
// frame, as its siblings.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/dialog_layout.h"
#include "dialogs/win32/picture_panel.h"
#include "toolkit/win32/win32_gdi.h"

namespace win32 {

class LayoutDialog {
 public:
  explicit LayoutDialog(const DialogLayout& layout);
  LayoutDialog(const LayoutDialog&) = delete;
  LayoutDialog& operator=(const LayoutDialog&) = delete;
  virtual ~LayoutDialog();

  // Shows the dialog modally over the owner (null for none) and returns when
  // it has been unloaded.
  void ShowModal(HWND owner);
  // Ends ShowModal.
  void Unload();
  // The program ends when this dialog does: its window then stays, taking
  // no input, for the system to take away with the process.
  void EndsProgram() { endsProgram_ = true; }

  HWND Window() const { return window_; }
  // The window made for the named control; null for a name the table lacks.
  HWND Control(std::string_view name) const;
  PicturePanel* Picture(std::string_view name) const;
  // A scroll bar's value as the table counts it (the top end of a bar may
  // hold the larger value).
  int BarValue(std::string_view name) const;
  void SetBarValue(std::string_view name, int value);
  std::u16string Text(std::string_view name) const;
  void SetText(std::string_view name, std::u16string_view text);
  // Moves the keyboard focus as the dialog manager does it.
  void Focus(std::string_view name);

  double ScreenWidthTwips() const;
  double ScreenHeightTwips() const;
  // The first load step of both dialogs: centred on the screen.
  void CentreOnScreen();

 protected:
  // The dialog is built, not yet shown: the load steps run here.
  virtual void Loaded() {}
  virtual void Clicked(std::string_view /*button*/) {}
  virtual void Spun(std::string_view /*spin*/, bool /*up*/) {}
  virtual void BarChanged(std::string_view /*bar*/) {}
  virtual void FocusReceived(std::string_view /*control*/) {}
  // The window is asked to close (Alt+F4, the session).
  virtual void CloseAsked() = 0;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Build();
  void BuildControl(std::size_t index);
  RECT Place(const ControlLayout& control) const;
  int IndexOf(std::string_view name) const;
  int IndexOf(HWND control) const;
  void Scroll(HWND bar, WORD request);

  const DialogLayout& layout_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HFONT pictureFont_ = nullptr;
  HBRUSH background_ = nullptr;
  std::vector<HWND> controls_;
  std::vector<HBITMAP> images_;
  std::vector<std::unique_ptr<PicturePanel>> pictures_;
  bool ended_ = false;
  bool endsProgram_ = false;
  double perPixelX_ = 15;
  double perPixelY_ = 15;
};

}  // namespace win32
