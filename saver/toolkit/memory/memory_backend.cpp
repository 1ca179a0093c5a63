/*
 * Runs forms, picture boxes and a display in memory on a virtual clock. Drawing on a form's
 * surface sets changed_, and a yield or wait presents the drawing once the outputs are lit and
 * nextSlot_ has come. Presenting moves nextSlot_ to the refresh that shows the picture, which
 * holds back the next one. Events put at times are delivered as the clock reaches them. Forms
 * register with the platform by raw pointer, so it must outlive them.
 */
#include "toolkit/memory/memory_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace toolkit::memory {

namespace {

// Pixel (300, 250) gets red 49, green 9 and blue 17 + 1 + 5 = 23. Up to 1000 x 1000 the column of
// blocks is at most 3, less than the row's step of 5, so no two blocks share a blue.
Color PatternColor(int x, int y) {
  // Red and green step with x and y, blue tells the 251 x 241 block apart;
  // blue never 0 or 255, so no pixel is black or white.
  return Color{static_cast<std::uint8_t>(x % 251), static_cast<std::uint8_t>(y % 241),
               static_cast<std::uint8_t>(17 + (x / 251) + 5 * (y / 241))};
}

}  // namespace

MemoryPicture PatternPicture(int width, int height, bool vector) {
  return MemoryPicture{width, height, vector, [](int x, int y, int, int) { return PatternColor(x, y); }};
}

// Form --------------------------------------------------------------------

void MemoryForm::FormSurface::Changed(int, int, int, int) { platform_.changed_ = true; }

MemoryForm::MemoryForm(MemoryPlatform& platform, FormEvents& events, const FormStyle& style)
    : FormState(style.backColor),
      platform_(platform),
      events_(events),
      style_(style),
      surface_(platform) {
  platform_.forms_.push_back(this);
  // A hosted form is sized here because Move leaves it alone; a host id that is not known gives 0
  // x 0.
  if (style_.host != 0) {
    const auto [w, h] = platform_.HostWindowSize(style_.host);
    surface_.Reset(w, h, BackColor());
  }
}

MemoryForm::~MemoryForm() { std::erase(platform_.forms_, this); }

void MemoryForm::TakeSize(int width, int height) {
  if (unloaded_ || (width == surface_.Width() && height == surface_.Height())) return;
  // The surface has its new size before the handler runs, so the handler can draw on it at once.
  surface_.Reset(width, height, BackColor());
  RunHandler([this] { events_.Resize(); });
}

void MemoryForm::Move(double, double, double width, double height) {
  // A hosted form has the size of its host window.
  if (style_.host != 0) return;
  // Borderless: the inner size is the outer size.
  const int w = TwipsToPixels(width, platform_.TwipsPerPixelX());
  const int h = TwipsToPixels(height, platform_.TwipsPerPixelY());
  // An unchanged size keeps the drawing. Unlike TakeSize, this sends no Resize event.
  if (w != surface_.Width() || h != surface_.Height()) surface_.Reset(w, h, BackColor());
}

void MemoryForm::Show() {
  if (shown_) return;
  shown_ = true;
  if (!ProgramHasEnded()) events_.Activate();
}

void MemoryForm::SetTopmost() { topmost_ = true; }

void MemoryForm::Unload() {
  if (unloaded_) return;
  // Set before the handler runs, so an Unload called from inside it returns at once.
  unloaded_ = true;
  events_.Unload();
}

double MemoryForm::ScaleWidth() const { return surface_.Width(); }
double MemoryForm::ScaleHeight() const { return surface_.Height(); }

double MemoryForm::TextHeight(std::u16string_view) const { return kTextHeight; }
double MemoryForm::TextWidth(std::u16string_view text) const {
  return static_cast<double>(text.size()) * kCharWidth;
}

void MemoryForm::PaintText(double x, double y, std::u16string_view text) {
  // Each character but a space is a block inside its 5 x 9 cell, so the
  // printed line shows where it lies.
  const int left = static_cast<int>(RoundHalfEven(x));
  const int top = static_cast<int>(RoundHalfEven(y));
  const std::uint32_t pixel = PixelOf(ForeColor());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u' ') continue;
    // With left at 10, the second character starts at 10 + 5 + 1 = 16 and fills columns 16 to 18,
    // leaving a blank column on either side of its cell.
    const int x0 = left + static_cast<int>(i) * kCharWidth + 1;
    for (int row = top + 1; row < top + kTextHeight - 1; ++row) {
      if (row < 0 || row >= surface_.Height()) continue;
      for (int column = x0; column < x0 + kCharWidth - 2; ++column) {
        if (column >= 0 && column < surface_.Width()) surface_.Row(row)[column] = pixel;
      }
    }
  }
  surface_.Changed(0, 0, surface_.Width(), surface_.Height());
}

Hdc MemoryForm::Handle() { return &surface_; }

// Picture box ---------------------------------------------------------------

