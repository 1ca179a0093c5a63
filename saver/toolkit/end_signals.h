// SIGTERM, SIGINT and SIGHUP as the POSIX backends' event loops take them:
// the handler only writes the signal's number down, and the loop, woken by
// the descriptor, unloads the shown forms, as closing them would; start-up
// then ends the process by that same signal (toolkit::EndSignal), the way
// the daemons tell a saver that ended from one that died. A signal the
// program was started with ignored (nohup, a background job) stays ignored.
// SIGPIPE is ignored meanwhile: a write to a display that has just gone
// away fails instead of ending the program, and the end of the connection
// is handled as such.
#pragma once

#include <functional>

namespace toolkit::system {

// Starts catching them; the descriptor that becomes readable when one
// comes, or -1 when none could be made (the signals then act as they would).
int CatchEndSignals();
// Stops: the signals act as they would again.
void ReleaseEndSignals();
// Takes each signal that came. unloadShown unloads the forms the program
// shows and says whether there were any; with none, the signal does at once
// what it would have done.
void TakeEndSignals(const std::function<bool()>& unloadShown);

}  // namespace toolkit::system
