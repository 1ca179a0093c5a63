#include "toolkit/qt/qt_end_requests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

#include "toolkit/qt/qt_form.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The handler only writes the signal's number down; the event loop reads it.
int pipeEnds[2] = {-1, -1};

void Note(int signalNumber) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
  errno = saved;
}

}  // namespace

QtEndRequests::QtEndRequests(QObject* parent) : QObject(parent) {
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QtEndRequests::Take);
  struct sigaction action {};
  action.sa_handler = &Note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // A write to an X server that has just gone away would end the program
  // by SIGPIPE; the write fails instead, and the end of the connection is
  // told and handled as such (X11Watch), with status 0.
  signal(SIGPIPE, SIG_IGN);
  for (int signalNumber : kSignals) {
    // A signal the program was started with ignored (nohup, a background
    // job) stays ignored, as the starter asked.
    struct sigaction before {};
    sigaction(signalNumber, nullptr, &before);
    if (before.sa_handler != SIG_IGN) sigaction(signalNumber, &action, nullptr);
  }
}

QtEndRequests::~QtEndRequests() {
  if (notifier_ == nullptr) return;
  for (int signalNumber : kSignals) {
    struct sigaction now {};
    sigaction(signalNumber, nullptr, &now);
    if (now.sa_handler == &Note) signal(signalNumber, SIG_DFL);
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

void QtEndRequests::Take() {
  unsigned char byte = 0;
  while (read(pipeEnds[0], &byte, 1) == 1) {
    if (QtForm::UnloadAll()) {
      toolkit::NoteEndSignal(byte);
      continue;
    }
    signal(byte, SIG_DFL);
    raise(byte);
  }
}
