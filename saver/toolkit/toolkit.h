// The forms layer: the few platform services that the saver's window, its
// effects and its dialogs use, behind an interface that names no toolkit and
// no operating system. What every backend shares is portable code of this
// folder: the surfaces and their block copies, the program's life (yields,
// its end, its faults), the state and rules of the forms and picture boxes
// (form_state.h), the tick clock that runs the forms' timers and the event
// loop against the display (tick_clock.h), and the choice among backends
// (backend_choice.h). A backend does only what its window system must: x11/
// and wayland/ show "/S" on a display, win32/ serves Windows, qt/ the dialogs
// (and "/S" where no native backend serves), memory/ the tests, on a virtual
// clock. The program picks one when it starts (saver/backends.h). The
// services of the operating system itself (loading libraries, the program's
// file, the single-instance lock) are declared in system.h and live in
// per-system files (posix_*.cpp, win32_*.cpp).
//
// Units: forms are placed in twips (1,440 per inch at the screen's logical
// resolution); a form's drawing, its print position, its text measures and its
// block copies are in device pixels, origin at the top-left, y downwards.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/tick_clock.h"

namespace toolkit {

// Twips: 1,440 to the inch at the screen's logical resolution.
inline constexpr double kTwipsPerInch = 1440.0;
// The logical resolution of a screen without a scale factor, in dots per
// inch, at which the native backends and the tests' backend lay the forms
// out and measure their text.
inline constexpr double kStandardDotsPerInch = 96.0;
// The twips of a pixel at a logical resolution: 15 at the standard one.
constexpr double TwipsPerPixel(double dotsPerInch) { return kTwipsPerInch / dotsPerInch; }

struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(Color, Color) = default;
};
inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kWhite{255, 255, 255};

// Windows system colour numbers used by the forms.
inline constexpr int kColorWindow = 5;
inline constexpr int kColorWindowText = 8;
inline constexpr int kColorGrayText = 17;
// The colour of a system colour number: window white, window text black, grey
// text (128, 128, 128); any other number gives black.
Color SystemColor(int index);

enum class RasterOp { kSrcCopy, kBlackness };

