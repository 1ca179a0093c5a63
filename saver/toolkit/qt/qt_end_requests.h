// The system's requests that the program end: SIGTERM (a screen-saver daemon
// stopping its saver, a session ending), SIGINT and SIGHUP. While a form is
// shown each request unloads every form, so the program ends as when its
// windows close, at the next turn of the event loop or yield, and is noted
// (toolkit::NoteEndSignal) so that the process then ends by that signal;
// with no form shown the signal does what it would have done (ends the
// program by its default action). A signal ignored when the program started
// stays ignored. SIGPIPE is ignored: a write to a display that went away
// fails, and the end of the display is handled as such.
#pragma once

#include <QObject>

class QSocketNotifier;

class QtEndRequests : public QObject {
  Q_OBJECT

 public:
  explicit QtEndRequests(QObject* parent);
  ~QtEndRequests() override;

 private:
  void Take();

  QSocketNotifier* notifier_ = nullptr;
};
