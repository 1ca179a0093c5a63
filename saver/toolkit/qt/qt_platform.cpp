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
#include "toolkit/qt/qt_timer.h"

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
  // What a handler draws outside a yield reaches the screen before the
  // event loop next sleeps; idle drawings give back their pixels then.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   app_.get(), [this] { BeforeSleep(); });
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

std::unique_ptr<toolkit::Timer> QtPlatform::CreateTimer(std::function<void()> onTick) {
  return std::make_unique<QtTimer>(std::move(onTick));
}

void QtPlatform::BeforeSleep() {
  if (!awaitingFrame_) inFrames_ = false;
  QtForm::FlushAll();
  QtPictureBox::ReleaseIdle();
}

void QtPlatform::ProcessPendingEvents() {
  if (!inFrames_) QtForm::FlushAll();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtPlatform::ProcessFrameEvents() {
  inFrames_ = QtFrameClock::Paces();
  const auto taken = QtForm::PresentFrames();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (!taken) return;
  awaitingFrame_ = true;
  QtFrameClock::HandleEventsUntil(*taken);
  awaitingFrame_ = false;
}

int QtPlatform::RunEventLoop() {
  if (toolkit::ProgramHasEnded()) return toolkit::ProgramEndStatus();
  const int status = QApplication::exec();
  return toolkit::ProgramHasEnded() ? toolkit::ProgramEndStatus() : status;
}

void QtPlatform::QuitEventLoop(int status) { QCoreApplication::exit(status); }

void QtPlatform::WaitForEvents(toolkit::TimePoint until) {
  QTimer wake;
  wake.setTimerType(Qt::PreciseTimer);
  wake.setSingleShot(true);
  if (until != toolkit::kNever) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Now());
    wake.start(std::max(left, std::chrono::milliseconds(0)));
  }
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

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
