#include "dialogs/about_box.h"

#include <string>

#include "display/credits.h"

void AboutBox::Load() {
  view_.CentreOnScreen();
  view_.SetTitle(CreditText(0));
  for (int i = 1; i <= 3; ++i) {
    view_.SetCaption("lblCreditos(" + std::to_string(i - 1) + ")", CreditText(i));
  }
}

void AboutBox::Click(std::string_view button) {
  if (button == "cmdAceptar") view_.Unload();
}
