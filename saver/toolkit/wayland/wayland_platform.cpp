#include "toolkit/wayland/wayland_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "toolkit/wayland/wayland_form.h"
#include "toolkit/end_signals.h"
#include "toolkit/wayland/wayland_picture_box.h"

namespace {

// The descriptor of the end signals (toolkit/end_signals.h), or -1.
int endSignals = -1;

}  // namespace

WaylandPlatform::WaylandPlatform(std::unique_ptr<WaylandDisplay> display)
    : display_(std::move(display)) {
  display_->SetOutputsChanged([this] {
    // Walks a copy, since a form registered or unregistered during the calls would change forms_
    // under the loop.
    for (WaylandForm* form : std::vector<WaylandForm*>(forms_)) form->OutputsChanged();
  });
  endSignals = toolkit::system::CatchEndSignals();
}

WaylandPlatform::~WaylandPlatform() {
  toolkit::system::ReleaseEndSignals();
  endSignals = -1;
}

std::unique_ptr<toolkit::Form> WaylandPlatform::CreateForm(toolkit::FormEvents& events,
                                                           const toolkit::FormStyle& style) {
  return std::make_unique<WaylandForm>(*this, events, style);
}

std::unique_ptr<toolkit::PictureBox> WaylandPlatform::CreatePictureBox(
    const toolkit::PictureSource& source) {
  return std::make_unique<WaylandPictureBox>(source);
}

void WaylandPlatform::PresentAll() {
  for (WaylandForm* form : forms_) form->Present();
}

void WaylandPlatform::TakeSignals() {
  toolkit::system::TakeEndSignals([this] {
    // Tells the caller whether a shown form was there to unload; forms not shown or already
    // unloaded do not count.
    bool any = false;
    for (WaylandForm* form : std::vector<WaylandForm*>(forms_)) {
      if (!form->Shown()) continue;
      any = true;
      toolkit::RunHandler([form] { form->Unload(); });
    }
    return any;
  });
}

void WaylandPlatform::Round(std::optional<WaylandDisplay::Clock::time_point> until) {
  if (toolkit::ProgramHasEnded()) return;
  // While a picture is out, the compositor gives its buffer back at once
  // and takes the frame at its next refresh: the program sleeps until then
  // without listening, and reads both (and any input) in one wakeup, not
  // two. Input waits for a refresh at most.
  const toolkit::TimePoint now = Now();
  for (WaylandForm* form : forms_) {
    if (!form->Shown()) continue;
    const std::optional<toolkit::TimePoint> expected = form->FrameExpected();
    if (expected && *expected > now && (!until || *expected < *until) &&
        *expected - now <= form->RefreshPeriod() + std::chrono::milliseconds(2)) {
      display_->SleepUntil(*expected, endSignals);
    }
    break;
  }
  const bool dispatched = display_->Dispatch(until, endSignals);
  for (WaylandForm* form : std::vector<WaylandForm*>(forms_)) form->DropUnloaded();
  if (!dispatched) {
    // A request the compositor refused is a fault of ours, told as one.
    if (const std::string error = display_->ProtocolError(); !error.empty()) {
      toolkit::FailProgram(toolkit::FromUtf8("el compositor Wayland cortó la conexión por una "
                                             "petición que no admite (" + error +
                                             "): es un fallo del programa, avise de él"),
                           toolkit::kExitFault);
    }
    // The compositor went away: the saver ends as with a lost display.
    toolkit::EndProgram(toolkit::kExitOk);
    return;
  }
  TakeSignals();
}

bool WaylandPlatform::HoldsPictures() {
  if (inFrames_ && !awaitingFrame_) return true;
  const std::optional<toolkit::TimePoint> batch = Ticks().BatchStarted();
  if (!batch) return false;
  for (WaylandForm* form : forms_) {
    if (form->Shown()) return Now() - *batch < form->RefreshPeriod();
  }
  return false;
}

void WaylandPlatform::ProcessPendingEvents() {
  if (!HoldsPictures()) PresentAll();
  // A limit of now takes what has already arrived without sleeping.
  Round(WaylandDisplay::Clock::now());
}

void WaylandPlatform::ProcessFrameEvents() {
  inFrames_ = true;
  awaitingFrame_ = true;
  PresentAll();
  const auto until = Now() + WaylandForm::kLongestFrame;
  auto awaiting = [this] {
    for (WaylandForm* form : forms_) {
      if (form->Shown() && form->AwaitingFrame()) return true;
    }
    return false;
  };
  Round(Now());
  // A dark output takes no frame: the yield waits for it to light up.
  while (awaiting() && OutputsLit() && !toolkit::ProgramHasEnded() && Now() < until) {
    PresentAll();
    Round(until);
  }
  awaitingFrame_ = false;
}

void WaylandPlatform::WaitForEvents(toolkit::TimePoint until) {
  // Before sleeping: what was drawn goes out, whole.
  inFrames_ = false;
  PresentAll();
  // A frame not taken in time is a dark output: woken once to tell it.
  for (WaylandForm* form : forms_) {
    if (const std::optional<toolkit::TimePoint> due = form->FrameDueBy(); due && *due < until) {
      until = *due;
    }
  }
  // Until something the clock must hear of: a buffer given back (one a
  // picture, right after it goes) only lets a picture that waited for it go.
  for (;;) {
    const long dispatched = display_->Dispatched();
    const long released = WaylandForm::BuffersReleased();
    Round(until == toolkit::kNever ? std::nullopt : std::optional(until));
    if (toolkit::ProgramHasEnded() || display_->Lost() || Now() >= until) return;
    if (display_->Dispatched() - dispatched != WaylandForm::BuffersReleased() - released) return;
    PresentAll();
  }
}

toolkit::TimePoint WaylandPlatform::NextRefresh() {
  const toolkit::TimePoint now = Now();
  toolkit::TimePoint next = now;
  for (WaylandForm* form : forms_) {
    if (!form->Shown()) continue;
    // A picture out or waiting to go: the next frame callback is the
    // refresh. Else the output's next refresh a period after the last
    // frame it took: a picture handed over sooner would wait for it anyway.
    if (form->AwaitingFrame()) return toolkit::kNever;
    if (const auto done = form->LastFrameDone()) next = std::max(next, *done + form->RefreshPeriod());
  }
  return next;
}

bool WaylandPlatform::OutputsLit() {
  for (WaylandForm* form : forms_) {
    if (form->Shown() && !form->Lit()) return false;
  }
  return true;
}

void WaylandPlatform::SetPointerHidden(bool hidden) { display_->SetPointerHidden(hidden); }

double WaylandPlatform::ScreenWidthTwips() const {
  const std::vector<const WaylandOutput*> outputs = display_->Outputs();
  return outputs.empty() ? 0 : outputs.front()->modeWidth * TwipsPerPixelX();
}

double WaylandPlatform::ScreenHeightTwips() const {
  const std::vector<const WaylandOutput*> outputs = display_->Outputs();
  return outputs.empty() ? 0 : outputs.front()->modeHeight * TwipsPerPixelY();
}

void WaylandPlatform::ShowError(std::u16string_view, std::u16string_view) {}

std::unique_ptr<toolkit::Platform> CreateWaylandPlatform(int&, char**, std::string& reason) {
  std::unique_ptr<WaylandDisplay> display = WaylandDisplay::Connect(reason);
  if (!display) return nullptr;
  return std::make_unique<WaylandPlatform>(std::move(display));
}

std::unique_ptr<toolkit::Platform> CreateWaylandPlatform(int& argc, char** argv) {
  std::string reason;
  return CreateWaylandPlatform(argc, argv, reason);
}
