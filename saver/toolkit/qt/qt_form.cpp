#include "toolkit/qt/qt_form.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QExposeEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "toolkit/qt/qt_platform.h"
#include "toolkit/qt/x11_watch.h"

namespace {

QColor ToQColor(toolkit::Color c) { return QColor(c.r, c.g, c.b); }

QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

int ButtonsOf(Qt::MouseButtons buttons) {
  return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
         (buttons & Qt::MiddleButton ? 4 : 0);
}

int ShiftOf(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
         (modifiers & Qt::AltModifier ? 4 : 0);
}

constexpr double kMetresPerInch = 0.0254;
// The saver takes the keyboard and the pointer once its window is mapped;
// until the server has mapped it a grab fails, so it is tried again, and
// for as long as the form is shown, since another client may hold them.
constexpr int kGrabAttempts = 100;
constexpr int kGrabRetryMs = 20;
constexpr int kGrabRetryLaterMs = 250;

// Every form alive, for the platform's flush.
std::vector<QtForm*>& Forms() {
  static std::vector<QtForm*> forms;
  return forms;
}

}  // namespace

class QtForm::FormSurface : public toolkit::Surface {
 public:
  explicit FormSurface(QtForm& form) : form_(form) {}
  void Changed(int x, int y, int width, int height) override {
    form_.SurfaceChanged(x, y, width, height);
  }

 private:
  QtForm& form_;
};

QtForm::QtForm(toolkit::FormEvents& events, const toolkit::FormStyle& style)
    : FormState(style.backColor),
      events_(events),
      style_(style),
      surface_(std::make_unique<FormSurface>(*this)),
      font_(ToQString(TextFont().name)) {
  FontChanged();
  onWayland_ = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  setSurfaceType(QSurface::RasterSurface);
  setTitle(ToQString(toolkit::kProductTitle));
  // A place the host gives is never asked of this backend: the platform
  // names no window of another program's (QtPlatform), so the start-up
  // refuses a hosted saver before it makes the form.
  if (style.borderless) {
    // Over panels and docks, with no task-bar entry: on X, Qt leaves the
    // window manager out altogether.
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
             Qt::X11BypassWindowManagerHint);
  }
  Forms().push_back(this);
  // On another screen the backing store may take another scale: it is
  // sized anew and painted whole.
  connect(this, &QWindow::screenChanged, this, [this] {
    if (!storeReady_) return;
    AttachToStore();
    if (isVisible()) pending_ = QRegion(0, 0, surface_->Width(), surface_->Height());
  });
}

QtForm::~QtForm() {
  std::erase(Forms(), this);
  if (watched_ != 0) {
    if (X11Watch* x11 = X11Watch::Get()) x11->Unwatch(watched_);
  }
}

void QtForm::FlushAll() {
  for (QtForm* form : Forms()) form->FlushChanges();
}

void QtForm::FlushDue(TimePoint now) {
  for (QtForm* form : Forms()) {
    if (now >= form->frames_.Taken()) form->FlushChanges();
  }
}

bool QtForm::AnyPending() {
  return std::any_of(Forms().begin(), Forms().end(),
                     [](const QtForm* form) { return !form->pending_.isEmpty(); });
}

QtForm::TimePoint QtForm::DisplaysFree() {
  TimePoint free{};
  for (const QtForm* form : Forms()) {
    if (!form->pending_.isEmpty() && form->isExposed()) {
      free = std::max(free, form->frames_.Taken());
    }
  }
  return free;
}

QtForm::TimePoint QtForm::DisplaysTaken() {
  TimePoint taken{};
  for (const QtForm* form : Forms()) {
    if (form->isExposed()) taken = std::max(taken, form->frames_.Taken());
  }
  return taken;
}

QtForm::TimePoint QtForm::NextRefresh(TimePoint now) {
  TimePoint next = now;
  if (!QtFrameClock::Paces()) return next;
  for (const QtForm* form : Forms()) {
    if (!form->isExposed()) continue;
    const TimePoint free = std::max(now, form->frames_.Taken());
    // A drawing not handed over yet goes then, and the next after it.
    next = std::max(next, form->pending_.isEmpty()
                              ? free
                              : form->frames_.TakenIfPresented(
                                    free, QtFrameClock::RefreshInterval(form->screen())));
  }
  return next;
}

bool QtForm::ShownButUnseen() {
  bool shown = false;
  for (const QtForm* form : Forms()) {
    if (form->unloaded_ || !form->isVisible()) continue;
    if (form->isExposed()) return false;
    shown = true;
  }
  return shown;
}

void QtForm::HideAll() {
  for (QtForm* form : Forms()) {
    form->ReleaseInput();
    form->hide();
  }
}

bool QtForm::UnloadAll() {
  bool any = false;
  for (QtForm* form : std::vector<QtForm*>(Forms())) {
    const auto& alive = Forms();
    if (std::find(alive.begin(), alive.end(), form) == alive.end()) continue;
    if (form->unloaded_ || !form->isVisible()) continue;
    any = true;
    toolkit::RunHandler([form] { form->Unload(); });
  }
  return any;
}

