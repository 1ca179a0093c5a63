/*
 * Runs a two-arrow button whose only state, the arrow held by the mouse, sits in the window's user
 * data, so no object has to be kept per window. SpinProc changes that state and invalidates the
 * window, Paint draws from it, and Notify tells the parent. Mouse and keys both end in Notify, but
 * a key press never shows an arrow as pushed.
 */
#include "dialogs/win32/spin_button.h"

namespace win32 {

namespace {

constexpr const wchar_t* kClassName = L"TezsaverSpinButton";

// Which arrow is held: kept in the window's user data.
enum Arrow : LONG_PTR { kNone = 0, kUp = 1, kDown = 2 };

RECT ArrowRect(HWND window, Arrow arrow) {
  RECT r{};
  GetClientRect(window, &r);
  // An odd height gives the spare row to the lower arrow: with 21 rows, up has 0 to 9 and down 10
  // to 20.
  const LONG half = r.bottom / 2;
  if (arrow == kUp) {
    r.bottom = half;
  } else {
    r.top = half;
  }
  return r;
}

// SendMessageW returns only after the parent has handled the event, so the parent's code runs
// inside the press.
void Notify(HWND window, WORD code) {
  SendMessageW(GetParent(window), WM_COMMAND,
               MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)), code),
               reinterpret_cast<LPARAM>(window));
}

void Paint(HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  const auto held = static_cast<Arrow>(GetWindowLongPtrW(window, GWLP_USERDATA));
  for (Arrow arrow : {kUp, kDown}) {
    RECT r = ArrowRect(window, arrow);
    UINT state = arrow == kUp ? DFCS_SCROLLUP : DFCS_SCROLLDOWN;
    if (held == arrow) state |= DFCS_PUSHED;
    DrawFrameControl(dc, &r, DFC_SCROLL, state);
  }
  if (GetFocus() == window) {
    RECT r{};
    GetClientRect(window, &r);
    InflateRect(&r, -2, -2);
    // DrawFocusRect inverts pixels, so it has to follow the freshly drawn arrows.
    DrawFocusRect(dc, &r);
  }
  EndPaint(window, &paint);
}

LRESULT CALLBACK SpinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_LBUTTONDOWN: {
      // No double-click style on the class: a quick second click is a
      // second press, raising its own event.
      RECT up = ArrowRect(window, kUp);
      const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      const Arrow arrow = PtInRect(&up, at) ? kUp : kDown;
      SetWindowLongPtrW(window, GWLP_USERDATA, arrow);
      // With the capture, the button's release arrives here even when the pointer has left the
      // window.
      SetCapture(window);
      InvalidateRect(window, nullptr, FALSE);
      Notify(window, arrow == kUp ? kSpinUp : kSpinDown);
      return 0;
    }
    case WM_LBUTTONUP:
    // Losing the capture to another window also lets the arrow up. ReleaseCapture below sends this
    // message again, which finds kNone already stored and changes nothing.
    case WM_CAPTURECHANGED:
      if (GetWindowLongPtrW(window, GWLP_USERDATA) != kNone) {
        SetWindowLongPtrW(window, GWLP_USERDATA, kNone);
        InvalidateRect(window, nullptr, FALSE);
      }
      if (message == WM_LBUTTONUP && GetCapture() == window) ReleaseCapture();
      return 0;
    case WM_GETDLGCODE:
      // Without this the dialog manager would take the arrow keys to move the focus, and
      // WM_KEYDOWN would not see them.
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      if (wParam == VK_UP || wParam == VK_DOWN) {
        Notify(window, wParam == VK_UP ? kSpinUp : kSpinDown);
        return 0;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

const wchar_t* SpinButtonClass() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = SpinProc;
    windowClass.hInstance = ProgramInstance();
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
  return kClassName;
}

}  // namespace win32
