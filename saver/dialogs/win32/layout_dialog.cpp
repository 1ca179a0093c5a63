#include "dialogs/win32/layout_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "dialogs/dialog_rules.h"
#include "dialogs/win32/spin_button.h"
#include "toolkit/win32/win32_resources.h"

namespace win32 {

namespace {

// The controls' identifiers: their index in the table, from here on, clear
// of the system's own IDOK and IDCANCEL.
constexpr int kFirstId = 100;

std::u16string Caption(std::u16string_view caption) { return std::u16string(caption); }

DWORD AlignmentStyle(Alignment alignment) {
  switch (alignment) {
    case Alignment::kRight:
      return SS_RIGHT;
    case Alignment::kCentre:
      return SS_CENTER;
    case Alignment::kLeft:
      break;
  }
  return SS_LEFT;
}

bool Reversed(const ControlLayout& control) { return control.startValue > control.endValue; }

int Span(const ControlLayout& control) { return std::abs(control.endValue - control.startValue); }

// A bar's position (0 at its left or top end) for a value of the table.
int PositionOf(const ControlLayout& control, int value) {
  return Reversed(control) ? control.startValue - value : value - control.startValue;
}

}  // namespace

LayoutDialog::LayoutDialog(const DialogLayout& layout) : layout_(layout) {
  perPixelX_ = toolkit::TwipsPerPixel(ScreenDpiX());
  perPixelY_ = toolkit::TwipsPerPixel(ScreenDpiY());
}

LayoutDialog::~LayoutDialog() {
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, DWLP_USER, 0);
    if (endsProgram_) {
      // The window and what it draws with go with the process.
      pictures_.clear();
      return;
    }
    DestroyWindow(window_);
  }
  pictures_.clear();
  for (HBITMAP image : images_) DeleteObject(image);
  if (font_ != nullptr) DeleteObject(font_);
  if (pictureFont_ != nullptr) DeleteObject(pictureFont_);
  if (background_ != nullptr) DeleteObject(background_);
}

