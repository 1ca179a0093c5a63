// The program's life: the installed backend, yields, the end of the program,
// its faults, and the pointer's display counter.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "toolkit/toolkit.h"

namespace toolkit {

namespace {

// Everything the forms layer knows of the running program, beside the records
// the effects keep: one object, so that a reader finds it in one place and a
// test that runs several programs in one process resets it in one place.
struct ProgramLife {
  Platform* platform = nullptr;       // the installed backend
  std::function<void()> yieldObserver;
  bool ended = false;
  int endStatus = 0;
  int endSignal = 0;                  // the signal that asked for the end, or 0
  int cursorCount = 0;                // the pointer's display counter
  bool tickInterrupted = false;
  bool errorBoxes = true;
};

ProgramLife life;

}  // namespace

void SetPlatform(Platform* platform) { life.platform = platform; }

Platform& CurrentPlatform() {
  if (life.platform == nullptr) throw std::logic_error("no forms backend is installed");
  return *life.platform;
}

namespace {

void YieldWith(void (Platform::*process)()) {
  if (life.ended) throw ProgramEnded{life.endStatus};
  if (life.platform != nullptr) (life.platform->*process)();
  if (life.yieldObserver) life.yieldObserver();
  if (life.ended) throw ProgramEnded{life.endStatus};
  if (life.tickInterrupted) {
    life.tickInterrupted = false;
    throw TickInterrupted{};
  }
}

}  // namespace

void YieldEvents() { YieldWith(&Platform::ProcessPendingEvents); }

void YieldFrame() {
  YieldWith(&Platform::ProcessFrameEvents);
  // A frame nobody can see waits, with the rest of its tick, for an output
  // to light up again; input still ends the program meanwhile.
  while (life.platform != nullptr && !life.platform->OutputsLit()) {
    life.platform->WaitForEvents(kNever);
    if (life.ended) throw ProgramEnded{life.endStatus};
  }
}

void SetYieldObserver(std::function<void()> observer) { life.yieldObserver = std::move(observer); }

void InterruptTick() { life.tickInterrupted = true; }

void EndProgram(int status) {
  if (life.ended) return;
  life.ended = true;
  life.endStatus = status;
  if (life.platform != nullptr) life.platform->QuitEventLoop(status);
}

bool ProgramHasEnded() { return life.ended; }

void NoteEndSignal(int signalNumber) {
  if (life.endSignal == 0) life.endSignal = signalNumber;
}

int EndSignal() { return life.endSignal; }
int ProgramEndStatus() { return life.endStatus; }

void ResetProgramEnded() {
  life.ended = false;
  life.endStatus = 0;
  life.endSignal = 0;
  life.cursorCount = 0;
}

void RunHandler(const std::function<void()>& handler) {
  if (life.ended) return;
  try {
    handler();
  } catch (const ProgramEnded&) {
    // The program has ended; the event loop quits as soon as we return.
  } catch (const TickInterrupted&) {
    // No tick of the handler's own was there to stop.
  } catch (const std::exception& fault) {
    FailProgram(u"Error inesperado: " + FromUtf8(fault.what()), kExitFault);
  } catch (...) {
    FailProgram(u"Error inesperado.", kExitFault);
  }
}

void FailProgram(std::u16string_view message, int status) {
  std::fprintf(stderr, "tezsaver: %s\n", ToUtf8(message).c_str());
  std::fflush(stderr);
  if (Platform* platform = life.platform; platform != nullptr && life.errorBoxes) {
    // A fault while the box is up must not come back here.
    life.platform = nullptr;
    try {
      platform->ShowError(u"Tezsaver", message);
    } catch (...) {
    }
  }
  std::_Exit(status);
}

void SetErrorBoxes(bool shown) { life.errorBoxes = shown; }

int ShowCursor(bool show) {
  life.cursorCount += show ? 1 : -1;
  if (life.platform != nullptr) life.platform->SetPointerHidden(life.cursorCount < 0);
  return life.cursorCount;
}

int CursorCount() { return life.cursorCount; }

}  // namespace toolkit
