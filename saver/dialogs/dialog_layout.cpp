/*
 * Holds the two dialogs as constant tables and hands them out by reference, with a lookup that
 * finds one control's row by name. Each table is a flat list in which a child names its frame as
 * text, and the frame's row comes before its children's. Row order is also tab order, so moving a
 * row changes how the keyboard walks the dialog. A child's place counts from its frame: hsbVel at
 * 270 inside Frame1 at 150 lies 420 twips from the dialog's left. Rows written without field names
 * depend on the order of ControlLayout's members, so a member added in the middle would shift
 * their values.
 */
#include "dialogs/dialog_layout.h"

#include <stdexcept>
#include <string>

#include "dialogs/dialog_rules.h"
#include "settings.h"

namespace {

using K = ControlKind;
using A = Alignment;

// frmSaverConfig. The bars' ranges are the settings': the interval up to the
// dialog's maximum, the grid's columns and rows those the settings reader
// keeps (vscNumHigh runs from 20 at its top to 2 at its bottom).
constexpr ControlLayout kSaverConfigControls[] = {
    {K::kCommandButton, "cmdAceptar", "", 5760, 108, 1200, 350, u"Aceptar"},
    {K::kCommandButton, "cmdCancelar", "", 5760, 540, 1200, 350, u"Cancelar"},
    {K::kCommandButton, "cmdAcercaDe", "", 5760, 1215, 1200, 350, u"Acerca de..."},
    {K::kFrame, "Frame1", "", 150, 60, 4425, 1515, u"Marquesina"},
    {.kind = K::kHorizontalScrollBar, .name = "hsbVel", .container = "Frame1", .left = 270,
     .top = 780, .width = 3525, .height = 330, .startValue = 0, .endValue = kIntervalMaximum,
     .value = 0, .smallStep = 1, .largeStep = 5},
    {K::kLabel, "Label2", "Frame1", 240, 360, 1185, 195, u"Velocidade", A::kLeft},
    {K::kFrame, "Frame2", "", 150, 1680, 6795, 2325, u"Puzle"},
    {.kind = K::kVerticalScrollBar, .name = "vscNumHigh", .container = "Frame2", .left = 6300,
     .top = 450, .width = 285, .height = 1455, .startValue = kGridMaximum,
     .endValue = kGridMinimum, .value = 5, .smallStep = 1, .largeStep = 1},
    {.kind = K::kTextBox, .name = "txtMov", .container = "Frame2", .left = 2070, .top = 1575,
     .width = 510, .height = 300, .caption = u"25", .maxLength = 2},
    {.kind = K::kTextBox, .name = "txtHor", .container = "Frame2", .left = 2070, .top = 495,
     .width = 510, .height = 300, .caption = u"4", .maxLength = 2},
    {.kind = K::kTextBox, .name = "txtVer", .container = "Frame2", .left = 2070, .top = 1035,
     .width = 510, .height = 300, .caption = u"1", .maxLength = 2},
    {.kind = K::kPictureBox, .name = "picLines", .container = "Frame2", .left = 4185, .top = 450,
     .width = 2130, .height = 1455, .fontPoints = 12},
    {.kind = K::kHorizontalScrollBar, .name = "hscNumWide", .container = "Frame2", .left = 4185,
     .top = 1890, .width = 2130, .height = 285, .startValue = kGridMinimum,
     .endValue = kGridMaximum, .value = 8, .smallStep = 1, .largeStep = 1},
    {K::kSpinButton, "spnMov", "Frame2", 2565, 1575, 240, 300},
    {K::kSpinButton, "spnVer", "Frame2", 2565, 1035, 240, 300},
    {K::kSpinButton, "spnHor", "Frame2", 2565, 495, 240, 300},
    {K::kLabel, "Label1(5)", "Frame2", 2880, 1620, 1050, 195, u"movementos", A::kLeft},
    {K::kLabel, "Label1(4)", "Frame2", 90, 1620, 1950, 195, u"Recontruir cada:", A::kRight},
    {K::kLabel, "Label1(1)", "Frame2", 90, 540, 1950, 195, u"Velocidade horizontal:", A::kRight},
    {K::kLabel, "Label1(2)", "Frame2", 90, 1080, 1950, 195, u"Velocidade vertical:", A::kRight},
    {K::kLabel, "Label1(3)", "Frame2", 4230, 180, 810, 195, u"Tama\u00f1o:", A::kLeft},
};

// The last member is a span over the array above, its length taken from the array's type, so a row
// added there needs no count changed here. The span copies nothing, which is why the array has to
// have static storage.
constexpr DialogLayout kSaverConfig{
    "frmSaverConfig", u"Protector de Pantalla - Configuraci\u00f3n", 7080, 4128,
    "cmdAceptar",     "cmdAcercaDe",                                 kSaverConfigControls};

// frmAcercaDe: its title is a credit text, set when it loads. The images'
// sizes are those of their pictures at 12 twips per pixel; each is shown at
// its picture's own size.
constexpr ControlLayout kAboutBoxControls[] = {
    {.kind = K::kImage, .name = "imgAnagrama", .container = "", .left = 156, .top = 132,
     .width = 1680, .height = 1536, .picture = toolkit::Picture::kSeal},
    {.kind = K::kImage, .name = "Image1", .container = "", .left = 5136, .top = 240,
     .width = 1380, .height = 1404, .picture = toolkit::Picture::kMarquee1},
    {K::kLabel, "lblCreditos(0)", "", 180, 2310, 6675, 285, u"", A::kCentre},
    {K::kLabel, "lblCreditos(1)", "", 180, 2625, 6675, 285, u"", A::kCentre},
    {K::kLabel, "lblCreditos(2)", "", 180, 2940, 6675, 285, u"", A::kCentre},
    {K::kCommandButton, "cmdAceptar", "", 2940, 3330, 1500, 375, u"Aceptar"},
};

// Enter and Esc name the same button, so both keys lead to the one click that unloads the box.
constexpr DialogLayout kAboutBox{"frmAcercaDe", u"",          6996, 3816,
                                 "cmdAceptar",  "cmdAceptar", kAboutBoxControls};

}  // namespace

// The table lives as long as the program, so a caller may keep this reference, and the names,
// captions and rows reached through it.
const DialogLayout& SaverConfigLayout() { return kSaverConfig; }
const DialogLayout& AboutBoxLayout() { return kAboutBox; }

// The result refers to the row inside the table itself, not to a copy. The layout matters as much
// as the name: both dialogs have a "cmdAceptar", with different places and sizes.
const ControlLayout& ControlNamed(const DialogLayout& layout, std::string_view name) {
  // Frames and their children are searched alike and the container is not compared, so a name must
  // be unique in the whole dialog, not just within its frame.
  for (const ControlLayout& control : layout.controls) {
    // The match is exact, index included: "Label1(5)" is found, "Label1" is not.
    if (control.name == name) return control;
  }
  // There is no row to refer to here, so the message names both sides, as in "frmAcercaDe has no
  // control hsbVel".
  throw std::logic_error(std::string(layout.name) + " has no control " + std::string(name));
}
