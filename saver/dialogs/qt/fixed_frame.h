// The frame both dialogs ask of the window manager: a title and a border,
// and no close, minimise or maximise button, nor any other way to close,
// resize or iconify the window (the dialogs' own buttons are the only way
// out). Qt's window flags cannot say "move only" in the Motif hints that
// many window managers read (openbox, xfwm4), so on X they are written here.
#pragma once

class QWidget;

// Call once the widget's window exists and before it is mapped (a show
// event); nothing happens off X.
void AskForFixedFrame(QWidget& window);
