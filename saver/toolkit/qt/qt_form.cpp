#include "toolkit/qt/qt_form.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include "toolkit/qt/qt_platform.h"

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
// until the server has mapped it a grab fails, so it is tried again.
constexpr int kGrabAttempts = 100;
constexpr int kGrabRetryMs = 20;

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
    : events_(events),
      style_(style),
      surface_(std::make_unique<FormSurface>(*this)),
      backColor_(style.backColor),
      foreColor_(toolkit::SystemColor(toolkit::kColorWindowText)),
      font_(QStringLiteral("MS Sans Serif"), 8) {
  if (style.borderless) {
    // Over panels and docks, with no task-bar entry: the window manager is
    // left out altogether.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::X11BypassWindowManagerHint);
  }
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

QtForm::~QtForm() = default;

double QtForm::PixelRatio() const { return devicePixelRatioF(); }

void QtForm::Move(double left, double top, double width, double height) {
  QScreen* s = QGuiApplication::primaryScreen();
  const double pxPerTwipX = s->logicalDotsPerInchX() / 1440.0;
  const double pxPerTwipY = s->logicalDotsPerInchY() / 1440.0;
  const QRect geometry(static_cast<int>(std::lround(left * pxPerTwipX)),
                       static_cast<int>(std::lround(top * pxPerTwipY)),
                       static_cast<int>(std::lround(width * pxPerTwipX)),
                       static_cast<int>(std::lround(height * pxPerTwipY)));
  setGeometry(geometry);
  const double ratio = PixelRatio();
  const int deviceWidth = static_cast<int>(std::lround(geometry.width() * ratio));
  const int deviceHeight = static_cast<int>(std::lround(geometry.height() * ratio));
  if (deviceWidth != surface_->Width() || deviceHeight != surface_->Height()) {
    surface_->Reset(deviceWidth, deviceHeight, backColor_);
  }
}

void QtForm::Show() {
  if (unloaded_) return;
  if (!isVisible()) {
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
    if (style_.grabInput) {
      grabKeyboard();
      grabMouse();
      GrabInput(kGrabAttempts);
    }
  }
  if (!activated_) {
    activated_ = true;
    events_.Activate();
  }
}

void QtForm::GrabInput(int attemptsLeft) {
  if (unloaded_ || attemptsLeft <= 0) return;
  QWindow* window = windowHandle();
  const bool done = window != nullptr && window->setKeyboardGrabEnabled(true) &&
                    window->setMouseGrabEnabled(true);
  if (!done) {
    QTimer::singleShot(kGrabRetryMs, this, [this, attemptsLeft] { GrabInput(attemptsLeft - 1); });
    return;
  }
  // A window that appears under a resting pointer hears of the pointer on
  // other systems at once; X says nothing until it moves. Report where it
  // rests, so that the very first real movement already counts as one.
  if (!moveSeen_) {
    const QPointF at = QPointF(mapFromGlobal(QCursor::pos())) * PixelRatio();
    moveSeen_ = true;
    RunHandler([&] { events_.MouseMove(0, 0, at.x(), at.y()); });
  }
}

void QtForm::SetTopmost() {
  // The flag is set before the window is first shown; changing flags on a
  // shown window would recreate it, so a shown window is only raised.
  if (!isVisible() && !(windowFlags() & Qt::WindowStaysOnTopHint)) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
  }
  raise();
}

void QtForm::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  releaseKeyboard();
  releaseMouse();
  hide();
  events_.Unload();
}

double QtForm::ScaleWidth() const { return surface_->Width(); }
double QtForm::ScaleHeight() const { return surface_->Height(); }

void QtForm::SetBackColor(toolkit::Color color) {
  backColor_ = color;
  currentX_ = 0;
  currentY_ = 0;
  if (toolkit::ProgramHasEnded()) return;
  surface_->Fill(color);
}

void QtForm::SetForeColor(toolkit::Color color) { foreColor_ = color; }
toolkit::Color QtForm::ForeColor() const { return foreColor_; }
void QtForm::SetFontName(std::u16string_view name) { font_.setFamily(ToQString(name)); }
void QtForm::SetFontSize(double points) { font_.setPointSizeF(points); }
void QtForm::SetFontBold(bool bold) { font_.setBold(bold); }
void QtForm::SetCurrentX(double x) { currentX_ = x; }
void QtForm::SetCurrentY(double y) { currentY_ = y; }
double QtForm::CurrentX() const { return currentX_; }
double QtForm::CurrentY() const { return currentY_; }

