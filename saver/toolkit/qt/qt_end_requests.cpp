/*
 * Turns end signals into event-loop work: a notifier on the descriptor from CatchEndSignals runs
 * Take, which gives TakeEndSignals a callback that unloads the shown forms and tells whether there
 * were any.
 */
#include "toolkit/qt/qt_end_requests.h"

#include <QSocketNotifier>

#include "toolkit/end_signals.h"
#include "toolkit/qt/qt_form.h"
#include "toolkit/toolkit.h"

QtEndRequests::QtEndRequests(QObject* parent) : QObject(parent) {
  const int endSignals = toolkit::system::CatchEndSignals();
  if (endSignals < 0) return;
  notifier_ = new QSocketNotifier(endSignals, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QtEndRequests::Take);
}

QtEndRequests::~QtEndRequests() {
  // A null notifier means the catching failed, so nothing is released.
  if (notifier_ != nullptr) toolkit::system::ReleaseEndSignals();
}

void QtEndRequests::Take() {
  toolkit::system::TakeEndSignals([] { return QtForm::UnloadAll(); });
}
