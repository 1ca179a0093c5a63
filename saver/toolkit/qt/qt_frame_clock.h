// The display's pace as Qt tells it. A picture handed to the window system
// is taken by the display at a refresh; the next is handed over after that,
// so that each one is seen. X tells a client of Qt nothing of the screen's
// refreshes, so they are counted on a clock at the rate the platform reports
// for the screen (the default rate where it reports none,
// toolkit/display_refresh.h). Platforms without a display (offscreen,
// minimal) are not paced at all.
#pragma once

#include <chrono>

class QScreen;

class QtFrameClock {
 public:
  using Clock = std::chrono::steady_clock;

  // False on the platforms that show nothing on a display.
  static bool Paces();
  // The time between two refreshes of the screen.
  static Clock::duration RefreshInterval(const QScreen* screen);

  // When the display takes a picture presented at that time on a screen of
  // that refresh interval: the next refresh at least half an interval away,
  // on the grid of refreshes the clock keeps, so that a run of frames keeps
  // its pace whatever each one cost to draw, and no two frames fall into
  // one refresh. One presented before the display took the last is taken
  // with it.
  Clock::time_point TakenIfPresented(Clock::time_point at, Clock::duration interval) const;
  // Notes a picture presented then.
  void Presented(Clock::time_point at, Clock::duration interval);
  // When the display will have taken the last picture presented.
  Clock::time_point Taken() const { return taken_; }

 private:
  Clock::time_point taken_{};
};
