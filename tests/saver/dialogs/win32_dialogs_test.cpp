// The Windows dialogs, driven by the messages that the mouse and the keyboard
// send, on a screen of 640 x 480 pixels at 96 dpi (9600 x 7200 twips), as the
// Wine tests give it. Each dialog runs modally, as the program shows it; the
// checks run inside its modal loop.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "config_dialog_scenario.h"
#include "dialogs/win32/frm_acerca_de.h"
#include "dialogs/win32/frm_saver_config.h"
#include "display/credits.h"
#include "settings.h"

namespace {

using win32::frmSaverConfig;

const std::uint32_t kBlack = toolkit::PixelOf(toolkit::kBlack);
const std::uint32_t kWhite = toolkit::PixelOf(toolkit::kWhite);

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

class Win32ConfigDialog : public testing::Test {
 protected:
  void SetUp() override { SaverSettings = DefaultSaverSettings(); }
};

// Both dialogs carry the program's icon.
TEST_F(Win32ConfigDialog, BothDialogsCarryTheProgramsIcon) {
  frmSaverConfig dialog;
  bool opened = false;
  bool aboutIcons = false;
  WhileShown<frmSaverConfig>(dialog, [&](frmSaverConfig& d) {
    EXPECT_TRUE(HasProgramIcons(d.Window()));
    Soon([&] {
      HWND about = GetActiveWindow();
      if (about == nullptr || about == d.Window()) return;
      opened = true;
      aboutIcons = HasProgramIcons(about);
      Press(GetFocus(), VK_RETURN);
    });
    Press(GetFocus(), VK_ESCAPE);
    Pump(d.Window());
  });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(aboutIcons);
}

TEST_F(Win32ConfigDialog, LaidOutByTwipsInsideItsInnerArea) {
  frmSaverConfig dialog;
  WhileShown<frmSaverConfig>(dialog, [](frmSaverConfig& d) {
    HWND window = d.Window();
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(title)),
              u"Protector de Pantalla - Configuraci\u00f3n");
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

// The scenario of config_dialog_scenario.cpp on the Win32 view: the
// messages the mouse and the keyboard send, inside the dialog's modal loop.
class Win32DialogDriver : public ConfigDialogDriver {
 public:
  bool WhileShown(const std::function<void()>& steps) override {
    frmSaverConfig dialog;
    dialog_ = &dialog;
    const bool ran = ::WhileShown<frmSaverConfig>(dialog, [&](frmSaverConfig&) { steps(); });
    dialog_ = nullptr;
    return ran;
  }
  int Bar(const char* name) override { return ::Bar(*dialog_, name); }
  void MoveBar(const char* name, BarMove move) override {
    const WORD requests[] = {SB_LINEDOWN, SB_LINEUP, SB_TOP, SB_BOTTOM};
    const UINT message = std::string_view(name).starts_with("vsc") ? WM_VSCROLL : WM_HSCROLL;
    SendMessageW(dialog_->Window(), message, requests[static_cast<int>(move)],
                 reinterpret_cast<LPARAM>(dialog_->Control(name)));
  }
  void ClickRowsUpArrow() override {
    HWND bar = dialog_->Control("vscNumHigh");
    RECT r{};
    GetClientRect(bar, &r);
    Click(bar, r.right / 2, 3);  // the up arrow, at the top
    Pump(dialog_->Window());
  }
  std::u16string Text(const char* name) override { return dialog_->Text(name); }
  void ClickSpin(const char* name, bool up) override {
    HWND button = dialog_->Control(name);
    RECT r{};
    GetClientRect(button, &r);
    Click(button, r.right / 2, up ? 2 : r.bottom - 3);
    Pump(dialog_->Window());
  }
  void ClickAndType(const char* name, char16_t character) override {
    Click(dialog_->Control(name), 5, 5);
    Pump(dialog_->Window());
    PostMessageW(GetFocus(), WM_CHAR, character, 0);
    Pump(dialog_->Window());
  }
  void ClickButton(const char* name) override {
    SendMessageW(dialog_->Control(name), BM_CLICK, 0, 0);
  }
  bool HasFocus(const char* name) override { return GetFocus() == dialog_->Control(name); }
  void Press(DialogKey key) override {
    ::Press(GetFocus(), KeyOf(key));
    Pump(dialog_->Window());
  }
  AboutBoxSeen OpenAboutBoxClosingWith(DialogKey key) override {
    AboutBoxSeen seen;
    HWND dialog = dialog_->Window();
    Soon([&] {
      HWND about = GetActiveWindow();
      if (about == nullptr || about == dialog) return;
      seen.opened = true;
      wchar_t text[128] = {};
      GetWindowTextW(about, text, 128);
      seen.title = reinterpret_cast<char16_t*>(text);
      // The labels and pictures are the box's children, in table order.
      for (HWND child = GetWindow(about, GW_CHILD); child != nullptr;
           child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[16] = {};
        GetClassNameW(child, kind, 16);
        if (std::wstring(kind) != L"Static") continue;
        RECT r{};
        GetClientRect(child, &r);
        if (GetWindowLongPtrW(child, GWL_STYLE) & SS_BITMAP) {
          seen.pictures.emplace_back(r.right, r.bottom);
        } else {
          GetWindowTextW(child, text, 128);
          seen.labels.push_back(reinterpret_cast<char16_t*>(text));
        }
      }
      ::Press(GetFocus(), KeyOf(key));
    });
    ::Press(GetFocus(), VK_ESCAPE);
    Pump(dialog);
    return seen;
  }
  ConfigControls Controls() override { return dialog_->Handlers().Controls(); }
  PreviewPixels Preview() override {
    const toolkit::Surface& image = dialog_->Picture("picLines")->Pixels();
    PreviewPixels pixels{image.Width(), image.Height(), {}};
    for (int y = 0; y < image.Height(); ++y) {
      pixels.pixels.insert(pixels.pixels.end(), image.Row(y), image.Row(y) + image.Width());
    }
    return pixels;
  }
  PreviewPixels PreviewShown() override {
    HWND panel = dialog_->Control("picLines");
    RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const toolkit::Surface& image = dialog_->Picture("picLines")->Pixels();
    PreviewPixels pixels{image.Width(), image.Height(), {}};
    HDC dc = GetDC(panel);
    for (int y = 0; y < image.Height(); ++y) {
      for (int x = 0; x < image.Width(); ++x) {
        const COLORREF shown = GetPixel(dc, x, y);
        pixels.pixels.push_back(
            toolkit::PixelOf({GetRValue(shown), GetGValue(shown), GetBValue(shown)}));
      }
    }
    ReleaseDC(panel, dc);
    return pixels;
  }

 private:
  static WPARAM KeyOf(DialogKey key) { return key == DialogKey::kEnter ? VK_RETURN : VK_ESCAPE; }

  frmSaverConfig* dialog_ = nullptr;
};

}  // namespace

ConfigDialogDriver& DialogDriver() {
  static Win32DialogDriver driver;
  return driver;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  InitCreditTexts();
  return RUN_ALL_TESTS();
}
