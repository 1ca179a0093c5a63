// The Windows dialogs, driven by the messages that the mouse and the keyboard
// send, on a screen of 640 x 480 pixels at 96 dpi (9600 x 7200 twips), as the
// Wine tests give it. Each dialog runs modally, as the program shows it; the
// checks run inside its modal loop.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "dialogs/win32/frm_acerca_de.h"
#include "dialogs/win32/frm_saver_config.h"
#include "display/credits.h"
#include "settings.h"

namespace {

using win32::frmSaverConfig;

const std::uint32_t kBlack = toolkit::PixelOf(toolkit::kBlack);
const std::uint32_t kWhite = toolkit::PixelOf(toolkit::kWhite);
const std::uint32_t kBlue = toolkit::PixelOf(kPreviewBlue);
const std::uint32_t kRed = toolkit::PixelOf(kPreviewRed);

std::function<void()> pending;

void CALLBACK RunPending(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  std::function<void()> now = std::move(pending);
  if (now) now();
}

// Runs the next step inside whatever modal loop is running then.
void Soon(std::function<void()> step) {
  pending = std::move(step);
  SetTimer(nullptr, 0, 1, &RunPending);
}

// Handles what is waiting for the dialog, as its modal loop would.
void Pump(HWND dialog) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_TIMER && message.hwnd == nullptr) continue;  // a later step's
    if (!IsDialogMessageW(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

// Shows the dialog modally and runs check inside its loop; closes it
// afterwards if the check left it open. Returns whether the check ran.
template <typename Dialog>
bool WhileShown(Dialog& dialog, const std::function<void(Dialog&)>& check) {
  bool ran = false;
  Soon([&] {
    ran = true;
    check(dialog);
    if (IsWindow(dialog.Window())) static_cast<win32::LayoutDialog&>(dialog).Unload();
  });
  dialog.ShowModal(nullptr);
  return ran;
}

void Press(HWND target, WPARAM key) {
  PostMessageW(target, WM_KEYDOWN, key, 0);
  PostMessageW(target, WM_KEYUP, key, 0xC0000000);
}

void Click(HWND target, int x, int y) {
  PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

RECT ClientPlace(HWND control, HWND dialog) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The window carries the program's icon, large and small, for its title bar
// and the task switcher.
bool HasProgramIcons(HWND window) {
  return SendMessageW(window, WM_GETICON, ICON_SMALL, 0) != 0 &&
         SendMessageW(window, WM_GETICON, ICON_BIG, 0) != 0;
}

// A bar's value as the table counts it (the dialog's own view of it is the
// handlers').
int Bar(win32::LayoutDialog& dialog, const char* name) { return dialog.BarValue(name); }

int Count(const toolkit::Surface& pixels, std::uint32_t colour) {
  int count = 0;
  for (int y = 0; y < pixels.Height(); ++y)
    for (int x = 0; x < pixels.Width(); ++x) count += pixels.Pixel(x, y) == colour;
  return count;
}

class Win32ConfigDialog : public testing::Test {
 protected:
  void SetUp() override { SaverSettings = DefaultSaverSettings(); }
};

TEST_F(Win32ConfigDialog, LoadClipsTheIntervalWhichCancelKeeps) {
  SaverSettings.TimerInterval = 250;
  SaverSettings.StepX = 60;
  SaverSettings.Moves = 500;
  frmSaverConfig dialog;
  EXPECT_TRUE(WhileShown<frmSaverConfig>(dialog, [](frmSaverConfig& d) {
    EXPECT_EQ(Bar(d, "hsbVel"), 100);
    EXPECT_EQ(d.Text("txtHor"), u"60");
    EXPECT_EQ(d.Text("txtVer"), u"1");
    EXPECT_EQ(d.Text("txtMov"), u"500");
    EXPECT_EQ(Bar(d, "hscNumWide"), 8);
    EXPECT_EQ(Bar(d, "vscNumHigh"), 5);
    EXPECT_EQ(SaverSettings.TimerInterval, 100);
    SendMessageW(d.Control("cmdCancelar"), BM_CLICK, 0, 0);
  }));
  EXPECT_EQ(SaverSettings.TimerInterval, 100);
  EXPECT_EQ(SaverSettings.StepX, 60);
  EXPECT_EQ(SaverSettings.Moves, 500);
}

TEST_F(Win32ConfigDialog, LaidOutByTwipsInsideItsInnerArea) {
  frmSaverConfig dialog;
  WhileShown<frmSaverConfig>(dialog, [](frmSaverConfig& d) {
    HWND window = d.Window();
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(title)),
              u"Protector de Pantalla - Configuraci\u00f3n");
    EXPECT_TRUE(HasProgramIcons(window));
    RECT inner{};
    GetClientRect(window, &inner);
    EXPECT_EQ(inner.right, 472);  // 7080 x 4128 twips at 15 a pixel
    EXPECT_EQ(inner.bottom, 275);
    // Centred on the screen, frame and title bar included.
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_LE(std::abs(outer.left + outer.right - 640), 1);
    EXPECT_LE(std::abs(outer.top + outer.bottom - 480), 1);
    // No system menu: no close button; no resizing frame.
    const auto style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_FALSE(style & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(style & WS_CAPTION);
    auto pixels = [](double twips) { return static_cast<int>(std::lround(twips / 15.0)); };
    for (const ControlLayout& control : SaverConfigLayout().controls) {
      int left = pixels(control.left), top = pixels(control.top);
      if (!control.container.empty()) {
        const ControlLayout& frame = ControlNamed(SaverConfigLayout(), control.container);
        left += pixels(frame.left);
        top += pixels(frame.top);
      }
      const RECT place = ClientPlace(d.Control(control.name), window);
      EXPECT_EQ(place.left, left) << control.name;
      EXPECT_EQ(place.top, top) << control.name;
      EXPECT_EQ(place.right - place.left, pixels(control.width)) << control.name;
      EXPECT_EQ(place.bottom - place.top, pixels(control.height)) << control.name;
      EXPECT_LE(place.right, inner.right) << control.name;
      EXPECT_LE(place.bottom, inner.bottom) << control.name;
    }
    // The captions fit their boxes in "MS Sans Serif" as the system gives it.
    HDC dc = GetDC(window);
    for (const ControlLayout& control : SaverConfigLayout().controls) {
      if (control.kind != ControlKind::kLabel || control.caption.empty()) continue;
      HWND label = d.Control(control.name);
      const HGDIOBJ previous =
          SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
      SIZE size{};
      GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(control.caption.data()),
                            static_cast<int>(control.caption.size()), &size);
      SelectObject(dc, previous);
      RECT box{};
      GetClientRect(label, &box);
      EXPECT_LE(size.cx, box.right) << control.name;
    }
    ReleaseDC(window, dc);
    EXPECT_EQ(GetFocus(), d.Control("cmdAceptar"));
  });
}

TEST_F(Win32ConfigDialog, NumberBoxesGiveTheirFocusToAceptar) {
  frmSaverConfig dialog;
  WhileShown<frmSaverConfig>(dialog, [](frmSaverConfig& d) {
    for (const char* name : {"txtHor", "txtVer", "txtMov"}) {
      const std::u16string before = d.Text(name);
      Click(d.Control(name), 5, 5);
      Pump(d.Window());
      PostMessageW(GetFocus(), WM_CHAR, '7', 0);
      Pump(d.Window());
      EXPECT_EQ(GetFocus(), d.Control("cmdAceptar")) << name;
      EXPECT_EQ(d.Text(name), before) << name;
    }
  });
}

TEST_F(Win32ConfigDialog, SpinArrowsStepTheirBoxOncePerPress) {
  SaverSettings.StepY = 2;
  SaverSettings.Moves = 99;
  frmSaverConfig dialog;
  WhileShown<frmSaverConfig>(dialog, [](frmSaverConfig& d) {
    auto press = [&](const char* spin, bool up) {
      HWND button = d.Control(spin);
      RECT r{};
      GetClientRect(button, &r);
      Click(button, r.right / 2, up ? 2 : r.bottom - 3);
      Pump(d.Window());
    };
    press("spnVer", false);
    EXPECT_EQ(d.Text("txtVer"), u"1");
    press("spnVer", false);
    EXPECT_EQ(d.Text("txtVer"), u"1");
    press("spnVer", true);
    EXPECT_EQ(d.Text("txtVer"), u"2");
    press("spnMov", true);
    EXPECT_EQ(d.Text("txtMov"), u"100");
    press("spnHor", true);
    EXPECT_EQ(d.Text("txtHor"), u"5");
    // Two presses in quick succession are two steps, not a double click.
    press("spnHor", true);
    press("spnHor", true);
    EXPECT_EQ(d.Text("txtHor"), u"7");
    // The arrows leave the focus where it was, so Enter still means "Aceptar".
    EXPECT_EQ(GetFocus(), d.Control("cmdAceptar"));
  });
}

TEST_F(Win32ConfigDialog, RowsBarsUpArrowAddsARowUpToTwenty) {
  SaverSettings.Rows = 18;
  frmSaverConfig dialog;
  WhileShown<frmSaverConfig>(dialog, [](frmSaverConfig& d) {
    HWND bar = d.Control("vscNumHigh");
    RECT r{};
    GetClientRect(bar, &r);
    for (int expected : {19, 20, 20}) {
      Click(bar, r.right / 2, 3);  // the up arrow, at the top
      Pump(d.Window());
      EXPECT_EQ(Bar(d, "vscNumHigh"), expected);
    }
    SendMessageW(d.Window(), WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(Bar(d, "vscNumHigh"), 2);
  });
}

TEST_F(Win32ConfigDialog, PreviewLabelIsBlueOnlyWhenTheScreenHoldsTheGrid) {
  frmSaverConfig dialog;  // the screen is 9600 x 7200 twips
  WhileShown<frmSaverConfig>(dialog, [](frmSaverConfig& d) {
    const toolkit::Surface& image = d.Picture("picLines")->Pixels();
    auto scroll = [&](const char* name, UINT message, WORD request) {
      SendMessageW(d.Window(), message, request, reinterpret_cast<LPARAM>(d.Control(name)));
    };
    EXPECT_GT(Count(image, kBlue), 20) << "8 x 5";
    EXPECT_EQ(Count(image, kRed), 0) << "8 x 5";
    scroll("hscNumWide", WM_HSCROLL, SB_LINEUP);
    EXPECT_EQ(Bar(d, "hscNumWide"), 7);
    EXPECT_GT(Count(image, kRed), 20) << "7 x 5";
    EXPECT_EQ(Count(image, kBlue), 0) << "7 x 5";
    scroll("hscNumWide", WM_HSCROLL, SB_LINEDOWN);
    scroll("vscNumHigh", WM_VSCROLL, SB_LINEUP);
    scroll("vscNumHigh", WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(Bar(d, "vscNumHigh"), 7);
    EXPECT_GT(Count(image, kRed), 20) << "8 x 7";
    EXPECT_EQ(Count(image, kBlue), 0) << "8 x 7";
  });
}

TEST_F(Win32ConfigDialog, TwoByTwoPreviewHasOneCrossInTheMiddleThatSurvivesRepaint) {
  SaverSettings.Columns = 2;
  SaverSettings.Rows = 2;
  frmSaverConfig dialog;
  WhileShown<frmSaverConfig>(dialog, [](frmSaverConfig& d) {
    const toolkit::Surface& image = d.Picture("picLines")->Pixels();
    const int width = image.Width(), height = image.Height();
    ASSERT_EQ(width, 138);
    ASSERT_EQ(height, 93);
    const int middleX = 69, middleY = 46;  // 138 / 2 and 93 / 2, rounded to even
    for (int x = 0; x < width; ++x) {
      EXPECT_EQ(image.Pixel(x, 0), x == middleX ? kBlack : kWhite) << x;
      EXPECT_EQ(image.Pixel(x, height - 1), x == middleX ? kBlack : kWhite) << x;
    }
    for (int y = 0; y < height; ++y) {
      EXPECT_EQ(image.Pixel(0, y), y == middleY ? kBlack : kWhite) << y;
      EXPECT_EQ(image.Pixel(width - 1, y), y == middleY ? kBlack : kWhite) << y;
    }
    int blackElsewhere = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        blackElsewhere += x != middleX && y != middleY && image.Pixel(x, y) == kBlack;
    EXPECT_EQ(blackElsewhere, 0);
    // What the window shows after a repaint is the drawing.
    HWND panel = d.Control("picLines");
    RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(panel);
    for (auto [x, y] : {std::pair{middleX, 5}, {5, middleY}, {5, 5}, {width - 1, height - 1}}) {
      const COLORREF shown = GetPixel(dc, x, y);
      EXPECT_EQ(toolkit::PixelOf({GetRValue(shown), GetGValue(shown), GetBValue(shown)}),
                image.Pixel(x, y))
          << x << "," << y;
    }
    ReleaseDC(panel, dc);
  });
}

TEST_F(Win32ConfigDialog, EnterIsAceptarWhichStoresExactlyWhatIsShown) {
  SaverSettings.StepX = 60;
  SaverSettings.Moves = 99;
  frmSaverConfig dialog;
  WhileShown<frmSaverConfig>(dialog, [](frmSaverConfig& d) {
    auto scroll = [&](const char* name, UINT message, WORD request) {
      SendMessageW(d.Window(), message, request, reinterpret_cast<LPARAM>(d.Control(name)));
    };
    scroll("hsbVel", WM_HSCROLL, SB_TOP);
    scroll("hscNumWide", WM_HSCROLL, SB_BOTTOM);
    scroll("vscNumHigh", WM_VSCROLL, SB_BOTTOM);
    Click(d.Control("spnMov"), 5, 2);
    Click(d.Control("spnHor"), 5, 2);
    Pump(d.Window());
    ASSERT_EQ(d.Text("txtMov"), u"100");
    Press(GetFocus(), VK_RETURN);
    Pump(d.Window());
  });
  EXPECT_EQ(SaverSettings.TimerInterval, 0);
  EXPECT_EQ(SaverSettings.StepX, 61);
  EXPECT_EQ(SaverSettings.StepY, 1);
  EXPECT_EQ(SaverSettings.Columns, 20);
  EXPECT_EQ(SaverSettings.Rows, 2);
  EXPECT_EQ(SaverSettings.Moves, 100);
}

// Esc presses "Acerca de...", the cancel button: the about box opens with
// the credits, closes with Enter or Esc, and the dialog stays as it was.
TEST_F(Win32ConfigDialog, EscOpensTheAboutBoxAndLeavesTheDialogAsItWas) {
  SaverSettings.Moves = 7;
  frmSaverConfig dialog;
  WhileShown<frmSaverConfig>(dialog, [](frmSaverConfig& d) {
    const ConfigControls before = d.Handlers().Controls();
    for (WPARAM closeKey : {VK_RETURN, VK_ESCAPE}) {
      std::u16string title;
      std::u16string labels[3];
      SIZE images[2] = {};
      bool opened = false;
      bool icons = false;
      Soon([&] {
        HWND about = GetActiveWindow();
        if (about == nullptr || about == d.Window()) return;
        opened = true;
        wchar_t text[128] = {};
        GetWindowTextW(about, text, 128);
        title = reinterpret_cast<char16_t*>(text);
        icons = HasProgramIcons(about);
        // The labels and pictures are the box's children, in table order.
        int label = 0, image = 0;
        for (HWND child = GetWindow(about, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
          wchar_t kind[16] = {};
          GetClassNameW(child, kind, 16);
          if (std::wstring(kind) != L"Static") continue;
          RECT r{};
          GetClientRect(child, &r);
          if (GetWindowLongPtrW(child, GWL_STYLE) & SS_BITMAP) {
            if (image < 2) images[image++] = SIZE{r.right, r.bottom};
          } else if (label < 3) {
            GetWindowTextW(child, text, 128);
            labels[label++] = reinterpret_cast<char16_t*>(text);
          }
        }
        Press(GetFocus(), closeKey);
      });
      Press(GetFocus(), VK_ESCAPE);
      Pump(d.Window());
      EXPECT_TRUE(opened);
      EXPECT_EQ(title, u"Protector de pantalla da TEZ");
      EXPECT_TRUE(icons);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(labels[i], CreditText(i + 1)) << i;
      EXPECT_EQ(images[0].cx, 140);  // the seal, at its own size
      EXPECT_EQ(images[0].cy, 128);
      EXPECT_EQ(images[1].cx, 115);  // the lettering
      EXPECT_EQ(images[1].cy, 117);
      EXPECT_TRUE(IsWindowVisible(d.Window()));
      const ConfigControls after = d.Handlers().Controls();
      EXPECT_EQ(after.moves, before.moves);
      EXPECT_EQ(after.columns, before.columns);
      EXPECT_EQ(after.interval, before.interval);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  InitCreditTexts();
  return RUN_ALL_TESTS();
}