// The screen's ratio: a window's own is only known once the window exists,
// and the surface is sized before.
double QtForm::PixelRatio() const { return screen()->devicePixelRatio(); }

void QtForm::Move(double left, double top, double width, double height) {
  QScreen* s = QGuiApplication::primaryScreen();
  const double perPixelX = toolkit::TwipsPerPixel(s->logicalDotsPerInchX());
  const double perPixelY = toolkit::TwipsPerPixel(s->logicalDotsPerInchY());
  QRect geometry(toolkit::TwipsToPixels(left, perPixelX), toolkit::TwipsToPixels(top, perPixelY),
                 toolkit::TwipsToPixels(width, perPixelX),
                 toolkit::TwipsToPixels(height, perPixelY));
  if (style_.coverScreens) geometry.translate(s->geometry().topLeft());
  TakeGeometry(geometry);
}

bool QtForm::TakeGeometry(const QRect& geometry) {
  setGeometry(geometry);
  const double ratio = PixelRatio();
  const int deviceWidth = static_cast<int>(std::lround(geometry.width() * ratio));
  const int deviceHeight = static_cast<int>(std::lround(geometry.height() * ratio));
  if (deviceWidth == surface_->Width() && deviceHeight == surface_->Height()) return false;
  surface_->Reset(deviceWidth, deviceHeight, BackColor());
  if (storeReady_) AttachToStore();
  return true;
}

// The surface keeps its own pixels, and each flush paints what changed into
// the store between beginPaint and endPaint: Qt promises the store's image
// only there (a store may take turns between buffers, as Qt's Wayland one
// does, or make its image anew at any beginPaint).
void QtForm::AttachToStore() {
  store_->resize(geometry().size());
  pending_ = QRegion(0, 0, surface_->Width(), surface_->Height());
}

QImage QtForm::WindowImage() const {
  if (!storeReady_) return QImage();
  const auto* image = dynamic_cast<const QImage*>(store_->paintDevice());
  if (image == nullptr) return QImage();
  QImage copy = image->copy();
  copy.setDevicePixelRatio(1);
  return copy.convertToFormat(QImage::Format_RGB32);
}

void QtForm::Show() {
  if (unloaded_) return;
  if (!isVisible()) {
    if (!store_) {
      store_ = std::make_unique<QBackingStore>(this);
      // On X the store has its image at once. Qt's Wayland store makes its
      // buffer only for a window the compositor has shown, and a paint
      // before that crashes inside Qt: there the surface keeps its own
      // pixels until the first expose.
      if (!onWayland_) {
        storeReady_ = true;
        AttachToStore();
      }
    }
    show();
    raise();
    requestActivate();
    WatchWindow();
    if (style_.coverScreens) FollowScreens();
    if (style_.takeAllInput) GrabInput(0);
  }
  if (!activated_ && !unloaded_) {
    activated_ = true;
    events_.Activate();
  }
}

void QtForm::GrabInput(int attempt) {
  // Wayland gives no client a grab (Qt's plugin only warns at each try):
  // the compositor decides where input goes.
  if (unloaded_ || !isVisible() || onWayland_) return;
  const bool done = setKeyboardGrabEnabled(true) && setMouseGrabEnabled(true);
  if (!done) {
    // Until the window is mapped, and while another client holds the input
    // (an open menu, a locker), the grab fails; the window still hears what
    // Qt passes it meanwhile.
    QTimer::singleShot(attempt < kGrabAttempts ? kGrabRetryMs : kGrabRetryLaterMs, this,
                       [this, attempt] { GrabInput(attempt + 1); });
    return;
  }
  // A window that appears under a resting pointer hears of the pointer on
  // other systems at once; X says nothing until it moves. Report where it
  // rests, so that the very first real movement already counts as one.
  if (!moveSeen_) ReportPointer();
}

void QtForm::ReleaseInput() {
  if (!isVisible() || onWayland_) return;
  setKeyboardGrabEnabled(false);
  setMouseGrabEnabled(false);
}

void QtForm::SetTopmost() {
  // The flag is set before the window is first shown; changing flags on a
  // shown window would recreate it, so a shown window is only raised.
  if (!isVisible() && !(flags() & Qt::WindowStaysOnTopHint)) {
    setFlag(Qt::WindowStaysOnTopHint);
  }
  raise();
}

void QtForm::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  ReleaseInput();
  hide();
  events_.Unload();
}

double QtForm::ScaleWidth() const { return surface_->Width(); }
double QtForm::ScaleHeight() const { return surface_->Height(); }

void QtForm::FontChanged() {
  font_.setFamily(ToQString(TextFont().name));
  font_.setPointSizeF(TextFont().points);
  font_.setBold(TextFont().bold);
}

