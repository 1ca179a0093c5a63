// What the tests of the forms backends share: one table of cases that holds
// for every backend (backend_contract_test.cpp), run by each backend's own
// test program, which gives them its backend through a harness: the means to
// look at its windows and to act on them as a user would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

// What a form told its owner, in order: "activate", "key KEY SHIFT",
// "down BUTTON X,Y", "move X,Y", "unload" (which ends the program).
struct Recorder : toolkit::FormEvents {
  void Activate() override { events.push_back("activate"); }
  void KeyDown(int key, int shift) override {
    events.push_back("key " + std::to_string(key) + " " + std::to_string(shift));
  }
  void MouseDown(int button, int, double x, double y) override {
    events.push_back("down " + std::to_string(button) + " " + std::to_string(int(x)) + "," +
                     std::to_string(int(y)));
  }
  void MouseMove(int, int, double x, double y) override {
    events.push_back("move " + std::to_string(int(x)) + "," + std::to_string(int(y)));
  }
  void Unload() override {
    events.push_back("unload");
    toolkit::EndProgram(0);
  }
  std::vector<std::string> events;
};

// A backend under test, on a screen of 640 x 480 pixels at 96 dpi.
class BackendHarness {
 public:
  virtual ~BackendHarness() = default;
  virtual toolkit::Platform& Platform() = 0;
  // Seconds from any fixed start, true to the millisecond.
  virtual double SecondsNow() = 0;

  // What the display shows of the form at one of its pixels, 0xFFRRGGBB;
  // nullopt from a backend that shows nothing (the memory one).
  virtual std::optional<std::uint32_t> Shown(toolkit::Form& form, int x, int y) = 0;
  // Returns once the shown form's window is on the screen.
  virtual void WaitUntilOnScreen(toolkit::Form& /*form*/) {}
  // Input as the window system delivers it, in form pixels: the pointer
  // moved, the right button pressed, the key A pressed without shift (key
  // code 65), the window closed as its window manager closes it. The events
  // reach the form at the next yields.
  virtual void MovePointer(toolkit::Form& form, int x, int y) = 0;
  virtual void PressRightButton(toolkit::Form& form, int x, int y) = 0;
  virtual void PressKeyA(toolkit::Form& form) = 0;
  virtual void CloseWindow(toolkit::Form& form) = 0;
  // The key code the backend reports for the key A: 65, or 0 from a backend
  // that tells no key from another (any key ends the saver).
  virtual int KeyCodeOfA() const { return 65; }
  // Whether the cases' forms take all input, as the saver's does: a backend
  // whose forms see no input of their own windows otherwise.
  virtual bool FormsTakeAllInput() const { return false; }
  // Whether the harness can give input at all (a compositor lets no client
  // make another's input without a protocol of its own for it).
  virtual bool GivesInput() const { return true; }

  // A built-in bitmap as its file holds it, decoded by other means than the
  // backend's own; empty where the backend's pictures are test patterns.
  virtual std::vector<std::uint32_t> BitmapFile(toolkit::Picture picture) = 0;
  // Whether printed text is real type, drawn into the surface's pixels.
  virtual bool DrawsType() const { return true; }
  // The display's refresh interval in seconds; 0 where frame yields do not
  // wait for a display.
  virtual double RefreshInterval() = 0;
};

// The harness of the test program's backend.
BackendHarness& Harness();