// The pixels behind a drawing handle: 0xFFRRGGBB, rows top to bottom, no
// padding. Forms and picture boxes each own one. Drawing that changes pixels
// calls Changed() so a backend can bring the window up to date at the next
// yield.
class Surface {
 public:
  Surface() = default;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  virtual ~Surface() = default;

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint32_t* Row(int y) { return Pixels() + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* Row(int y) const { return Pixels() + static_cast<std::size_t>(y) * width_; }
  std::uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
  std::uint32_t* Bits() { return Pixels(); }

  // New size; every pixel becomes fill. Negative sizes count as 0. Pixels
  // lent by UsePixels are kept when the size stays; otherwise the surface
  // takes pixels of its own again.
  void Reset(int width, int height, Color fill);
  void Fill(Color fill);
  virtual void Changed(int x, int y, int width, int height);
  // A block copy (src, or null for kBlackness) that BitBlt has clipped to
  // both surfaces, done where the surfaces keep their pixels besides the
  // client (a display's server) without touching the client's; false when
  // this surface cannot, and BitBlt copies the client's pixels.
  virtual bool CopyElsewhere(int /*x*/, int /*y*/, int /*width*/, int /*height*/,
                             Surface* /*src*/, int /*srcX*/, int /*srcY*/, RasterOp /*op*/) {
    return false;
  }

 protected:
  // Draws from now on into width x height pixels that someone else owns (a
  // window's image, so that the screen needs no second copy), laid out as
  // above; they must stay valid until the next UsePixels, Reset to another
  // size, or the surface's end. What the surface held is copied over when
  // the sizes match. Null gives it pixels of its own again, keeping what it
  // shows.
  void UsePixels(std::uint32_t* pixels, int width, int height);
  bool UsesLentPixels() const { return pixels_ != nullptr && pixels_ != own_.data(); }
  // Gives back the surface's own pixels while its owner can make them again
  // exactly (a picture drawn from its source); the next access to them calls
  // Restore on pixels of the same size first.
  void Release();
  virtual void Restore() {}

 private:
  std::uint32_t* Pixels() const {
    if (released_) const_cast<Surface*>(this)->Reinstate();
    return pixels_;
  }
  void Reinstate();

  int width_ = 0;
  int height_ = 0;
  std::uint32_t* pixels_ = nullptr;
  std::vector<std::uint32_t> own_;
  bool released_ = false;
};

// Gives the surface a new size, keeping what it holds from the top-left
// corner; new area takes the fill colour.
void ResizeKeeping(Surface& surface, int width, int height, Color fill);

inline constexpr std::uint32_t PixelOf(Color c) {
  return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// A drawing handle, as the effects keep it between ticks.
using Hdc = Surface*;

// Copies width x height pixels from src at (srcX, srcY) to dest at (x, y)
// (kSrcCopy), or fills the destination rectangle with black (kBlackness, src
// not read and may be null). Both rectangles are clipped to their surfaces;
// when source and destination are the same surface and overlap, the result is
// that of reading the whole source first. Does nothing once the program has
// ended. Returns false for a null destination, and for a null source of a
// kSrcCopy; true otherwise, whatever the clipping left to do.
bool BitBlt(Hdc dest, int x, int y, int width, int height, Hdc src, int srcX, int srcY,
            RasterOp op);

// A solid line one pixel wide on the surface, both ends included, clipped.
// Does nothing once the program has ended.
void DrawLine(Surface& surface, int x1, int y1, int x2, int y2, Color color);

// A form: a window with a drawing surface of its inner size.
class Form {
 public:
  virtual ~Form() = default;

  // Place and size of the outer window, in twips.
  virtual void Move(double left, double top, double width, double height) = 0;
  // Shows the form modelessly; showing a shown form changes nothing visible.
  // The first show makes the form the active form, and its Activate handler
  // runs before Show returns.
  virtual void Show() = 0;
  // Puts the form above every window that is not topmost (SetWindowPos with
  // HWND_TOPMOST, SWP_NOMOVE | SWP_NOSIZE).
  virtual void SetTopmost() = 0;
  // Unloads the form: its unload handler runs and the window goes.
  virtual void Unload() = 0;

  // Size of the drawing area in pixels.
  virtual double ScaleWidth() const = 0;
  virtual double ScaleHeight() const = 0;

  // Erases everything drawn and fills the surface with the colour; the print
  // position goes back to (0, 0).
  virtual void SetBackColor(Color color) = 0;
  virtual void SetForeColor(Color color) = 0;
  virtual Color ForeColor() const = 0;
  virtual void SetFontName(std::u16string_view name) = 0;
  virtual void SetFontSize(double points) = 0;
  virtual void SetFontBold(bool bold) = 0;

  virtual void SetCurrentX(double x) = 0;
  virtual void SetCurrentY(double y) = 0;
  virtual double CurrentX() const = 0;
  virtual double CurrentY() const = 0;
  // Measures of a text in the current font, in pixels.
  virtual double TextHeight(std::u16string_view text) const = 0;
  virtual double TextWidth(std::u16string_view text) const = 0;
  // Prints the text with its top-left at the print position, in the current
  // font and fore colour, and ends the line: x back to 0, y down one line.
  virtual void Print(std::u16string_view text) = 0;
  // A solid line one pixel wide, both ends included.
  virtual void Line(double x1, double y1, double x2, double y2, Color color) = 0;

  virtual Hdc Handle() = 0;
};

// A hidden picture surface with persistent drawing, holding a built-in
// picture. Our picture boxes have no border, so the outer size is the size of
// the persistent image.
class PictureBox {
 public:
  virtual ~PictureBox() = default;
  virtual double Width() const = 0;
  virtual double Height() const = 0;
  // Takes the new size, in pixels; the position does not matter (hidden).
  virtual void Resize(double width, double height) = 0;
  // On: the box takes the size that fits its picture. Off: it keeps its size.
  virtual void SetAutoSize(bool on) = 0;
  // Redraws the persistent image at the current size: the background colour,
  // then the picture (a bitmap at its own size from the top-left, a vector
  // drawing scaled to the box).
  virtual void Refresh() = 0;
  virtual Hdc Handle() = 0;
};

// A periodic timer. While enabled it fires every interval; enabling it starts
// the count anew; while disabled it never fires. The tick clock's timers
// (tick_clock.h) count the interval from the end of one tick to the start of
// the next, in logical time.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void SetInterval(int milliseconds) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
};

// What a form tells its owner. Handlers run on the user-interface thread,
// between ticks or inside a yield; none runs once the program has ended.
// Load is the owner's to run, on its first use of the form; the backend
// raises the others. Unload runs when Form::Unload is called, the window is
// closed or destroyed, or the system asks the program to end. Mouse positions
// are form pixels; buttons 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl,
// 4 Alt. A key the backend saw pressed without knowing which is key 0.
class FormEvents {
 public:
  virtual ~FormEvents() = default;
  virtual void Load() {}
  virtual void Activate() {}
  virtual void KeyDown(int /*key*/, int /*shift*/) {}
  virtual void MouseDown(int /*button*/, int /*shift*/, double /*x*/, double /*y*/) {}
  virtual void MouseMove(int /*button*/, int /*shift*/, double /*x*/, double /*y*/) {}
  // The drawing area took a new size (a form that follows its screen or its
  // host window): everything drawn is gone, the surface holds the back colour
  // at the new ScaleWidth x ScaleHeight. May come inside a yield.
  virtual void Resize() {}
  virtual void Unload() {}
};

// A new form's font, until the program sets another.
struct FontSpec {
  std::u16string_view name;
  double points;
  bool bold;
};
inline constexpr FontSpec kFormFont{u"MS Sans Serif", 7.8, true};

// The product's title, as the window system names the program's windows
// (the saver's own, the covers of the other screens) for window managers
// and for the tools that list windows.
inline constexpr std::u16string_view kProductTitle = u"Protector de pantalla da TEZ";

struct FormStyle {
  bool borderless = true;     // no frame, no title bar, no task-bar entry
  Color backColor = kBlack;
  // Once shown, every key and pointer event of the display goes to the form
  // (the saver's window: it must see input wherever the pointer is). While
  // another program holds the input, the form keeps asking for it, and the
  // keys, clicks and movements the backend can still observe are the form's.
  bool takeAllInput = true;
  // The form covers the primary screen and follows it: when the screen
  // changes size, or another screen becomes the primary one, the form takes
  // its place and size at once (Move places the form until then, from the
  // primary screen's top-left), and Resize follows. Every other screen is
  // covered by a black window of the form's own, whose input is the form's
  // (on the native backends; Qt's form covers its own screen alone).
  bool coverScreens = false;
  // Non-zero: the form is given by the host that started the program (a
  // screen-saver daemon, its settings' preview), as the id by which the host's
  // system names the place it gave; what that is, the backend knows. The
  // form draws there instead of a place of its own: it covers it and follows
  // its size (Move is ignored), takes no input and shows nothing else. When
  // the host takes the place away, the form unloads.
  std::uint64_t host = 0;
};

// The built-in pictures. Each backend maps them to its own resources.
enum class Picture {
  kNone,      // an empty box
  kMarquee1,  // the small marquee picture, 115 x 117, also the about box's lettering
  kMarquee2,  // the banner, 553 x 130
  kSeal,      // the about box's seal, 140 x 128
  kPuzzle,    // the puzzle's square vector drawing, scaled to its box
};

// What a picture box holds, and the background the box is filled with.
struct PictureSource {
  Picture picture = Picture::kNone;
  Color backColor = kWhite;
};

// The backend's services. One backend is installed per process.
class Platform {
 public:
  Platform() : ticks_(*this) {}
  virtual ~Platform() = default;

