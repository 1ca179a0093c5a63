#include "toolkit/wayland/wayland_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "toolkit/wayland/wayland_form.h"
#include "toolkit/end_signals.h"
#include "toolkit/wayland/wayland_picture_box.h"

namespace {

// The descriptor of the end signals (toolkit/end_signals.h), or -1.
int endSignals = -1;

// A frame the compositor never takes (an output switched off) holds the
// next one back no longer than this.
constexpr auto kLongestFrame = std::chrono::seconds(1);

}  // namespace

WaylandPlatform::WaylandPlatform(std::unique_ptr<WaylandDisplay> display)
    : display_(std::move(display)) {
  display_->SetOutputsChanged([this] {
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

std::unique_ptr<toolkit::Timer> WaylandPlatform::CreateTimer(std::function<void()> onTick) {
  return std::make_unique<WaylandTimer>(timers_, std::move(onTick));
}

void WaylandPlatform::PresentAll() {
  for (WaylandForm* form : forms_) form->Present();
}

void WaylandPlatform::TakeSignals() {
  toolkit::system::TakeEndSignals([this] {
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
  const std::optional<WaylandDisplay::Clock::time_point> due = timers_.NextDue();
  if (due && (!until || *due < *until)) until = due;
  if (!display_->Dispatch(until, endSignals)) {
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
  timers_.FireDue();
}

void WaylandPlatform::ProcessPendingEvents() {
  if (!HoldsPictures()) PresentAll();
  Round(WaylandDisplay::Clock::now());
}

void WaylandPlatform::ProcessFrameEvents() {
  inFrames_ = true;
  awaitingFrame_ = true;
  PresentAll();
  const auto until = WaylandDisplay::Clock::now() + kLongestFrame;
  auto awaiting = [this] {
    for (WaylandForm* form : forms_) {
      if (form->Shown() && form->AwaitingFrame()) return true;
    }
    return false;
  };
  Round(WaylandDisplay::Clock::now());
  while (awaiting() && !toolkit::ProgramHasEnded() && WaylandDisplay::Clock::now() < until) {
    PresentAll();
    Round(until);
  }
  awaitingFrame_ = false;
}

int WaylandPlatform::RunEventLoop() {
  // A quit asks the loop that runs to leave, not the next one.
  quit_ = false;
  while (!quit_ && !toolkit::ProgramHasEnded()) {
    // Before sleeping: what was drawn goes out, whole.
    inFrames_ = false;
    PresentAll();
    Round(std::nullopt);
  }
  return toolkit::ProgramHasEnded() ? toolkit::ProgramEndStatus() : status_;
}

void WaylandPlatform::WaitForEvents(toolkit::TimePoint until) {
  inFrames_ = false;
  PresentAll();
  Round(until == toolkit::kNever ? std::nullopt : std::optional(until));
}

void WaylandPlatform::QuitEventLoop(int status) {
  quit_ = true;
  status_ = status;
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
