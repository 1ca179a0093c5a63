/*
 * Fills the about box's title and labels and closes it through its view, which must outlive the
 * AboutBox holding the reference.
 */
#include "dialogs/about_box.h"

#include "display/credits.h"

void AboutBox::Load() {
  view_.CentreOnScreen();
  view_.SetTitle(CreditText(0));
  constexpr std::string_view kLabels[] = {"lblCreditos(0)", "lblCreditos(1)", "lblCreditos(2)"};
  for (int i = 1; i <= 3; ++i) view_.SetCaption(kLabels[i - 1], CreditText(i));
}

void AboutBox::Click(std::string_view button) {
  if (button == "cmdAceptar") view_.Unload();
}
