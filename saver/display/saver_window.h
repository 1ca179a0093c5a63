// frmVekSaver, the saver's full-screen window, and its tick scheduler: on
// each tick it either chooses the next effect at random or gives the running
// one a step. Any key, click or movement of the pointer ends the program.
// In a screen-saver daemon's window the daemon owns the input and ends the
// program; the window follows the screen (or the daemon's window), and the
// running effect starts afresh at each new size.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "display/marquee.h"
#include "display/puzzle.h"
#include "toolkit/toolkit.h"

// The steps of the effects the scheduler plays, each over its state, which
// the window keeps; tests put scripted ones in their place.
struct SaverEffects {
  std::int16_t (*marqueeTick)(MarqueeStateRecord& marquee, toolkit::Form& form,
                              toolkit::PictureBox& picture);
  std::int16_t (*puzzleTick)(PuzzleStateRecord& puzzle, toolkit::Form& form,
                             toolkit::PictureBox& picSig, toolkit::PictureBox& picTmp,
                             std::int16_t& cycles);
};
// MarqueeTick and PuzzleTick.
SaverEffects DefaultSaverEffects();

class frmVekSaver : public toolkit::FormEvents {
 public:
  // Number of marquee pictures: modes 1 to kPictures are marquees, the next
  // one is the puzzle.
  static constexpr int kPictures = 2;
  static constexpr std::int16_t kModeChoose = 0;
  static constexpr std::int16_t kModePuzzle = kPictures + 1;

  // hostWindow: the daemon's window to draw into, or 0 for a window of the
  // saver's own over the screens.
  explicit frmVekSaver(toolkit::Platform& platform,
                       SaverEffects effects = DefaultSaverEffects(),
                       std::uint64_t hostWindow = 0);
  ~frmVekSaver() override;

  // The form, loaded at its first use: the load handler runs before the
  // first use returns.
  toolkit::Form& Window();
  void Move(double left, double top, double width, double height);
  void Show();

  void Load() override;
  void Activate() override;
  void KeyDown(int key, int shift) override;
  void MouseDown(int button, int shift, double x, double y) override;
  void MouseMove(int button, int shift, double x, double y) override;
  // The running effect starts afresh at the new size: at once between ticks,
  // otherwise the tick in progress stops at its next yield first.
  void Resize() override;
  void Unload() override;

  // Stops the saver and thereby ends the program.
  void StopSaver();
  // tmrSaver's handler.
  void Tick();

  // State of the form, all 0 when it loads.
  std::int16_t MouseSeen = 0;
  float FirstX = 0;
  float FirstY = 0;
  std::int16_t SaverMode = kModeChoose;

  // The effects' states, from one tick to the next; each starts zero, and
  // an effect sets itself up on its first tick.
  MarqueeStateRecord MarqueeState;
  PuzzleStateRecord PuzzleState;

  // The hidden picture surfaces and the timer.
  std::array<std::unique_ptr<toolkit::PictureBox>, kPictures> picBmp;
  std::unique_ptr<toolkit::PictureBox> picSig;
  std::unique_ptr<toolkit::PictureBox> picTmp;
  std::unique_ptr<toolkit::Timer> tmrSaver;

 private:
  // The tick's steps, as the timer runs them.
  void Step();
  // The running effect's next step is its set-up, which runs now.
  void RestartEffect();

  toolkit::Platform& platform_;
  SaverEffects effects_;
  std::uint64_t hostWindow_;
  std::unique_ptr<toolkit::Form> form_;
  bool ticking_ = false;
  bool restartPending_ = false;
};
