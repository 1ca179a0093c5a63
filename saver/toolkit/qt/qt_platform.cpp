#include "toolkit/qt/qt_platform.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "toolkit/qt/qt_application.h"
#include "toolkit/qt/qt_end_requests.h"
#include "toolkit/qt/qt_form.h"
#include "toolkit/qt/qt_frame_clock.h"
#include "toolkit/qt/qt_picture_box.h"

namespace {

QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

QScreen* PrimaryScreen() { return QGuiApplication::primaryScreen(); }

// Without a session bus, Qt's accessibility bridge asks for one as the
// application starts, and the bus library, finding DBUS_SESSION_BUS_ADDRESS
// unset, launches a bus of its own (dbus-launch), which outlives the program
// and which the program's end waits for. Any address set keeps the library
// from launching one (dbus-launch(1)): for this process only, the per-user
// bus the library would have found at $XDG_RUNTIME_DIR/bus, else an address
// that reaches no bus, so the bridge does without.
void KeepSessionBusFromLaunching() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  std::error_code error;
  if (!runtime.isEmpty() &&
      std::filesystem::is_socket(std::filesystem::path(runtime.toStdString()) / "bus", error)) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus");
  } else {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  }
}

}  // namespace

void InstallFontSubstitutions() {
  for (std::u16string_view name : {toolkit::kFormFont.name, std::u16string_view(u"Arial")}) {
    const QString face = QString::fromStdU16String(std::u16string(name));
    QFont::removeSubstitutions(face);
    QFont::insertSubstitution(face, QStringLiteral("Liberation Sans"));
  }
}

QtPlatform::QtPlatform(int& argc, char** argv) {
  // The saver draws 1:1 in device pixels; Qt must not round the scale factor.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  // Qt's own event dispatcher rather than GLib's: the saver yields several
  // times a tick, and GLib's prepare, poll and check round costs about half
  // as much again per yield. Nothing of ours needs GLib's loop; a user who
  // sets the variable keeps the choice.
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
#if defined(__GLIBC__)
  // Large blocks (the pictures' pixels) always get their own mapping, so that
  // a picture given back returns its memory to the system. Left to itself,
  // glibc raises the bar past every block once freed, and the next picture
  // of that size stays in the heap for good.
  if (std::getenv("MALLOC_MMAP_THRESHOLD_") == nullptr) mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  KeepSessionBusFromLaunching();
  app_ = MakeApplication(argc, argv);
  new QtEndRequests(app_.get());
  // Idle drawings give back their pixels whenever the event loop sleeps.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   app_.get(), [] { QtPictureBox::ReleaseIdle(); });
  wake_ = std::make_unique<QTimer>();
  // A coarse timer may end a wait up to 5 % early.
  wake_->setTimerType(Qt::PreciseTimer);
  wake_->setSingleShot(true);
  InstallFontSubstitutions();
}

QtPlatform::~QtPlatform() {
  if (pointerHidden_) QGuiApplication::restoreOverrideCursor();
}

std::unique_ptr<toolkit::Form> QtPlatform::CreateForm(toolkit::FormEvents& events,
                                                      const toolkit::FormStyle& style) {
  return std::make_unique<QtForm>(events, style);
}

std::unique_ptr<toolkit::PictureBox> QtPlatform::CreatePictureBox(
    const toolkit::PictureSource& source) {
  return std::make_unique<QtPictureBox>(source);
}

void QtPlatform::PresentIfDue() {
  if (!QtFrameClock::Paces()) {
    QtForm::FlushAll();
  } else if (OutputsLit() && !toolkit::ProgramHasEnded()) {
    QtForm::FlushDue(Now());
  }
}

void QtPlatform::WaitOnce(toolkit::TimePoint until) {
  if (until == toolkit::kNever) {
    wake_->stop();
  } else {
    // Qt's timers count whole milliseconds: rounded up, the wait never ends
    // before its time.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Now());
    wake_->start(std::max(left, std::chrono::milliseconds(0)));
  }
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtPlatform::WaitUntil(toolkit::TimePoint until) {
  while (Now() < until && !toolkit::ProgramHasEnded() && OutputsLit()) WaitOnce(until);
}

void QtPlatform::ProcessPendingEvents() {
  // The ticks of one wakeup show their drawing together, once they have
  // all run, unless they have taken longer than a refresh.
  const std::optional<toolkit::TimePoint> batch = Ticks().BatchStarted();
  if (!inFrames_ &&
      (!batch || Now() - *batch >= QtFrameClock::RefreshInterval(PrimaryScreen()))) {
    PresentIfDue();
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtPlatform::ProcessFrameEvents() {
  inFrames_ = QtFrameClock::Paces();
  if (!inFrames_) {
    QtForm::FlushAll();
  } else if (QtForm::AnyPending() && OutputsLit()) {
    // The display takes this picture at the refresh after the last one's,
    // and the frame's yield returns then.
    WaitUntil(QtForm::DisplaysFree());
    if (!toolkit::ProgramHasEnded() && OutputsLit()) {
      QtForm::FlushDue(Now());
      WaitUntil(QtForm::DisplaysTaken());
    }
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtPlatform::WaitForEvents(toolkit::TimePoint until) {
  inFrames_ = false;
  // The program's loop is this wait, not Qt's: what Qt's own loop deletes
  // as it turns (deleteLater) goes here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  PresentIfDue();
  // A drawing that waits for the display goes at its refresh.
  if (QtFrameClock::Paces() && QtForm::AnyPending() && OutputsLit()) {
    until = std::min(until, std::max(Now(), QtForm::DisplaysFree()));
  }
  WaitOnce(until);
  PresentIfDue();
}

toolkit::TimePoint QtPlatform::NextRefresh() { return QtForm::NextRefresh(Now()); }

bool QtPlatform::OutputsLit() { return !QtForm::ShownButUnseen(); }

void QtPlatform::SetPointerHidden(bool hidden) {
  if (hidden == pointerHidden_) return;
  pointerHidden_ = hidden;
  if (hidden) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

double QtPlatform::ScreenWidthTwips() const {
  QScreen* screen = PrimaryScreen();
  return screen->geometry().width() * toolkit::TwipsPerPixel(screen->logicalDotsPerInchX());
}

double QtPlatform::ScreenHeightTwips() const {
  QScreen* screen = PrimaryScreen();
  return screen->geometry().height() * toolkit::TwipsPerPixel(screen->logicalDotsPerInchY());
}

double QtPlatform::TwipsPerPixelX() const {
  return toolkit::TwipsPerPixel(PrimaryScreen()->logicalDotsPerInchX());
}

double QtPlatform::TwipsPerPixelY() const {
  return toolkit::TwipsPerPixel(PrimaryScreen()->logicalDotsPerInchY());
}

void QtPlatform::ShowError(std::u16string_view title, std::u16string_view message) {
  // The saver's window covers the screen, holds the keyboard and the pointer
  // and hides the pointer: none of that may keep the user from the box.
  if (QWidget* grabber = QWidget::keyboardGrabber()) grabber->releaseKeyboard();
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  for (QWidget* widget : QApplication::topLevelWidgets()) widget->hide();
  QtForm::HideAll();
  while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
  pointerHidden_ = false;

  QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(message), QMessageBox::Ok);
  // No translation of Qt's own is loaded: the button's text is given.
  box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

std::unique_ptr<toolkit::Platform> toolkit::CreateDesktopPlatform(int& argc, char** argv) {
  return std::make_unique<QtPlatform>(argc, argv);
}
