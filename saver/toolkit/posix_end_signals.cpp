/*
 * Turns end signals into bytes on a pipe, so that ordinary code, not the handler, decides how the
 * program ends. CatchEndSignals returns the read end to wait on, TakeEndSignals drains it, and
 * ReleaseEndSignals closes both ends.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "toolkit/end_signals.h"
#include "toolkit/toolkit.h"

namespace toolkit::system {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
int pipeEnds[2] = {-1, -1};

void Note(int signalNumber) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
  errno = saved;
}

}  // namespace

int CatchEndSignals() {
  signal(SIGPIPE, SIG_IGN);
  if (pipeEnds[0] >= 0) return pipeEnds[0];
  // Non-blocking, so a full pipe cannot stall the handler and draining stops once the pipe is
  // empty.
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipeEnds[0] = pipeEnds[1] = -1;
    return -1;
  }
  struct sigaction action {};
  action.sa_handler = &Note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signalNumber : kEndSignals) {
    struct sigaction before {};
    sigaction(signalNumber, nullptr, &before);
    // A signal already ignored, as SIGHUP is under nohup, stays ignored.
    if (before.sa_handler != SIG_IGN) sigaction(signalNumber, &action, nullptr);
  }
  return pipeEnds[0];
}

void ReleaseEndSignals() {
  if (pipeEnds[0] < 0) return;
  for (int signalNumber : kEndSignals) {
    struct sigaction now {};
    sigaction(signalNumber, nullptr, &now);
    if (now.sa_handler == &Note) signal(signalNumber, SIG_DFL);
  }
  // Closed after the handlers are reset, since Note writes here.
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

void TakeEndSignals(const std::function<bool()>& unloadShown) {
  unsigned char byte = 0;
  while (pipeEnds[0] >= 0 && read(pipeEnds[0], &byte, 1) == 1) {
    // True keeps the signal as a note for later; false lets its default action end the process.
    if (unloadShown()) {
      NoteEndSignal(byte);
      continue;
    }
    signal(byte, SIG_DFL);
    raise(byte);
  }
}

}  // namespace toolkit::system