  virtual std::unique_ptr<Form> CreateForm(FormEvents& events, const FormStyle& style) = 0;
  virtual std::unique_ptr<PictureBox> CreatePictureBox(const PictureSource& source) = 0;
  // A timer of the tick clock. (A backend that still runs timers of its own
  // overrides this with RunEventLoop and QuitEventLoop.)
  virtual std::unique_ptr<Timer> CreateTimer(std::function<void()> onTick) {
    return ticks_.CreateTimer(std::move(onTick));
  }

  // Processes every pending event of the thread (input, paint), without
  // waiting. Ticks run from the event loop only, never inside a yield.
  virtual void ProcessPendingEvents() = 0;
  // The same at a yield that ends a frame of an animation (YieldFrame). A
  // backend that shows its forms on a display also presents what was drawn,
  // and returns once the display has taken it, handling events meanwhile.
  virtual void ProcessFrameEvents() { ProcessPendingEvents(); }
  // Runs the event loop (the tick clock's) until QuitEventLoop or the end of
  // the program; returns its status.
  virtual int RunEventLoop() { return ticks_.Run(); }
  // Leaves the event loop as soon as control returns to it.
  virtual void QuitEventLoop(int status) { ticks_.Quit(status); }

  // What the tick clock asks of the backend:
  // - its time: the steady clock (the memory backend's is virtual);
  virtual TimePoint Now() const { return std::chrono::steady_clock::now(); }
  // - a wait: shows what was drawn (at most one picture a refresh), then
  //   waits until an event of the window system comes or the time passes
  //   (kNever: no time), handles what came and returns. It may return
  //   sooner, for a time of the backend's own;
  virtual void WaitForEvents(TimePoint until) = 0;
  // - the display's next refresh: the earliest time a picture drawn from
  //   now on can go to the display without sharing a refresh with the one
  //   before it (a picture that waits to go included). Now, or earlier, when
  //   it can go at once; kNever when an event that ends WaitForEvents tells
  //   it (a frame callback). A backend without a display: now;
  virtual TimePoint NextRefresh() { return Now(); }
  // - whether an output that shows the forms is lit. While none is, the
  //   clock pauses, and a frame's yield waits for one to light up: a change
  //   of it must end WaitForEvents.
  virtual bool OutputsLit() { return true; }
  TickClock& Ticks() { return ticks_; }
  // Hides or shows the pointer over the program's windows.
  virtual void SetPointerHidden(bool hidden) = 0;

