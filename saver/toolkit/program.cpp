// The program's life: the installed backend, yields, the end of the program
// and the pointer's display counter.
#include <stdexcept>

#include "toolkit/toolkit.h"

namespace toolkit {

namespace {

Platform* installedPlatform = nullptr;
bool programEnded = false;
int endStatus = 0;
int cursorCount = 0;

}  // namespace

void SetPlatform(Platform* platform) { installedPlatform = platform; }

Platform& CurrentPlatform() {
  if (installedPlatform == nullptr) throw std::logic_error("no forms backend is installed");
  return *installedPlatform;
}

Platform* InstalledPlatform() { return installedPlatform; }

void Yield() {
  if (programEnded) throw ProgramEnded{endStatus};
  if (installedPlatform != nullptr) installedPlatform->ProcessPendingEvents();
  if (programEnded) throw ProgramEnded{endStatus};
}

void EndProgram(int status) {
  if (programEnded) return;
  programEnded = true;
  endStatus = status;
  if (installedPlatform != nullptr) installedPlatform->QuitEventLoop(status);
}

bool ProgramHasEnded() { return programEnded; }
int ProgramEndStatus() { return endStatus; }

void ResetProgramEnded() {
  programEnded = false;
  endStatus = 0;
  cursorCount = 0;
}

int ShowCursor(bool show) {
  cursorCount += show ? 1 : -1;
  if (installedPlatform != nullptr) installedPlatform->SetPointerHidden(cursorCount < 0);
  return cursorCount;
}

int CursorCount() { return cursorCount; }

}  // namespace toolkit
