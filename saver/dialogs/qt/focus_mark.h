// The mark by which the dialogs' own controls (the scroll bars' thumbs, the
// spin buttons) show that they have the keyboard focus: a dotted rectangle
// in the text colour, one pixel wide, drawn whenever the control has the
// focus, however it got it. Qt's styles draw their focus frames only after a
// key has moved the focus, and faintly; the dialogs' face is the classic one.
#pragma once

class QPainter;
class QRect;
class QWidget;

void DrawFocusMark(QPainter& painter, const QWidget& widget, const QRect& rect);