  virtual double ScreenWidthTwips() const = 0;
  virtual double ScreenHeightTwips() const = 0;
  // At the standard resolution unless the backend's screen tells another.
  virtual double TwipsPerPixelX() const { return TwipsPerPixel(kStandardDotsPerInch); }
  virtual double TwipsPerPixelY() const { return TwipsPerPixel(kStandardDotsPerInch); }

  // A modal error box; returns when the user has closed it.
  virtual void ShowError(std::u16string_view title, std::u16string_view message) = 0;

  // Whether the host's place by this id exists, for a form to be given it
  // (FormStyle::host).
  virtual bool HostWindowExists(std::uint64_t /*window*/) { return false; }
  // Whether the id names the whole screen rather than a place of the host's
  // own: a saver asked to draw there shows its own forms instead, which take
  // the input that ends it.
  virtual bool IsRootWindow(std::uint64_t /*window*/) { return false; }

 private:
  TickClock ticks_;
};

// The desktop backend linked in (the Qt backend on POSIX, the Win32 one on
// Windows), made on the program's command line: for the programs that link
// one backend (the tests, the benchmarks, the Qt module); the saver itself
// chooses among its backends when it runs (saver/backends.h). It needs a
// display.
std::unique_ptr<Platform> CreateDesktopPlatform(int& argc, char** argv);

void SetPlatform(Platform* platform);
// Throws std::logic_error when no backend is installed.
Platform& CurrentPlatform();

// Thrown by YieldEvents() once the program has ended, so that the tick that was
// waiting in the yield unwinds at once; the outermost handler catches it.
struct ProgramEnded {
  int status = 0;
};

// Thrown by the next yield after InterruptTick, so that the tick waiting in it
// (a slide, a crossing) unwinds at once; its owner catches it and starts
// afresh.
struct TickInterrupted {};
// Asks the tick in progress to stop at its next yield: a handler that runs
// inside a yield calls it when what the tick draws on has changed (the form's
// size).
void InterruptTick();

// Processes all pending events, then throws ProgramEnded if one of them ended
// the program, or TickInterrupted if one interrupted the tick. (Not "Yield":
// winbase.h defines a function-like macro of that name, which would silently
// turn a call into nothing in any file that sees <windows.h> first.)
void YieldEvents();
// A yield that ends one frame of an animation, such as a step of a slide:
// the same as YieldEvents, and on a display the picture drawn so far is shown
// before the yield returns, so that the next frame is drawn only once the
// display has taken this one. Input is handled while it waits, and the end
// of the program throws at once. Backends without a display do not wait.
// On a display, from a frame's yield until the event loop next waits for
// events, what ordinary yields find drawn is shown with the next frame (or
// then), so that every picture shown is a whole frame.
void YieldFrame();
// Runs after every yield's events, before the yield returns or throws (tests
// count yields with it, or end the program at a chosen one); null removes it.
void SetYieldObserver(std::function<void()> observer);
// Ends the program: nothing more is drawn, the event loop quits, and the next
// yield throws. Returns to its caller, which should return too.
void EndProgram(int status = 0);
bool ProgramHasEnded();
int ProgramEndStatus();
// For tests that run several programs in one process: the program runs
// again, the pointer's display counter is back at 0 and no end signal is
// noted.
void ResetProgramEnded();
// The system asked the program to end by this signal (SIGTERM, SIGINT,
// SIGHUP), and the backend ends it as if its windows had closed. Once they
// are gone, start-up ends the process by that same signal, which tells the
// sender (a screen-saver daemon) an end it asked for from a saver that
// failed. EndSignal() is 0 while none came.
void NoteEndSignal(int signalNumber);
int EndSignal();

// Runs an event handler of the program; every backend calls its handlers
// through it. The end of the program unwinds out of the handler as
// ProgramEnded and stops here, at the outermost handler, never travelling
// through the toolkit's own frames. Any other exception is a fault of the
// program: it is reported as FailProgram does.
void RunHandler(const std::function<void()>& handler);

// The exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoLibrary = 2;    // a library or function that cannot be bound
inline constexpr int kExitNoDisplay = 2;    // no display to show a window on
inline constexpr int kExitFault = 3;        // an unexpected error inside the program
inline constexpr int kExitNoLock = 4;       // no single-instance lock can be had
inline constexpr int kExitNotSaved = 5;     // "/C": the settings could not be saved
// Says what went wrong on standard error ("tezsaver: " and the message) and,
// when a backend is installed and error boxes are on, in an error box, then
// ends the process at once with the status: nothing more is drawn or written.
[[noreturn]] void FailProgram(std::u16string_view message, int status);
// Error boxes are on unless turned off: a program drawing into a window that
// a screen-saver daemon owns has no one to show a box to.
void SetErrorBoxes(bool shown);

// The pointer's display counter: ShowCursor(false) lowers it, (true) raises
// it; the pointer is hidden while it is below zero. Returns the new count.
int ShowCursor(bool show);
int CursorCount();

// The program's single random sequence, uniform in [0, 1).
void Randomize();                      // seeds it from the clock
void Randomize(std::uint32_t seed);    // a fixed seed, for tests
double Rnd();
// Replaces the sequence (tests script the numbers the effects draw).
void SetRandomSource(std::function<double()> source);
// low + r * (high - low), r the next number of the sequence.
double RandomBetween(double low, double high);

// Text conversion between the program's Unicode text and the ANSI code page
// of the byte strings, Windows-1252 everywhere. Characters the code page
// lacks become '?'.
std::string ToAnsi(std::u16string_view text);
std::u16string FromAnsi(std::string_view bytes);
std::u16string FromUtf8(std::string_view text);
std::string ToUtf8(std::u16string_view text);
// The character of Windows-1252 for a byte, or 0 for the five bytes the code
// page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char16_t CodePageChar(unsigned char byte);
// A whole number in decimal digits, with a minus sign when negative and no
// blank: what the profile and the dialogs' number boxes hold.
std::u16string DecimalText(long long value);

// The libraries the program binds at run time.
enum class Library {
  kVekapi,  // the general-purpose library: the profile functions
  kVekdes,  // the cipher library: the credit texts
};
// The library's file name on this system, as the messages name it.
std::string LibraryFileName(Library library);

// Late binding: the function named in the library, looked up once. The
// library is loaded from the program's directory first, then through the
// system's search. A missing library or function ends the program through
// FailProgram with kExitNoLibrary, naming both and saying the loader's own
// reason.
void* BindFunction(Library library, const char* functionName);

// Nearest integer, an exact half to the even neighbour (84.5 -> 84).
std::int64_t RoundHalfEven(double value);
// Twips in whole pixels, rounded to the nearest (a half to the even one).
int TwipsToPixels(double twips, double twipsPerPixel);

}  // namespace toolkit
