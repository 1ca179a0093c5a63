// QtForm among the other windows: the place it takes and follows (the
// primary screen, or the window of another program that hosts it), the
// black windows over the other screens, input while another client holds
// it, and the end of its window.
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "toolkit/qt/qt_cover_window.h"
#include "toolkit/qt/qt_form.h"
#include "toolkit/qt/x11_watch.h"

void QtForm::FollowGeometry(const QRect& geometry) {
  if (unloaded_ || !TakeGeometry(geometry)) return;
  toolkit::RunHandler([this] { events_.Resize(); });
}

QRect QtForm::HostGeometry(QSize deviceSize) const {
  // Under a scale factor a logical pixel more rather than one less: the
  // host is covered whole, and the server clips what lies beyond it.
  const double ratio = PixelRatio();
  return QRect(0, 0, static_cast<int>(std::ceil(deviceSize.width() / ratio)),
               static_cast<int>(std::ceil(deviceSize.height() / ratio)));
}

void QtForm::FollowScreens() {
  if (unloaded_) return;
  const auto* app = qGuiApp;
  connect(app, &QGuiApplication::screenAdded, this, &QtForm::FollowScreens, Qt::UniqueConnection);
  connect(app, &QGuiApplication::screenRemoved, this, &QtForm::FollowScreens,
          Qt::UniqueConnection);
  connect(app, &QGuiApplication::primaryScreenChanged, this, &QtForm::FollowScreens,
          Qt::UniqueConnection);
  QScreen* primary = QGuiApplication::primaryScreen();
  std::vector<std::unique_ptr<QtCoverWindow>> covers;
  for (QScreen* screen : QGuiApplication::screens()) {
    connect(screen, &QScreen::geometryChanged, this, &QtForm::FollowScreens,
            Qt::UniqueConnection);
    if (screen == primary) continue;
    auto kept = std::find_if(covers_.begin(), covers_.end(), [screen](const auto& cover) {
      return cover && cover->screen() == screen;
    });
    if (kept != covers_.end()) {
      covers.push_back(std::move(*kept));
      covers.back()->Cover(screen);
    } else {
      covers.push_back(std::make_unique<QtCoverWindow>(*this, screen));
    }
    covers.back()->show();
    covers.back()->raise();
  }
  covers_.swap(covers);
  if (primary != nullptr && primary->geometry() != geometry()) {
    FollowGeometry(primary->geometry());
  }
}

void QtForm::WatchWindow() {
  X11Watch* x11 = X11Watch::Get();
  if (x11 == nullptr || watched_ != 0) return;
  const auto window = static_cast<std::uint32_t>(host_ ? style_.host : winId());
  X11Watch::WindowHandlers handlers;
  handlers.destroyed = [this] { WindowGone(); };
  if (host_) handlers.resized = [this](QSize size) { FollowGeometry(HostGeometry(size)); };
  if (x11->Watch(window, std::move(handlers))) {
    watched_ = window;
  } else {
    WindowGone();
  }
}

void QtForm::WindowGone() {
  watched_ = 0;
  // Every request Qt makes on the window fails from now on, each with a
  // warning of its own; the end of the program is told by the end itself.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb.warning=false"));
  toolkit::RunHandler([this] { Unload(); });
}

void QtForm::ObserveInput(bool on) {
  if (on == observing_) return;
  X11Watch* x11 = X11Watch::Get();
  if (x11 == nullptr) return;
  if (!on) {
    observing_ = false;
    x11->StopObservingInput();
    return;
  }
  X11Watch::InputHandlers input;
  input.key = [this] { toolkit::RunHandler([this] { events_.KeyDown(0, 0); }); };
  input.button = [this](int button) {
    // Buttons 4 to 7 turn the wheel, which is no click.
    if (button >= 4 && button <= 7) return;
    const int ours = button == 1 ? 1 : button == 3 ? 2 : button == 2 ? 4 : 0;
    const QPointF at = FormPixels(QCursor::pos());
    toolkit::RunHandler([&] { events_.MouseDown(ours, 0, at.x(), at.y()); });
  };
  input.motion = [this] { ReportPointer(); };
  observing_ = x11->ObserveInput(std::move(input));
  if (observing_ && !moveSeen_) ReportPointer();
}

void QtForm::ReportPointer() {
  const QPointF at = FormPixels(QCursor::pos());
  moveSeen_ = true;
  toolkit::RunHandler([&] { events_.MouseMove(0, 0, at.x(), at.y()); });
}

QPointF QtForm::FormPixels(QPointF global) const {
  return QPointF(mapFromGlobal(global.toPoint())) * PixelRatio();
}

void QtForm::KeyFrom(QKeyEvent* event) { keyPressEvent(event); }

void QtForm::MouseFrom(QMouseEvent* event, bool press) {
  const QPointF local = mapFromGlobal(event->globalPosition().toPoint());
  QMouseEvent moved(event->type(), local, event->globalPosition(), event->button(),
                    event->buttons(), event->modifiers());
  if (press) {
    mousePressEvent(&moved);
  } else {
    mouseMoveEvent(&moved);
  }
}
