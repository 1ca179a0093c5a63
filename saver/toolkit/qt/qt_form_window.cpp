// QtForm among the other windows: the primary screen it takes and follows,
// and the end of its window. Qt's own events are all the input it hears.
#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>

#include "toolkit/qt/qt_form.h"
#include "toolkit/qt/x11_watch.h"

void QtForm::FollowGeometry(const QRect& geometry) {
  if (unloaded_ || !TakeGeometry(geometry)) return;
  toolkit::RunHandler([this] { events_.Resize(); });
}

void QtForm::FollowScreens() {
  if (unloaded_) return;
  const auto* app = qGuiApp;
  connect(app, &QGuiApplication::screenAdded, this, &QtForm::FollowScreens, Qt::UniqueConnection);
  connect(app, &QGuiApplication::screenRemoved, this, &QtForm::FollowScreens,
          Qt::UniqueConnection);
  connect(app, &QGuiApplication::primaryScreenChanged, this, &QtForm::FollowScreens,
          Qt::UniqueConnection);
  for (QScreen* screen : QGuiApplication::screens()) {
    connect(screen, &QScreen::geometryChanged, this, &QtForm::FollowScreens,
            Qt::UniqueConnection);
  }
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary != nullptr && primary->geometry() != geometry()) {
    FollowGeometry(primary->geometry());
  }
}

void QtForm::WatchWindow() {
  X11Watch* x11 = X11Watch::Get();
  if (x11 == nullptr || watched_ != 0) return;
  const auto window = static_cast<std::uint32_t>(winId());
  if (x11->Watch(window, [this] { WindowGone(); })) {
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

void QtForm::ReportPointer() {
  const QPointF at = QPointF(mapFromGlobal(QCursor::pos())) * PixelRatio();
  moveSeen_ = true;
  toolkit::RunHandler([&] { events_.MouseMove(0, 0, at.x(), at.y()); });
}
