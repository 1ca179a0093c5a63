#include "dialogs/config_dialog.h"

#include "settings.h"

namespace {

// The controls whose events the dialog handles.
constexpr std::string_view kAceptar = "cmdAceptar";
constexpr std::string_view kCancelar = "cmdCancelar";
constexpr std::string_view kAcercaDe = "cmdAcercaDe";
constexpr std::string_view kInterval = "hsbVel";
constexpr std::string_view kColumns = "hscNumWide";
constexpr std::string_view kRows = "vscNumHigh";
constexpr std::string_view kStepX = "txtHor";
constexpr std::string_view kStepY = "txtVer";
constexpr std::string_view kMoves = "txtMov";

constexpr struct {
  std::string_view spin, box;
} kSpins[] = {{"spnHor", kStepX}, {"spnVer", kStepY}, {"spnMov", kMoves}};

bool IsNumberBox(std::string_view control) {
  return control == kStepX || control == kStepY || control == kMoves;
}

}  // namespace

std::string_view SpinBoxOf(std::string_view spin) {
  for (const auto& pair : kSpins) {
    if (pair.spin == spin) return pair.box;
  }
  return {};
}

void SaverConfigDialog::Load() {
  view_.CentreOnScreen();
  const ConfigControls controls = LoadConfigControls(SaverSettings);
  view_.SetBarValue(kInterval, controls.interval);
  view_.SetBoxText(kStepX, controls.stepX);
  view_.SetBoxText(kStepY, controls.stepY);
  view_.SetBoxText(kMoves, controls.moves);
  // A view whose bars raise their change as they are set draws the preview
  // in between, with the other bar's old value; the last step draws it anyway.
  view_.SetBarValue(kColumns, controls.columns);
  view_.SetBarValue(kRows, controls.rows);
  RedrawGridPreview();
}

void SaverConfigDialog::Click(std::string_view button) {
  if (button == kAceptar) {
    StoreConfigControls(Controls(), SaverSettings);
    view_.Unload(true);
  } else if (button == kCancelar) {
    view_.Unload(false);
  } else if (button == kAcercaDe) {
    view_.ShowAboutBox();
  }
}

void SaverConfigDialog::SpinPressed(std::string_view spin, bool up) {
  const std::string_view box = SpinBoxOf(spin);
  if (box.empty()) return;
  const std::u16string text = view_.BoxText(box);
  view_.SetBoxText(box, up ? SpinUp(text) : SpinDown(text));
}

void SaverConfigDialog::ValueChanged(std::string_view bar) {
  // hsbVel has no handler: only its value at "Aceptar" counts.
  if (bar == kColumns || bar == kRows) RedrawGridPreview();
}

void SaverConfigDialog::GotFocus(std::string_view control) {
  // The number boxes change only through their arrows.
  if (IsNumberBox(control)) view_.Focus(kAceptar);
}

void SaverConfigDialog::RedrawGridPreview() {
  DrawGridPreview(static_cast<std::int16_t>(view_.BarValue(kColumns)),
                  static_cast<std::int16_t>(view_.BarValue(kRows)));
}

void SaverConfigDialog::DrawGridPreview(std::int16_t columns, std::int16_t rows) {
  PreviewCanvas& pic = view_.Preview();
  pic.Cls();
  const int width = pic.InnerWidth();
  const int height = pic.InnerHeight();
  for (int x : GridLinePixels(columns, width)) pic.Line(x, 0, x, height - 1);
  for (int y : GridLinePixels(rows, height)) pic.Line(0, y, width - 1, y);

  const std::u16string label = GridPreviewLabel(columns, rows);
  pic.SetCurrentX(CentredStart(width, pic.TextWidth(label)));
  pic.SetCurrentY(CentredStart(height, pic.TextHeight(label)));
  // The colour asks about the bars' current grid, which during the load steps
  // may differ from the grid being drawn.
  pic.SetForeColor(GridPreviewColor(view_.BarValue(kColumns), view_.BarValue(kRows),
                                    view_.ScreenWidthTwips(), view_.ScreenHeightTwips()));
  pic.Print(label);
  pic.SetForeColor(toolkit::kBlack);
}

ConfigControls SaverConfigDialog::Controls() const {
  ConfigControls controls;
  controls.interval = view_.BarValue(kInterval);
  controls.stepX = view_.BoxText(kStepX);
  controls.stepY = view_.BoxText(kStepY);
  controls.moves = view_.BoxText(kMoves);
  controls.columns = view_.BarValue(kColumns);
  controls.rows = view_.BarValue(kRows);
  return controls;
}
