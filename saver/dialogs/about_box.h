// The about box, frmAcercaDe: its load steps and its one event, over a view
// that each toolkit builds from the layout table.
#pragma once

#include <string_view>

class AboutBoxView {
 public:
  virtual ~AboutBoxView() = default;
  // The first load step: the box centred on the screen.
  virtual void CentreOnScreen() = 0;
  virtual void SetTitle(std::u16string_view title) = 0;
  // The caption of a label of AboutBoxLayout(), by its name.
  virtual void SetCaption(std::string_view label, std::u16string_view caption) = 0;
  virtual void Unload() = 0;
};

class AboutBox {
 public:
  explicit AboutBox(AboutBoxView& view) : view_(view) {}

  // Centred, the product title in the title bar, credit texts 1 to 3 in the
  // three labels: deciphered afresh at each opening.
  void Load();
  // "Aceptar" (click, Enter or Esc) unloads the box.
  void Click(std::string_view button);

 private:
  AboutBoxView& view_;
};
