// Build tool: writes a built-in picture as a PNG file for the X11 backend,
// which reads PNG only. A bitmap keeps its size; the square vector drawing
// is drawn at the size given, large enough to scale down sharp to any box.
//   picture_to_png IN OUT [SIZE]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: picture_to_png IN OUT [SIZE]\n");
    return 2;
  }
  // Fonts and painting need an application, though nothing is shown.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QImage image;
  if (argc > 3) {
    const int size = std::atoi(argv[3]);
    QSvgRenderer drawing(QString::fromLocal8Bit(argv[1]));
    if (!drawing.isValid() || size <= 0) {
      std::fprintf(stderr, "picture_to_png: cannot draw %s\n", argv[1]);
      return 1;
    }
    image = QImage(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawing.render(&painter, QRectF(0, 0, size, size));
  } else {
    image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
  }
  if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "picture_to_png: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
