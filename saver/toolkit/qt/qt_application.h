// The Qt application of the backend, made only on a display it can use.
#pragma once

#include <memory>

class QApplication;

// Makes the application. Where there is no display to use (none given, one
// that refuses or does not answer within a few seconds, a platform Qt cannot
// load) Qt would abort with a core and a hint about reinstalling: instead the
// program says so in one line on standard error, naming the display, and ends
// with kExitNoDisplay. Qt's own messages of a start that works are passed on.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);
