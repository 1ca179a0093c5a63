// The dialogs' face, "MS Sans Serif" (which the Qt backend substitutes with
// an Arial-metric face where the system lacks it), and the fitting of
// captions. The captions were laid out for the original face; with a wider
// fallback face a caption that its box would clip is set a little smaller.
#pragma once

#include <QFont>
#include <QString>

#include "dialogs/dialog_layout.h"

class QWidget;

// "MS Sans Serif" at the size, bold.
QFont DialogFont(double pointSize = kDialogFontPoints);
// The room a widget gives its caption's text, in pixels: a label's whole
// width, a button's width less its frame and margin, a frame's width less
// its border.
double CaptionRoom(const QWidget& widget);
// The widget's font, made smaller in tenths of a point until the caption fits
// its room (never below 5 points).
void FitCaption(QWidget& widget, const QString& caption);
