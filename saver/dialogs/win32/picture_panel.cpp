/*
 * Drawing goes into an off-screen surface first and reaches the screen later: the surface reports
 * a changed rectangle through the callback set in the constructor, that part of the window becomes
 * invalid, and WindowProc copies it across on WM_PAINT. The surface and the window's client area
 * share one pixel grid, so no coordinates are converted. Cls and Print share the current position;
 * Line leaves it alone.
 */
#include "dialogs/win32/picture_panel.h"

namespace win32 {

namespace {

constexpr const wchar_t* kClassName = L"TezsaverPicturePanel";

const wchar_t* PanelClass(WNDPROC procedure) {
  // Runs once per process, so the procedure of the first call is the one the class keeps, and a
  // failed registration is not tried again.
  static const bool registered = [procedure] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ProgramInstance();
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
  return kClassName;
}

}  // namespace

PicturePanel::PicturePanel(HWND parent, int id, const RECT& outer, toolkit::Color backColor,
                           HFONT font)
    : backColor_(backColor), font_(font) {
  window_ = CreateWindowExW(WS_EX_CLIENTEDGE, PanelClass(&PicturePanel::WindowProc), L"",
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, outer.left, outer.top,
                            outer.right - outer.left, outer.bottom - outer.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ProgramInstance(),
                            nullptr);
  // Messages sent while CreateWindowExW runs come before this pointer is set; WindowProc sees null
  // then and leaves them to the default handling.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  RECT inner{};
  GetClientRect(window_, &inner);
  surface_ = std::make_unique<DibSurface>([this](int x, int y, int width, int height) {
    const RECT changed{x, y, x + width, y + height};
    InvalidateRect(window_, &changed, FALSE);
  });
  surface_->Resize(inner.right, inner.bottom, backColor_);
}

PicturePanel::~PicturePanel() {
  // The window is not destroyed here and may outlive the panel, so the pointer is cleared to keep
  // later messages from reaching a dead object.
  if (window_ != nullptr) SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
}

void PicturePanel::Cls() {
  surface_->Fill(backColor_);
  currentX_ = 0;
  currentY_ = 0;
}

void PicturePanel::Line(int x1, int y1, int x2, int y2) {
  toolkit::DrawLine(*surface_, x1, y1, x2, y2, foreColor_);
}

SIZE PicturePanel::Extent(std::u16string_view text) const {
  SIZE size{};
  HDC dc = surface_->Dc();
  if (dc == nullptr) return size;
  const HGDIOBJ previous = SelectObject(dc, font_);
  GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.data()),
                        static_cast<int>(text.size()), &size);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // The font's full height replaces the measured one, so an empty string still counts as one line
  // high.
  size.cy = metrics.tmHeight;
  SelectObject(dc, previous);
  return size;
}

double PicturePanel::TextWidth(std::u16string_view text) const { return Extent(text).cx; }
double PicturePanel::TextHeight(std::u16string_view text) const { return Extent(text).cy; }

void PicturePanel::Print(std::u16string_view text) {
  HDC dc = surface_->Dc();
  const SIZE size = Extent(text);
  if (dc != nullptr && !text.empty()) {
    const HGDIOBJ previous = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorRef(foreColor_));
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    TextOutW(dc, currentX_, currentY_, reinterpret_cast<const wchar_t*>(text.data()),
             static_cast<int>(text.size()));
    SelectObject(dc, previous);
    // GDI may batch its calls; the text must be in the bitmap before its bits are touched
    // directly.
    GdiFlush();
    // Letters can overhang their measured width, hence two pixels more on each side: x 10 and
    // width 40 cover 8 up to 52.
    MakeOpaque(surface_->Bits(), surface_->Width(), surface_->Height(), currentX_ - 2, currentY_,
               size.cx + 4, size.cy);
    surface_->Changed(currentX_ - 2, currentY_, size.cx + 4, size.cy);
  }
  currentX_ = 0;
  currentY_ += size.cy;
}

LRESULT CALLBACK PicturePanel::WindowProc(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  auto* panel = reinterpret_cast<PicturePanel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (panel != nullptr && message == WM_PAINT) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    const RECT& r = paint.rcPaint;
    if (HDC pixels = panel->surface_->Dc(); pixels != nullptr) {
      BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, pixels, r.left, r.top,
             SRCCOPY);
    }
    EndPaint(window, &paint);
    return 0;
  }
  // Claims the erase as done, which avoids a flash of background before the copy.
  if (message == WM_ERASEBKGND && panel != nullptr) return 1;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace win32
