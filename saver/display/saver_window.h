// frmVekSaver, the saver's full-screen window, and its tick scheduler: on
// each tick it either chooses the next effect at random or gives the running
// one a step. Any key, click or movement of the pointer ends the program.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "toolkit/toolkit.h"

// The effects the scheduler plays; tests put scripted ones in their place.
struct SaverEffects {
  std::int16_t (*marqueeTick)(toolkit::Form& form, toolkit::PictureBox& picture);
  std::int16_t (*puzzleTick)(toolkit::Form& form, toolkit::PictureBox& picSig,
                             toolkit::PictureBox& picTmp, std::int16_t& cycles);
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

  explicit frmVekSaver(toolkit::Platform& platform,
                       SaverEffects effects = DefaultSaverEffects());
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

  // The hidden picture surfaces and the timer.
  std::array<std::unique_ptr<toolkit::PictureBox>, kPictures> picBmp;
  std::unique_ptr<toolkit::PictureBox> picSig;
  std::unique_ptr<toolkit::PictureBox> picTmp;
  std::unique_ptr<toolkit::Timer> tmrSaver;

 private:
  toolkit::Platform& platform_;
  SaverEffects effects_;
  std::unique_ptr<toolkit::Form> form_;
};
