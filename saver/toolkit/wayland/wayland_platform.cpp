#include "toolkit/wayland/wayland_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "toolkit/wayland/wayland_form.h"
#include "toolkit/wayland/wayland_picture_box.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The handler only writes the signal's number down; the event loop reads it.
int pipeEnds[2] = {-1, -1};

void Note(int signalNumber) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
  errno = saved;
}

// A frame the compositor never takes (an output switched off) holds the
// next one back no longer than this.
constexpr auto kLongestFrame = std::chrono::seconds(1);

}  // namespace

WaylandPlatform::WaylandPlatform(std::unique_ptr<WaylandDisplay> display)
    : display_(std::move(display)) {
  display_->SetOutputsChanged([this] {
    for (WaylandForm* form : std::vector<WaylandForm*>(forms_)) form->OutputsChanged();
  });
  // A write to a compositor that has just gone away fails instead of
  // ending the program; the end of the connection is handled as such.
  signal(SIGPIPE, SIG_IGN);
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = &Note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signalNumber : kSignals) {
    // A signal the program was started with ignored stays ignored.
    struct sigaction before {};
    sigaction(signalNumber, nullptr, &before);
    if (before.sa_handler != SIG_IGN) sigaction(signalNumber, &action, nullptr);
  }
}

WaylandPlatform::~WaylandPlatform() {
  if (pipeEnds[0] < 0) return;
  for (int signalNumber : kSignals) {
    struct sigaction now {};
    sigaction(signalNumber, nullptr, &now);
    if (now.sa_handler == &Note) signal(signalNumber, SIG_DFL);
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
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
  unsigned char byte = 0;
  while (pipeEnds[0] >= 0 && read(pipeEnds[0], &byte, 1) == 1) {
    bool any = false;
    for (WaylandForm* form : std::vector<WaylandForm*>(forms_)) {
      if (!form->Shown()) continue;
      any = true;
      toolkit::RunHandler([form] { form->Unload(); });
    }
    if (any) {
      // Start-up ends the process by the same signal once the forms are gone.
      toolkit::NoteEndSignal(byte);
      continue;
    }
    signal(byte, SIG_DFL);
    raise(byte);
  }
}

void WaylandPlatform::Round(std::optional<WaylandDisplay::Clock::time_point> until) {
  if (toolkit::ProgramHasEnded()) return;
  const std::optional<WaylandDisplay::Clock::time_point> due = timers_.NextDue();
  if (due && (!until || *due < *until)) until = due;
  if (!display_->Dispatch(until, pipeEnds[0])) {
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

void WaylandPlatform::QuitEventLoop(int status) {
  quit_ = true;
  status_ = status;
}

void WaylandPlatform::SetPointerHidden(bool hidden) { display_->SetPointerHidden(hidden); }

double WaylandPlatform::ScreenWidthTwips() const {
  const std::vector<const WaylandOutput*> outputs = display_->Outputs();
  return outputs.empty() ? 0 : outputs.front()->modeWidth * kTwipsPerPixel;
}

double WaylandPlatform::ScreenHeightTwips() const {
  const std::vector<const WaylandOutput*> outputs = display_->Outputs();
  return outputs.empty() ? 0 : outputs.front()->modeHeight * kTwipsPerPixel;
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
