// What the tests of the desktop backends share: cases that hold for every
// backend (backend_contract_test.cpp), run by each backend's own test program,
// which gives them its backend and a clock true to the millisecond.
#pragma once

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

toolkit::Platform& BackendUnderTest();
// Seconds from any fixed start.
double SecondsNow();
