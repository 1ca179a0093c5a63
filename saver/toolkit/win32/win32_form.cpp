#include "toolkit/win32/win32_form.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/win32/win32_resources.h"

namespace win32 {

namespace {

// Every form alive, for the platform's flush.
std::vector<Win32Form*>& Forms() {
  static std::vector<Win32Form*> forms;
  return forms;
}

int ShiftState() {
  return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
         (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

int ButtonsOf(WPARAM keys) {
  return (keys & MK_LBUTTON ? 1 : 0) | (keys & MK_RBUTTON ? 2 : 0) | (keys & MK_MBUTTON ? 4 : 0);
}

// Client coordinates of a mouse message, signed: a captured pointer may lie
// left of or above the window.
double XOf(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
double YOf(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

int Pixels(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

bool Win32Form::RegisterWindowClass() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &Win32Form::WindowProc;
  windowClass.hInstance = ProgramInstance();
  windowClass.hIcon = LoadIconW(ProgramInstance(), MAKEINTRESOURCEW(TEZ_ICON_PROGRAM));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.lpszClassName = kClassName;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

Win32Form::Win32Form(toolkit::FormEvents& events, const toolkit::FormStyle& style)
    : FormState(style.backColor),
      events_(events),
      style_(style),
      surface_(std::make_unique<DibSurface>(
          [this](int x, int y, int width, int height) { SurfaceChanged(x, y, width, height); })) {
  // Borderless: a popup with no frame. No task-bar button, as it is owned
  // by a window that is never shown; not a tool window, which window
  // managers do not give the keyboard to, so that a key always reaches it.
  // Topmost comes with SetTopmost, as the form asks for it.
  if (style.borderless) {
    owner_ = CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             ProgramInstance(), nullptr);
  }
  const DWORD windowStyle = style.borderless ? WS_POPUP : WS_OVERLAPPED | WS_CAPTION;
  window_ = CreateWindowExW(0, kClassName, L"Tezsaver", windowStyle, 0, 0, 0, 0, owner_, nullptr,
                            ProgramInstance(), this);
  measure_ = CreateCompatibleDC(nullptr);
  Forms().push_back(this);
}

Win32Form::~Win32Form() {
  std::erase(Forms(), this);
  if (window_ != nullptr) SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  // Once the program has ended, its windows go with the process, at once.
  // DestroyWindow would hide a shown window first, and Wine without a window
  // manager waits seconds for the answer of a manager that is not there.
  if (!toolkit::ProgramHasEnded()) {
    if (window_ != nullptr) DestroyWindow(window_);
    if (owner_ != nullptr) DestroyWindow(owner_);
  }
  surface_.reset();
  if (measure_ != nullptr) DeleteDC(measure_);
  if (font_ != nullptr) DeleteObject(font_);
}

void Win32Form::FlushAll() {
  for (Win32Form* form : Forms()) form->FlushChanges();
}

bool Win32Form::AnyPending() {
  return std::any_of(Forms().begin(), Forms().end(), [](const Win32Form* form) {
    return form->pending_.right > form->pending_.left;
  });
}

void Win32Form::HideAll() {
  ReleaseCapture();
  for (Win32Form* form : Forms()) {
    if (form->window_ != nullptr) ShowWindow(form->window_, SW_HIDE);
  }
}

void Win32Form::Move(double left, double top, double width, double height) {
  toolkit::Platform& platform = toolkit::CurrentPlatform();
  const int x = toolkit::TwipsToPixels(left, platform.TwipsPerPixelX());
  const int y = toolkit::TwipsToPixels(top, platform.TwipsPerPixelY());
  const int w = std::max(0, toolkit::TwipsToPixels(width, platform.TwipsPerPixelX()));
  const int h = std::max(0, toolkit::TwipsToPixels(height, platform.TwipsPerPixelY()));
  if (window_ != nullptr) {
    SetWindowPos(window_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The drawing area is the inner area: the whole window when borderless.
  int innerWidth = w;
  int innerHeight = h;
  RECT client{};
  if (!style_.borderless && window_ != nullptr && GetClientRect(window_, &client)) {
    innerWidth = client.right;
    innerHeight = client.bottom;
  }
  surface_->Resize(innerWidth, innerHeight, BackColor());
}

void Win32Form::Show() {
  if (unloaded_ || window_ == nullptr) return;
  if (!IsWindowVisible(window_)) {
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    SetFocus(window_);
    if (style_.takeAllInput) SetCapture(window_);
    UpdateWindow(window_);
    // Where the pointer rests when the window comes up, as its first
    // movement; Windows itself reports one, not every implementation does.
    POINT at{};
    if (GetCursorPos(&at) && ScreenToClient(window_, &at)) {
      PostMessageW(window_, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    }
  }
  if (!activated_) {
    activated_ = true;
    events_.Activate();
  }
}

void Win32Form::SetTopmost() {
  if (window_ != nullptr) {
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

void Win32Form::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  if (window_ != nullptr && GetCapture() == window_) ReleaseCapture();
  events_.Unload();
}

double Win32Form::ScaleWidth() const { return surface_->Width(); }
double Win32Form::ScaleHeight() const { return surface_->Height(); }

void Win32Form::FontChanged() {
  if (font_ != nullptr) DeleteObject(font_);
  font_ = nullptr;
}

HFONT Win32Form::Font() const {
  // Smoothed in grey, never in the colours of sub-pixel rendering: the credit
  // line is printed in the grey-text colour and must read as grey.
  if (font_ == nullptr) {
    font_ = CreatePointFont(TextFont().name, TextFont().points, TextFont().bold,
                            ANTIALIASED_QUALITY);
  }
  return font_;
}

double Win32Form::TextHeight(std::u16string_view) const {
  // The height of a line in the font, whatever the text.
  const HGDIOBJ previous = SelectObject(measure_, Font());
  TEXTMETRICW metrics{};
  GetTextMetricsW(measure_, &metrics);
  SelectObject(measure_, previous);
  return metrics.tmHeight;
}

double Win32Form::TextWidth(std::u16string_view text) const {
  const HGDIOBJ previous = SelectObject(measure_, Font());
  SIZE size{};
  GetTextExtentPoint32W(measure_, reinterpret_cast<const wchar_t*>(text.data()),
                        static_cast<int>(text.size()), &size);
  SelectObject(measure_, previous);
  return size.cx;
}

void Win32Form::PaintText(double x, double y, std::u16string_view text) {
  HDC dc = surface_->Dc();
  if (dc == nullptr || text.empty()) return;
  const int left = Pixels(x);
  const int top = Pixels(y);
  const HGDIOBJ previous = SelectObject(dc, Font());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorRef(ForeColor()));
  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  TextOutW(dc, left, top, wide, length);
  SIZE size{};
  GetTextExtentPoint32W(dc, wide, length, &size);
  SelectObject(dc, previous);
  // What GDI drew must be in the pixels before anything reads them.
  GdiFlush();
  // Smoothing and overhangs reach a pixel or two past the advance.
  const int width = size.cx + 4;
  const int rows = static_cast<int>(TextHeight(text)) + 1;
  MakeOpaque(surface_->Bits(), surface_->Width(), surface_->Height(), left - 2, top, width, rows);
  surface_->Changed(left - 2, top, width, rows);
}

toolkit::Hdc Win32Form::Handle() { return surface_.get(); }

void Win32Form::SurfaceChanged(int x, int y, int width, int height) {
  // Only noted: the pixels reach the window with the next picture.
  if (width <= 0 || height <= 0) return;
  const RECT changed{x, y, x + width, y + height};
  if (pending_.right <= pending_.left) {
    pending_ = changed;
  } else {
    UnionRect(&pending_, &pending_, &changed);
  }
}

void Win32Form::FlushChanges() {
  if (pending_.right <= pending_.left) return;
  const RECT changed = pending_;
  pending_ = RECT{};
  if (surface_->Dc() == nullptr || window_ == nullptr || !IsWindowVisible(window_)) return;
  HDC dc = GetDC(window_);
  if (dc == nullptr) return;
  BitBlt(dc, changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top,
         surface_->Dc(), changed.left, changed.top, SRCCOPY);
  ReleaseDC(window_, dc);
}

void Win32Form::Paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  const RECT& r = paint.rcPaint;
  if (surface_->Dc() != nullptr) {
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, surface_->Dc(), r.left, r.top,
           SRCCOPY);
  } else {
    HBRUSH brush = CreateSolidBrush(ColorRef(BackColor()));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  EndPaint(window_, &paint);
}

LRESULT CALLBACK Win32Form::WindowProc(HWND window, UINT message, WPARAM wParam,
                                       LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  // Messages of the window's creation come before CreateWindowExW returns.
  if (form->window_ == nullptr) form->window_ = window;
  return form->HandleMessage(message, wParam, lParam);
}

LRESULT Win32Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painting covers everything
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      toolkit::RunHandler([&] { events_.KeyDown(static_cast<int>(wParam), ShiftState()); });
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const int button = message == WM_LBUTTONDOWN ? 1 : message == WM_RBUTTONDOWN ? 2 : 4;
      toolkit::RunHandler(
          [&] { events_.MouseDown(button, ShiftState(), XOf(lParam), YOf(lParam)); });
      return 0;
    }
    case WM_MOUSEMOVE:
      toolkit::RunHandler([&] {
        events_.MouseMove(ButtonsOf(wParam), ShiftState(), XOf(lParam), YOf(lParam));
      });
      return 0;
    case WM_CLOSE:
      // Closing the window unloads the form.
      toolkit::RunHandler([&] { Unload(); });
      return 0;
    case WM_SYSCOMMAND:
      // The system asks to start the screen saver: it is running already.
      if ((wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace win32
