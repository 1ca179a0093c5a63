// The dialogs' face: "MS Sans Serif", which this system lacks, stands for the
// Arial-metric Liberation Sans unless a substitution is already in place. The
// captions were laid out for the original face; with a wider fallback face a
// caption that would be clipped by its box is set a little smaller instead.
#pragma once

#include <QFont>
#include <QString>

class QWidget;

inline constexpr const char* kDialogFaceName = "MS Sans Serif";
inline constexpr double kDialogPointSize = 7.8;

// Substitutes the Arial-metric face for "MS Sans Serif" once, leaving a
// substitution that is already there (tests install their own).
void InstallDialogFontSubstitution();
// "MS Sans Serif" at the size, bold.
QFont DialogFont(double pointSize = kDialogPointSize);
// The room a widget gives its caption's text, in pixels: a label's whole
// width, a button's width less its frame and margin, a frame's width less
// its border.
double CaptionRoom(const QWidget& widget);
// The widget's font, made smaller in tenths of a point until the caption fits
// its room (never below 5 points).
void FitCaption(QWidget& widget, const QString& caption);