void LayoutDialog::ShowModal(HWND owner) {
  // A dialog of no controls, as the system makes them; ours are made once it
  // exists, in pixels rather than dialog units. No system menu: no close
  // button either. Visible as soon as it is built, not when the dialog
  // manager first finds nothing to do.
  struct alignas(4) Template {
    DLGTEMPLATE head;
    WORD menu, windowClass, title;
  } empty{};
  empty.head.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE;
  // The system's modal loop, but for its end: EndDialog hides the window
  // before it goes, which the dialog that ends the program must not do
  // (Wine without a window manager waits seconds for every hidden window).
  ended_ = false;
  HWND window = CreateDialogIndirectParamW(ProgramInstance(), &empty.head, owner,
                                           &LayoutDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  if (window == nullptr) return;
  const bool ownerDisabled = owner != nullptr && !EnableWindow(owner, FALSE);
  MSG message;
  // A window destroyed under it ends the dialog too.
  while (!ended_ && IsWindow(window)) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // The program's loop must see the end it asked for.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (got < 0) break;
    if (!IsDialogMessageW(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // The owner first, so that it takes the activation back.
  if (ownerDisabled) EnableWindow(owner, TRUE);
  if (!IsWindow(window)) {
    window_ = nullptr;
    return;
  }
  if (endsProgram_) {
    // It stays up, taking no input, until the process takes it away.
    EnableWindow(window, FALSE);
    return;
  }
  SetWindowLongPtrW(window, DWLP_USER, 0);
  DestroyWindow(window);
  window_ = nullptr;
}

void LayoutDialog::Unload() {
  if (window_ == nullptr) return;
  ended_ = true;
  // Wakes the modal loop, should nothing else be on its way.
  PostMessageW(window_, WM_NULL, 0, 0);
}

INT_PTR CALLBACK LayoutDialog::DialogProc(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    reinterpret_cast<LayoutDialog*>(lParam)->window_ = window;
  }
  auto* dialog = reinterpret_cast<LayoutDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  if (dialog == nullptr) return FALSE;
  return dialog->Handle(message, wParam, lParam);
}

INT_PTR LayoutDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The program's icon in the title bar and the task switcher; shared,
      // so the system keeps it.
      constexpr std::pair<int, int> kIcons[] = {{ICON_SMALL, SM_CXSMICON}, {ICON_BIG, SM_CXICON}};
      for (const auto& [which, size] : kIcons) {
        const int pixels = GetSystemMetrics(size);
        if (HANDLE icon = LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(TEZ_ICON_PROGRAM),
                                     IMAGE_ICON, pixels, pixels, LR_SHARED)) {
          SendMessageW(window_, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
        }
      }
      Build();
      toolkit::RunHandler([&] { Loaded(); });
      const int defaultButton = IndexOf(layout_.defaultButton);
      SendMessageW(window_, DM_SETDEFID, kFirstId + defaultButton, 0);
      SetFocus(controls_[defaultButton]);
      return FALSE;  // the focus is set
    }
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(background_);
    case WM_CTLCOLORSTATIC: {
      // Labels, frames and images on the dialog's grey.
      auto dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, ColorRef(toolkit::SystemColor(toolkit::kColorWindowText)));
      SetBkColor(dc, ColorRef(kDialogBackColor));
      return reinterpret_cast<INT_PTR>(background_);
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const WORD code = HIWORD(wParam);
      // Enter without a default button, and Esc, from the dialog manager.
      if (id == IDOK || id == IDCANCEL) {
        const std::string_view button = id == IDOK ? layout_.defaultButton : layout_.cancelButton;
        toolkit::RunHandler([&] { Clicked(button); });
        return TRUE;
      }
      const int index = id - kFirstId;
      if (index < 0 || index >= static_cast<int>(layout_.controls.size())) return FALSE;
      const ControlLayout& control = layout_.controls[index];
      if (control.kind == ControlKind::kCommandButton && code == BN_CLICKED) {
        toolkit::RunHandler([&] { Clicked(control.name); });
      } else if (control.kind == ControlKind::kTextBox && code == EN_SETFOCUS) {
        toolkit::RunHandler([&] { FocusReceived(control.name); });
      } else if (control.kind == ControlKind::kSpinButton && (code == kSpinUp || code == kSpinDown)) {
        toolkit::RunHandler([&] { Spun(control.name, code == kSpinUp); });
      }
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (lParam != 0) Scroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      toolkit::RunHandler([&] { CloseAsked(); });
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

void LayoutDialog::Build() {
  SetWindowTextW(window_, reinterpret_cast<const wchar_t*>(Caption(layout_.caption).c_str()));
  font_ = CreatePointFont(kDialogFontName, kDialogFontPoints, true);
  background_ = CreateSolidBrush(ColorRef(kDialogBackColor));
  // The table gives the inner area's size; the frame and the title bar come
  // on top, so that nothing at the bottom is cut off.
  RECT outer{0, 0, toolkit::TwipsToPixels(layout_.width, perPixelX_),
             toolkit::TwipsToPixels(layout_.height, perPixelY_)};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
  SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  controls_.assign(layout_.controls.size(), nullptr);
  for (std::size_t i = 0; i < layout_.controls.size(); ++i) BuildControl(i);
  // A frame lies under the controls drawn over it.
  for (std::size_t i = 0; i < layout_.controls.size(); ++i) {
    if (layout_.controls[i].kind == ControlKind::kFrame) {
      SetWindowPos(controls_[i], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
}

RECT LayoutDialog::Place(const ControlLayout& control) const {
  int left = toolkit::TwipsToPixels(control.left, perPixelX_);
  int top = toolkit::TwipsToPixels(control.top, perPixelY_);
  if (!control.container.empty()) {
    // Relative to the frame, in the frame's own pixels.
    const ControlLayout& frame = ControlNamed(layout_, control.container);
    left += toolkit::TwipsToPixels(frame.left, perPixelX_);
    top += toolkit::TwipsToPixels(frame.top, perPixelY_);
  }
  return RECT{left, top, left + toolkit::TwipsToPixels(control.width, perPixelX_),
              top + toolkit::TwipsToPixels(control.height, perPixelY_)};
}

void LayoutDialog::BuildControl(std::size_t index) {
  const ControlLayout& control = layout_.controls[index];
  const RECT place = Place(control);
  const int id = kFirstId + static_cast<int>(index);
  const std::u16string caption = Caption(control.caption);
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
  const wchar_t* windowClass = L"STATIC";
  switch (control.kind) {
    case ControlKind::kCommandButton:
      windowClass = L"BUTTON";
      style |= WS_TABSTOP | (control.name == layout_.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
      break;
    case ControlKind::kFrame:
      windowClass = L"BUTTON";
      style |= BS_GROUPBOX;
      break;
    case ControlKind::kLabel:
      style |= SS_NOPREFIX | AlignmentStyle(control.alignment);
      break;
    case ControlKind::kTextBox:
      windowClass = L"EDIT";
      style |= WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
      exStyle = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kHorizontalScrollBar:
    case ControlKind::kVerticalScrollBar:
      windowClass = L"SCROLLBAR";
      style |= WS_TABSTOP |
               (control.kind == ControlKind::kHorizontalScrollBar ? SBS_HORZ : SBS_VERT);
      break;
    case ControlKind::kSpinButton:
      windowClass = SpinButtonClass();
      style |= WS_TABSTOP;
      break;
    case ControlKind::kImage:
      // At the picture's own size: the twips give only its top-left corner.
      style |= SS_BITMAP;
      break;
    case ControlKind::kPictureBox: {
      if (pictureFont_ == nullptr) {
        // Plain pixels, so that what it prints is exactly of its colour.
        pictureFont_ = CreatePointFont(
            kDialogFontName, control.fontPoints > 0 ? control.fontPoints : kDialogFontPoints, true,
            NONANTIALIASED_QUALITY);
      }
      pictures_.push_back(std::make_unique<PicturePanel>(
          window_, id, place, toolkit::SystemColor(toolkit::kColorWindow), pictureFont_));
      controls_[index] = pictures_.back()->Window();
      return;
    }
  }
  HWND child = CreateWindowExW(exStyle, windowClass, reinterpret_cast<const wchar_t*>(caption.c_str()),
                               style, place.left, place.top, place.right - place.left,
                               place.bottom - place.top, window_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ProgramInstance(),
                               nullptr);
  controls_[index] = child;
  if (child == nullptr) return;
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  if (control.kind == ControlKind::kTextBox && control.maxLength > 0) {
    // A limit on typed input only: the program's own numbers are shown whole.
    SendMessageW(child, EM_LIMITTEXT, static_cast<WPARAM>(control.maxLength), 0);
  } else if (control.kind == ControlKind::kHorizontalScrollBar ||
             control.kind == ControlKind::kVerticalScrollBar) {
    SetScrollRange(child, SB_CTL, 0, Span(control), FALSE);
    SetScrollPos(child, SB_CTL, PositionOf(control, control.value), FALSE);
  } else if (control.kind == ControlKind::kImage) {
    const int resource = BitmapResourceOf(control.picture);
    auto* image = static_cast<HBITMAP>(
        LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(resource), IMAGE_BITMAP, 0, 0, 0));
    if (image != nullptr) {
      images_.push_back(image);
      SendMessageW(child, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
    }
  }
}

int LayoutDialog::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < layout_.controls.size(); ++i) {
    if (layout_.controls[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int LayoutDialog::IndexOf(HWND control) const {
  const auto found = std::find(controls_.begin(), controls_.end(), control);
  return found == controls_.end() ? -1 : static_cast<int>(found - controls_.begin());
}

HWND LayoutDialog::Control(std::string_view name) const {
  const int index = IndexOf(name);
  return index < 0 || index >= static_cast<int>(controls_.size()) ? nullptr : controls_[index];
}

PicturePanel* LayoutDialog::Picture(std::string_view name) const {
  HWND window = Control(name);
  for (const auto& picture : pictures_) {
    if (picture->Window() == window) return picture.get();
  }
  return nullptr;
}

int LayoutDialog::BarValue(std::string_view name) const {
  const ControlLayout& control = ControlNamed(layout_, name);
  const int position = GetScrollPos(Control(name), SB_CTL);
  return Reversed(control) ? control.startValue - position : control.startValue + position;
}

void LayoutDialog::SetBarValue(std::string_view name, int value) {
  SetScrollPos(Control(name), SB_CTL, PositionOf(ControlNamed(layout_, name), value), TRUE);
}

void LayoutDialog::Scroll(HWND bar, WORD request) {
  const int index = IndexOf(bar);
  if (index < 0) return;
  const ControlLayout& control = layout_.controls[index];
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS | SIF_RANGE | SIF_TRACKPOS;
  GetScrollInfo(bar, SB_CTL, &info);
  int position = info.nPos;
  switch (request) {
    case SB_LINEUP:
      position -= control.smallStep;
      break;
    case SB_LINEDOWN:
      position += control.smallStep;
      break;
    case SB_PAGEUP:
      position -= control.largeStep;
      break;
    case SB_PAGEDOWN:
      position += control.largeStep;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      position = info.nTrackPos;
      break;
    case SB_TOP:
      position = info.nMin;
      break;
    case SB_BOTTOM:
      position = info.nMax;
      break;
    default:
      return;
  }
  position = std::clamp(position, info.nMin, info.nMax);
  if (position == info.nPos) return;
  SetScrollPos(bar, SB_CTL, position, TRUE);
  toolkit::RunHandler([&] { BarChanged(control.name); });
}

std::u16string LayoutDialog::Text(std::string_view name) const {
  HWND control = Control(name);
  const int length = GetWindowTextLengthW(control);
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  const int copied = GetWindowTextW(control, reinterpret_cast<wchar_t*>(text.data()), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

void LayoutDialog::SetText(std::string_view name, std::u16string_view text) {
  const std::u16string copy(text);
  SetWindowTextW(Control(name), reinterpret_cast<const wchar_t*>(copy.c_str()));
}

void LayoutDialog::Focus(std::string_view name) {
  // Posted, as the dialog manager wants it from inside a focus notice; it
  // also passes the default button's frame along.
  PostMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(name)), TRUE);
}

double LayoutDialog::ScreenWidthTwips() const { return GetSystemMetrics(SM_CXSCREEN) * perPixelX_; }
double LayoutDialog::ScreenHeightTwips() const {
  return GetSystemMetrics(SM_CYSCREEN) * perPixelY_;
}

void LayoutDialog::CentreOnScreen() {
  RECT outer{};
  GetWindowRect(window_, &outer);
  const double width = (outer.right - outer.left) * perPixelX_;
  const double height = (outer.bottom - outer.top) * perPixelY_;
  const int left = toolkit::TwipsToPixels(CentredTwips(ScreenWidthTwips(), width), perPixelX_);
  const int top = toolkit::TwipsToPixels(CentredTwips(ScreenHeightTwips(), height), perPixelY_);
  SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace win32