QImage QtForm::DrawingImage() {
  QImage image(reinterpret_cast<uchar*>(surface_->Bits()), surface_->Width(), surface_->Height(),
               surface_->Width() * 4, QImage::Format_RGB32);
  QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  const double ratio = PixelRatio();
  image.setDotsPerMeterX(static_cast<int>(std::lround(s->logicalDotsPerInchX() * ratio /
                                                      kMetresPerInch)));
  image.setDotsPerMeterY(static_cast<int>(std::lround(s->logicalDotsPerInchY() * ratio /
                                                      kMetresPerInch)));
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

void QtForm::Print(std::u16string_view text) {
  if (toolkit::ProgramHasEnded()) return;
  const double height = TextHeight(text);
  if (surface_->Width() > 0 && surface_->Height() > 0) {
    QImage image = DrawingImage();
    {
      QPainter painter(&image);
      painter.setFont(font_);
      painter.setPen(ToQColor(foreColor_));
      const QFontMetricsF metrics(font_, &image);
      painter.drawText(QPointF(currentX_, currentY_ + metrics.ascent()), ToQString(text));
    }
    const int width = static_cast<int>(TextWidth(text)) + 2;
    SurfaceChanged(static_cast<int>(currentX_) - 1, static_cast<int>(currentY_),
                   width + 1, static_cast<int>(height) + 1);
  }
  currentX_ = 0;
  currentY_ += height;
}

void QtForm::Line(double x1, double y1, double x2, double y2, toolkit::Color color) {
  toolkit::DrawLine(*surface_, static_cast<int>(std::lround(x1)),
                    static_cast<int>(std::lround(y1)), static_cast<int>(std::lround(x2)),
                    static_cast<int>(std::lround(y2)), color);
}

toolkit::Hdc QtForm::Handle() { return surface_.get(); }

void QtForm::SurfaceChanged(int x, int y, int width, int height) {
  if (!isVisible()) return;
  // update() only schedules: the pixels reach the screen at the next yield.
  const double ratio = PixelRatio();
  const int left = static_cast<int>(std::floor(x / ratio));
  const int top = static_cast<int>(std::floor(y / ratio));
  const int right = static_cast<int>(std::ceil((x + width) / ratio));
  const int bottom = static_cast<int>(std::ceil((y + height) / ratio));
  update(QRect(left, top, right - left, bottom - top));
}

void QtForm::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const double ratio = PixelRatio();
  const QRect target = event->rect();
  if (surface_->Width() == 0 || surface_->Height() == 0) {
    painter.fillRect(target, ToQColor(backColor_));
    return;
  }
  // The image stays at ratio 1 so that the source rectangle is in its
  // pixels: a logical target over a device-sized source maps 1:1.
  const QImage image(reinterpret_cast<const uchar*>(surface_->Bits()), surface_->Width(),
                     surface_->Height(), surface_->Width() * 4, QImage::Format_RGB32);
  const QRectF source(target.x() * ratio, target.y() * ratio, target.width() * ratio,
                      target.height() * ratio);
  painter.drawImage(QRectF(target), image, source);
}

void QtForm::keyPressEvent(QKeyEvent* event) {
  event->accept();
  RunHandler([&] { events_.KeyDown(event->key(), ShiftOf(event->modifiers())); });
}

void QtForm::mousePressEvent(QMouseEvent* event) {
  event->accept();
  const double ratio = PixelRatio();
  RunHandler([&] {
    events_.MouseDown(ButtonsOf(event->button()), ShiftOf(event->modifiers()),
                      event->position().x() * ratio, event->position().y() * ratio);
  });
}

void QtForm::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  moveSeen_ = true;
  const double ratio = PixelRatio();
  RunHandler([&] {
    events_.MouseMove(ButtonsOf(event->buttons()), ShiftOf(event->modifiers()),
                      event->position().x() * ratio, event->position().y() * ratio);
  });
}

void QtForm::closeEvent(QCloseEvent* event) {
  event->accept();
  RunHandler([&] { Unload(); });
}