MemoryPictureBox::MemoryPictureBox(MemoryPicture picture, Color backColor)
    : PictureBoxState(backColor), picture_(std::move(picture)) {
  // Begin calls Canvas and Render, which are pure virtual in the base, so it has to run in this
  // constructor, once picture_ and surface_ exist.
  Begin(picture_.width, picture_.height, picture_.vector);
}

void MemoryPictureBox::Render() {
  surface_.Fill(BackColor());
  if (!picture_.paint) return;
  // A bitmap is cut to the box and leaves the background beyond its own size; a drawing covers the
  // whole surface and scales itself by the size passed to paint.
  const int w = picture_.vector ? surface_.Width() : std::min(picture_.width, surface_.Width());
  const int h = picture_.vector ? surface_.Height() : std::min(picture_.height, surface_.Height());
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = surface_.Row(y);
    for (int x = 0; x < w; ++x) {
      row[x] = PixelOf(picture_.paint(x, y, surface_.Width(), surface_.Height()));
    }
  }
}


// Platform ------------------------------------------------------------------

MemoryPlatform::MemoryPlatform(int screenWidth, int screenHeight)
    : screenWidth_(screenWidth), screenHeight_(screenHeight) {
  pictures_[Picture::kMarquee1] = PatternPicture(115, 117, false);
  pictures_[Picture::kMarquee2] = PatternPicture(553, 130, false);
  pictures_[Picture::kSeal] = PatternPicture(140, 128, false);
  pictures_[Picture::kPuzzle] = PatternPicture(474, 474, true);
}

std::unique_ptr<Form> MemoryPlatform::CreateForm(FormEvents& events, const FormStyle& style) {
  auto form = std::make_unique<MemoryForm>(*this, events, style);
  lastForm_ = form.get();
  return form;
}

std::unique_ptr<PictureBox> MemoryPlatform::CreatePictureBox(const PictureSource& source) {
  const auto found = pictures_.find(source.picture);
  return std::make_unique<MemoryPictureBox>(
      found == pictures_.end() ? MemoryPicture{} : found->second, source.backColor);
}

void MemoryPlatform::ProcessPendingEvents() {
  ++yields_;
  const std::optional<TimePoint> batch = Ticks().BatchStarted();
  // Inside a batch of ticks the drawing is held until a full period has passed since the batch
  // began: with a period of 10 ms, a yield 4 ms in presents nothing, one 10 ms in may.
  if (!batch || period_ == Duration::zero() || now_ - *batch >= period_) PresentIfDue();
  DeliverDue();
  if (pending_.empty()) return;
  // Taken off the queue before it runs, so a handler that yields gets the next batch and not this
  // one again.
  auto input = std::move(pending_.front());
  pending_.pop_front();
  // Input reaches the program's handlers as a window system's events do.
  RunHandler(input);
}

void MemoryPlatform::ProcessFrameEvents() {
  ++frameYields_;
  if (changed_) {
    // The display takes this picture at the refresh after the last one's,
    // and the frame's yield returns then; what happens meanwhile is
    // delivered at its time.
    AdvanceTo(nextSlot_);
    // Events delivered during the advance may have darkened the outputs or ended the program, so
    // both are checked after it. Present then moves nextSlot_ on, and the second advance goes to
    // that refresh.
    if (lit_ && !ProgramHasEnded()) {
      Present();
      AdvanceTo(nextSlot_);
    }
  }
  ProcessPendingEvents();
}

void MemoryPlatform::AdvanceTo(TimePoint t) {
  while (!timed_.empty() && timed_.begin()->first <= t && !ProgramHasEnded()) {
    // Each event sees the clock at its own time; max keeps the clock from going back for an event
    // that is already late.
    now_ = std::max(now_, timed_.begin()->first);
    DeliverDue();
  }
  now_ = std::max(now_, t);
}

void MemoryPlatform::QuitEventLoop(int status) {
  quitStatus_ = status;
  Platform::QuitEventLoop(status);
}

TimePoint MemoryPlatform::RefreshAfter(TimePoint t) const {
  // Without a display there are no refreshes to count, and the division below would be by zero.
  if (period_ == Duration::zero()) return t;
  const Duration since = t - TimePoint{};
  // The result lies strictly after t: with a period of 10, both 20 and 25 give 30.
  return TimePoint{} + period_ * (since / period_ + 1);
}

void MemoryPlatform::Present() {
  // Cleared before onShown_ is called, so anything drawn in that callback counts towards the next
  // picture.
  changed_ = false;
  const TimePoint shownAt = RefreshAfter(now_);
  nextSlot_ = shownAt;
  if (onShown_) onShown_(shownAt);
}

void MemoryPlatform::PresentIfDue() {
  if (changed_ && lit_ && now_ >= nextSlot_ && !ProgramHasEnded()) Present();
}

