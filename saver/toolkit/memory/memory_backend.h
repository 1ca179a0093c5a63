// A forms backend that keeps everything in memory, for tests of code written
// against the forms layer: forms and picture boxes over plain surfaces, text
// of a fixed 9-pixel line height, timers fired by hand, and a hook on every
// yield so a test can count yields or end the program at the n-th one.
// Pictures are test patterns, not the built-in files, so that every pixel of
// a picture tells where it came from.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace toolkit::memory {

// Every printed text is this tall; each character is this wide.
inline constexpr int kTextHeight = 9;
inline constexpr int kCharWidth = 5;

// A picture of the backend: a bitmap drawn at its own size, or a drawing
// scaled to its box. paint gets the colour of pixel (x, y) in a picture of
// width x height.
struct MemoryPicture {
  int width = 0;
  int height = 0;
  bool vector = false;
  std::function<Color(int x, int y, int width, int height)> paint;
};

// A pattern with a different colour at every pixel up to 1000 x 1000, never
// black or white, so copies and moves of any part of it can be told apart.
Color PatternColor(int x, int y);
MemoryPicture PatternPicture(int width, int height, bool vector);

// What a form printed, as it was asked.
struct PrintedText {
  double x = 0, y = 0;
  std::u16string text;
  std::u16string fontName;
  double fontSize = 0;
  bool bold = false;
  Color color;
};

class MemoryPlatform;

class MemoryForm : public Form {
 public:
  MemoryForm(MemoryPlatform& platform, FormEvents& events, const FormStyle& style);

  void Move(double left, double top, double width, double height) override;
  void Show() override;
  void SetTopmost() override;
  void Unload() override;
  double ScaleWidth() const override;
  double ScaleHeight() const override;
  void SetBackColor(Color color) override;
  void SetForeColor(Color color) override;
  Color ForeColor() const override;
  void SetFontName(std::u16string_view name) override;
  void SetFontSize(double points) override;
  void SetFontBold(bool bold) override;
  void SetCurrentX(double x) override;
  void SetCurrentY(double y) override;
  double CurrentX() const override;
  double CurrentY() const override;
  double TextHeight(std::u16string_view text) const override;
  double TextWidth(std::u16string_view text) const override;
  void Print(std::u16string_view text) override;
  void Line(double x1, double y1, double x2, double y2, Color color) override;
  Hdc Handle() override;

  Surface& surface() { return surface_; }
  const std::vector<PrintedText>& printed() const { return printed_; }
  bool shown() const { return shown_; }
  bool topmost() const { return topmost_; }
  bool unloaded() const { return unloaded_; }
  std::u16string_view fontName() const { return fontName_; }
  double fontSize() const { return fontSize_; }
  bool fontBold() const { return bold_; }

 private:
  MemoryPlatform& platform_;
  FormEvents& events_;
  Surface surface_;
  Color backColor_;
  Color foreColor_ = kBlack;
  std::u16string fontName_ = u"MS Sans Serif";
  double fontSize_ = 7.8;
  bool bold_ = true;
  double currentX_ = 0;
  double currentY_ = 0;
  bool shown_ = false;
  bool topmost_ = false;
  bool unloaded_ = false;
  std::vector<PrintedText> printed_;
};

class MemoryPictureBox : public PictureBox {
 public:
  MemoryPictureBox(MemoryPicture picture, Color backColor);

  double Width() const override;
  double Height() const override;
  void Resize(double width, double height) override;
  void SetAutoSize(bool on) override;
  void Refresh() override;
  Hdc Handle() override;

  Surface& surface() { return surface_; }
  int refreshCount() const { return refreshes_; }

 private:
  MemoryPicture picture_;
  Color backColor_;
  Surface surface_;
  int refreshes_ = 0;
};

class MemoryTimer : public Timer {
 public:
  explicit MemoryTimer(std::function<void()> onTick) : onTick_(std::move(onTick)) {}
  void SetInterval(int milliseconds) override { interval_ = milliseconds; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool Enabled() const override { return enabled_; }
  int interval() const { return interval_; }
  // Fires the timer when it is enabled; returns whether it fired.
  bool Fire();

 private:
  std::function<void()> onTick_;
  int interval_ = 0;
  bool enabled_ = false;
};

class MemoryPlatform : public Platform {
 public:
  // A screen of the given size in pixels, at 15 twips per pixel (96 dpi).
  MemoryPlatform(int screenWidth = 640, int screenHeight = 480);

  std::unique_ptr<Form> CreateForm(FormEvents& events, const FormStyle& style) override;
  std::unique_ptr<PictureBox> CreatePictureBox(const PictureSource& source) override;
  std::unique_ptr<Timer> CreateTimer(std::function<void()> onTick) override;
  void ProcessPendingEvents() override;
  void QuitEventLoop(int status) override;
  void SetPointerHidden(bool hidden) override { pointerHidden_ = hidden; }
  double ScreenWidthTwips() const override { return screenWidth_ * 15.0; }
  double ScreenHeightTwips() const override { return screenHeight_ * 15.0; }
  double TwipsPerPixelX() const override { return 15.0; }
  double TwipsPerPixelY() const override { return 15.0; }
  void ShowError(std::u16string_view title, std::u16string_view message) override;

  // The picture a picture box of this resource name gets. Unknown names give
  // an empty box. The built-in names start with pattern pictures of the
  // built-in sizes: marquee1.bmp 115 x 117, marquee2.bmp 553 x 130, seal.bmp
  // 140 x 128, puzzle.svg a drawing of 474 x 474.
  void SetPicture(const std::string& resource, MemoryPicture picture);

  // Runs at every yield with the yield's number, from 1.
  void SetYieldHook(std::function<void(long)> hook) { yieldHook_ = std::move(hook); }
  // Ends the program inside the n-th yield from now (the yield then throws
  // toolkit::ProgramEnded); 0 cancels.
  void EndProgramAtYield(long n);
  long yieldCount() const { return yields_; }
  void ResetYieldCount() { yields_ = 0; }

  bool pointerHidden() const { return pointerHidden_; }
  bool quitRequested() const { return quit_; }
  int quitStatus() const { return quitStatus_; }
  const std::vector<std::u16string>& errors() const { return errors_; }

 private:
  int screenWidth_;
  int screenHeight_;
  std::map<std::string, MemoryPicture> pictures_;
  std::function<void(long)> yieldHook_;
  long yields_ = 0;
  long endAtYield_ = 0;
  bool pointerHidden_ = false;
  bool quit_ = false;
  int quitStatus_ = 0;
  std::vector<std::u16string> errors_;
};

}  // namespace toolkit::memory
