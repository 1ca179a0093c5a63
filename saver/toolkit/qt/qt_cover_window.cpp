/*
 * Shows a plain black, borderless window over one screen and hands its key, press and move events
 * to the form it was made with, which must outlive it.
 */
#include "toolkit/qt/qt_cover_window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "toolkit/qt/qt_form.h"

QtCoverWindow::QtCoverWindow(QtForm& form, QScreen* screen) : form_(form) {
  // As the form: over panels and docks, no task-bar entry, no window manager.
  setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
           Qt::X11BypassWindowManagerHint);
  Cover(screen);
}

void QtCoverWindow::Cover(QScreen* screen) {
  setScreen(screen);
  setGeometry(screen->geometry());
}

void QtCoverWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Painting is in window coordinates, so the fill starts at 0,0 wherever the screen lies.
  painter.fillRect(QRect(QPoint(0, 0), size()), Qt::black);
}

void QtCoverWindow::keyPressEvent(QKeyEvent* event) { form_.KeyFrom(event); }

void QtCoverWindow::mousePressEvent(QMouseEvent* event) { form_.MouseFrom(event, true); }

void QtCoverWindow::mouseMoveEvent(QMouseEvent* event) { form_.MouseFrom(event, false); }
