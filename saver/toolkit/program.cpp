// The program's life: the installed backend, yields, the end of the program,
// its faults, and the pointer's display counter.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "toolkit/toolkit.h"

namespace toolkit {

namespace {

Platform* installedPlatform = nullptr;
std::function<void()> yieldObserver;
bool programEnded = false;
int endStatus = 0;
int endSignal = 0;
int cursorCount = 0;
bool tickInterrupted = false;
bool errorBoxes = true;

}  // namespace

void SetPlatform(Platform* platform) { installedPlatform = platform; }

Platform& CurrentPlatform() {
  if (installedPlatform == nullptr) throw std::logic_error("no forms backend is installed");
  return *installedPlatform;
}

Platform* InstalledPlatform() { return installedPlatform; }

namespace {

void YieldWith(void (Platform::*process)()) {
  if (programEnded) throw ProgramEnded{endStatus};
  if (installedPlatform != nullptr) (installedPlatform->*process)();
  if (yieldObserver) yieldObserver();
  if (programEnded) throw ProgramEnded{endStatus};
  if (tickInterrupted) {
    tickInterrupted = false;
    throw TickInterrupted{};
  }
}

}  // namespace

void Yield() { YieldWith(&Platform::ProcessPendingEvents); }
void YieldFrame() { YieldWith(&Platform::ProcessFrameEvents); }

void SetYieldObserver(std::function<void()> observer) { yieldObserver = std::move(observer); }

void InterruptTick() { tickInterrupted = true; }

void EndProgram(int status) {
  if (programEnded) return;
  programEnded = true;
  endStatus = status;
  if (installedPlatform != nullptr) installedPlatform->QuitEventLoop(status);
}

bool ProgramHasEnded() { return programEnded; }

void NoteEndSignal(int signalNumber) {
  if (endSignal == 0) endSignal = signalNumber;
}

int EndSignal() { return endSignal; }
int ProgramEndStatus() { return endStatus; }

void ResetProgramEnded() {
  programEnded = false;
  endStatus = 0;
  endSignal = 0;
  cursorCount = 0;
}

void RunHandler(const std::function<void()>& handler) {
  if (programEnded) return;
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
  if (Platform* platform = installedPlatform; platform != nullptr && errorBoxes) {
    // A fault while the box is up must not come back here.
    installedPlatform = nullptr;
    try {
      platform->ShowError(u"Tezsaver", message);
    } catch (...) {
    }
  }
  std::_Exit(status);
}

void SetErrorBoxes(bool shown) { errorBoxes = shown; }

int ShowCursor(bool show) {
  cursorCount += show ? 1 : -1;
  if (installedPlatform != nullptr) installedPlatform->SetPointerHidden(cursorCount < 0);
  return cursorCount;
}

int CursorCount() { return cursorCount; }

}  // namespace toolkit