QImage QtForm::DrawingImage() {
  QImage image(reinterpret_cast<uchar*>(surface_->Bits()), surface_->Width(), surface_->Height(),
               surface_->Width() * 4, QImage::Format_RGB32);
  QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  image.setDotsPerMeterX(static_cast<int>(std::lround(s->logicalDotsPerInchX() / kMetresPerInch)));
  image.setDotsPerMeterY(static_cast<int>(std::lround(s->logicalDotsPerInchY() / kMetresPerInch)));
  return image;
}

double QtForm::TextHeight(std::u16string_view) const {
  // The height of a line in the font, whatever the text.
  QImage image = const_cast<QtForm*>(this)->DrawingImage();
  return std::ceil(QFontMetricsF(font_, &image).height());
}

double QtForm::TextWidth(std::u16string_view text) const {
  QImage image = const_cast<QtForm*>(this)->DrawingImage();
  return std::ceil(QFontMetricsF(font_, &image).horizontalAdvance(ToQString(text)));
}

void QtForm::PaintText(double x, double y, std::u16string_view text) {
  if (surface_->Width() <= 0 || surface_->Height() <= 0) return;
  QImage image = DrawingImage();
  {
    QPainter painter(&image);
    painter.setFont(font_);
    painter.setPen(ToQColor(ForeColor()));
    const QFontMetricsF metrics(font_, &image);
    painter.drawText(QPointF(x, y + metrics.ascent()), ToQString(text));
  }
  const int width = static_cast<int>(TextWidth(text)) + 2;
  SurfaceChanged(static_cast<int>(x) - 1, static_cast<int>(y), width + 1,
                 static_cast<int>(TextHeight(text)) + 1);
}

toolkit::Hdc QtForm::Handle() { return surface_.get(); }

void QtForm::SurfaceChanged(int x, int y, int width, int height) {
  // Only noted: the pixels reach the screen with the next picture. A hidden
  // window shows everything when it is next exposed.
  if (!isVisible()) return;
  pending_ += QRect(x, y, width, height);
}

void QtForm::FlushChanges() {
  if (pending_.isEmpty()) return;
  QRegion changed;
  changed.swap(pending_);
  if (!isExposed()) return;
  Present(changed);
  frames_.Presented(QtFrameClock::Clock::now(), QtFrameClock::RefreshInterval(screen()));
}

void QtForm::Present(const QRegion& region) {
  if (!storeReady_ || surface_->Width() == 0 || surface_->Height() == 0) return;
  const double ratio = PixelRatio();
  const QRect bounds(QPoint(0, 0), geometry().size());
  QRegion logical;
  if (ratio == 1.0) {
    logical = region & bounds;
  } else {
    for (const QRect& r : region) {
      const int left = static_cast<int>(std::floor(r.x() / ratio));
      const int top = static_cast<int>(std::floor(r.y() / ratio));
      const int right = static_cast<int>(std::ceil((r.x() + r.width()) / ratio));
      const int bottom = static_cast<int>(std::ceil((r.y() + r.height()) / ratio));
      logical += QRect(left, top, right - left, bottom - top) & bounds;
    }
  }
  if (logical.isEmpty()) return;
  store_->beginPaint(logical);
  {
    // The image stays at ratio 1 so that the source rectangle is in its
    // pixels: a logical target over a device-sized source maps 1:1.
    QPainter painter(store_->paintDevice());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QImage image(reinterpret_cast<const uchar*>(surface_->Bits()), surface_->Width(),
                       surface_->Height(), surface_->Width() * 4, QImage::Format_RGB32);
    for (const QRect& target : logical) {
      const QRectF source(target.x() * ratio, target.y() * ratio, target.width() * ratio,
                          target.height() * ratio);
      painter.drawImage(QRectF(target), image, source);
    }
  }
  store_->endPaint();
  store_->flush(logical);
}

void QtForm::exposeEvent(QExposeEvent*) {
  if (!isExposed()) return;
  if (store_ && !storeReady_) {
    storeReady_ = true;
    AttachToStore();
  }
  pending_ = QRegion();
  Present(QRegion(0, 0, surface_->Width(), surface_->Height()));
}

void QtForm::keyPressEvent(QKeyEvent* event) {
  event->accept();
  toolkit::RunHandler([&] { events_.KeyDown(event->key(), ShiftOf(event->modifiers())); });
}

void QtForm::mousePressEvent(QMouseEvent* event) {
  event->accept();
  const double ratio = PixelRatio();
  toolkit::RunHandler([&] {
    events_.MouseDown(ButtonsOf(event->button()), ShiftOf(event->modifiers()),
                      event->position().x() * ratio, event->position().y() * ratio);
  });
}

void QtForm::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  moveSeen_ = true;
  const double ratio = PixelRatio();
  toolkit::RunHandler([&] {
    events_.MouseMove(ButtonsOf(event->buttons()), ShiftOf(event->modifiers()),
                      event->position().x() * ratio, event->position().y() * ratio);
  });
}

bool QtForm::event(QEvent* event) {
  if (event->type() == QEvent::Close) {
    // Closing the window unloads the form; the window stays, hidden, as a
    // closed form's window did.
    event->accept();
    toolkit::RunHandler([&] { Unload(); });
    return true;
  }
  return QWindow::event(event);
}