TimePoint MemoryPlatform::NextRefresh() {
  // With a period of 10, now at 12 and the next slot at 20, the answer is 20 if nothing is drawn;
  // a waiting drawing takes that slot, so the answer becomes 30.
  const TimePoint free = std::max(now_, nextSlot_);
  // A drawing not yet shown goes then, and the next after it a refresh on.
  return changed_ ? RefreshAfter(free) : free;
}

void MemoryPlatform::At(TimePoint when, std::function<void()> event) {
  // Events put at the same time are delivered in the order they were added, as a multimap keeps
  // equal keys in insertion order.
  timed_.emplace(when, std::move(event));
}

void MemoryPlatform::DeliverDue() {
  while (!timed_.empty() && timed_.begin()->first <= now_ && !ProgramHasEnded()) {
    // Moved out and erased before it runs, because the handler may add events or yield and so come
    // back into this loop.
    auto event = std::move(timed_.begin()->second);
    timed_.erase(timed_.begin());
    RunHandler(event);
  }
}

void MemoryPlatform::WaitForEvents(TimePoint until) {
  ++waits_;
  PresentIfDue();
  TimePoint next = until;
  if (!timed_.empty()) next = std::min(next, timed_.begin()->first);
  // A drawing that waits for the display goes at its refresh.
  if (changed_ && lit_) next = std::min(next, std::max(now_, nextSlot_));
  // The comparison is strict, so an event due exactly at the end of RunFor is still delivered.
  // Later ones stay queued.
  if (stopAt_ && next > *stopAt_) {
    now_ = std::max(now_, *stopAt_);
    Ticks().Quit(0);
    return;
  }
  if (next == kNever) {
    throw std::logic_error("the memory backend waits for an event that nothing will bring");
  }
  now_ = std::max(now_, next);
  PresentIfDue();
  DeliverDue();
}

void MemoryPlatform::RunFor(Duration time) {
  // WaitForEvents ends the loop when its next stop lies beyond this time; the reset below leaves
  // later waits unbounded.
  stopAt_ = now_ + time;
  RunEventLoop();
  stopAt_.reset();
}

long MemoryPlatform::RunTicks(long n) {
  const long target = Ticks().TicksRun() + n;
  while (Ticks().TicksRun() < target && !ProgramHasEnded()) {
    // The limit is what remains to the target, so one wakeup with many due ticks does not run past
    // n.
    Ticks().RunDue(static_cast<std::size_t>(target - Ticks().TicksRun()));
    if (Ticks().TicksRun() >= target || ProgramHasEnded()) break;
    const TimePoint until = Ticks().NextWakeup();
    // With no timer on and no event queued, no further tick can come, so the count ends short.
    if (until == kNever && timed_.empty()) break;
    WaitForEvents(until);
  }
  // Subtracts the shortfall: asked for 5 with 3 run, it returns 5 - 2 = 3.
  return n - (target - Ticks().TicksRun());
}

void MemoryPlatform::ShowError(std::u16string_view, std::u16string_view) {}

void MemoryPlatform::SetPicture(Picture which, MemoryPicture picture) {
  pictures_[which] = std::move(picture);
}

// Runs f on every form alive that matches, as long as it stays alive: a
// handler may end the program and its forms.
void MemoryPlatform::EachForm(const std::function<bool(const FormStyle&)>& matches,
                              const std::function<void(MemoryForm&)>& f) {
  // Walks a copy, because a handler may destroy forms and each destructor erases from forms_. The
  // lookup skips a form that has gone since the copy was made.
  for (MemoryForm* form : std::vector<MemoryForm*>(forms_)) {
    if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) continue;
    if (matches(form->style_)) f(*form);
  }
}

void MemoryPlatform::ResizeScreen(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
  EachForm([](const FormStyle& style) { return style.coverScreens; },
           [&](MemoryForm& form) { form.TakeSize(width, height); });
}

void MemoryPlatform::AddHostWindow(std::uint64_t id, int width, int height) {
  hosts_[id] = {width, height};
}

void MemoryPlatform::ResizeHostWindow(std::uint64_t id, int width, int height) {
  // Stored before the forms are told, so a form made in a Resize handler already gets the new
  // size.
  hosts_[id] = {width, height};
  EachForm([id](const FormStyle& style) { return style.host == id; },
           [&](MemoryForm& form) { form.TakeSize(width, height); });
}

void MemoryPlatform::DestroyHostWindow(std::uint64_t id) {
  // Removed first, so HostWindowExists is already false when the Unload handlers run.
  hosts_.erase(id);
  EachForm([id](const FormStyle& style) { return style.host == id; },
           [](MemoryForm& form) { RunHandler([&form] { form.Unload(); }); });
}

std::pair<int, int> MemoryPlatform::HostWindowSize(std::uint64_t id) const {
  const auto found = hosts_.find(id);
  return found == hosts_.end() ? std::pair<int, int>{0, 0} : found->second;
}

}  // namespace toolkit::memory
