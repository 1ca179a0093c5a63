#include "display/saver_window.h"

#include "display/flags.h"
#include "settings.h"

namespace {

constexpr toolkit::Picture kMarqueePictures[frmVekSaver::kPictures] = {
    toolkit::Picture::kMarquee1, toolkit::Picture::kMarquee2};

}  // namespace

SaverEffects DefaultSaverEffects() { return {&MarqueeTick, &PuzzleTick}; }

frmVekSaver::frmVekSaver(toolkit::Platform& platform, SaverEffects effects,
                         std::uint64_t hostWindow)
    : platform_(platform), effects_(effects), hostWindow_(hostWindow) {
  for (int i = 0; i < kPictures; ++i) {
    picBmp[i] = platform_.CreatePictureBox({kMarqueePictures[i], toolkit::kWhite});
  }
  picSig = platform_.CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  picTmp = platform_.CreatePictureBox(
      {toolkit::Picture::kNone, toolkit::SystemColor(toolkit::kColorWindow)});
  tmrSaver = platform_.CreateTimer([this] { Tick(); });
  tmrSaver->SetEnabled(false);
  tmrSaver->SetInterval(1);
}

frmVekSaver::~frmVekSaver() = default;

toolkit::Form& frmVekSaver::Window() {
  if (!form_) {
    toolkit::FormStyle style;
    style.borderless = true;
    style.backColor = toolkit::kBlack;
    // The daemon that hosts the saver owns the input and the other screens.
    style.takeAllInput = hostWindow_ == 0;
    style.coverScreens = hostWindow_ == 0;
    style.host = hostWindow_;
    form_ = platform_.CreateForm(*this, style);
    // Its font is the one every new form has (toolkit::kFormFont).
    form_->SetForeColor(toolkit::SystemColor(toolkit::kColorWindowText));
    Load();
  }
  return *form_;
}

void frmVekSaver::Move(double left, double top, double width, double height) {
  Window().Move(left, top, width, height);
}

void frmVekSaver::Show() { Window().Show(); }

void frmVekSaver::Load() {
  MouseSeen = 0;
  FirstX = 0;
  FirstY = 0;
  SaverMode = kModeChoose;
  picBmp[0]->SetAutoSize(true);
  toolkit::YieldEvents();
  picBmp[0]->SetAutoSize(false);
  toolkit::YieldEvents();
  picBmp[1]->SetAutoSize(true);
  toolkit::YieldEvents();
  picBmp[1]->SetAutoSize(false);
}

void frmVekSaver::Activate() {
  form_->SetTopmost();
  toolkit::Randomize();
  tmrSaver->SetInterval(SaverSettings.TimerInterval);
  tmrSaver->SetEnabled(true);
}

void frmVekSaver::KeyDown(int, int) { StopSaver(); }

void frmVekSaver::MouseDown(int, int, double, double) { StopSaver(); }

void frmVekSaver::MouseMove(int, int, double x, double y) {
  const auto fx = static_cast<float>(x);
  const auto fy = static_cast<float>(y);
  if (MouseSeen == 0) {
    // Showing the window under a resting pointer reports a movement too;
    // only a move away from where the pointer was first seen counts.
    MouseSeen = 1;
    FirstX = fx;
    FirstY = fy;
    return;
  }
  if (fx != FirstX || fy != FirstY) StopSaver();
}

void frmVekSaver::Resize() {
  restartPending_ = true;
  // Inside a tick the effect's state is in use: the tick stops at its next
  // yield (a slide takes seconds when paced by the display), then the effect
  // starts afresh.
  if (ticking_) {
    toolkit::InterruptTick();
  } else {
    RestartEffect();
  }
}

void frmVekSaver::RestartEffect() {
  restartPending_ = false;
  MarqueeState.Running = kFalse;
  PuzzleState.Started = kFalse;
  // Its set-up draws the new size whole, credit line included, and fits the
  // puzzle's grid to it from the settings, without waiting for the timer;
  // between two effects (and before the first) the next one sets up anyway.
  if (SaverMode != kModeChoose) Tick();
}

void frmVekSaver::Unload() { toolkit::EndProgram(0); }

void frmVekSaver::StopSaver() {
  tmrSaver->SetEnabled(false);
  toolkit::ShowCursor(true);
  form_->Unload();
}

void frmVekSaver::Tick() {
  // Cleared however the tick ends, the end of the program included.
  struct Ticking {
    bool& flag;
    explicit Ticking(bool& f) : flag(f) { flag = true; }
    ~Ticking() { flag = false; }
  };
  {
    const Ticking ticking(ticking_);
    try {
      Step();
    } catch (const toolkit::TickInterrupted&) {
      // What the step left half-drawn goes with the restart below.
      tmrSaver->SetEnabled(true);
    }
  }
  if (restartPending_) RestartEffect();
}

void frmVekSaver::Step() {
  tmrSaver->SetEnabled(false);
  toolkit::YieldEvents();
  if (SaverMode == kModeChoose) {
    SaverMode = static_cast<std::int16_t>(toolkit::RandomBetween(1, kPictures + 2));
  } else if (SaverMode >= 1 && SaverMode <= kPictures) {
    if (effects_.marqueeTick(MarqueeState, *form_, *picBmp[SaverMode - 1]) != kFalse) {
      SaverMode = kModeChoose;
    }
  } else if (SaverMode == kModePuzzle) {
    std::int16_t cycles = 2;
    if (effects_.puzzleTick(PuzzleState, *form_, *picSig, *picTmp, cycles) != kFalse) {
      SaverMode = kModeChoose;
    }
  }
  toolkit::YieldEvents();
  tmrSaver->SetEnabled(true);
}
