// Build step: renders the splash artwork into the file named by the first argument as bare
// 32-bit pixels (QImage::Format_RGB32, row after row), which the desktop program carries as a
// compressed Qt resource. Bare pixels need no image reader at start: finding one costs more than
// the whole splash.
#include <cstdio>

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include "app/artwork/SplashArtwork.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: render_splash OUT.rgb32\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QImage art = vor::drawSplashArtwork();
  QFile out(QString::fromLocal8Bit(argv[1]));
  const auto bytes = static_cast<qint64>(art.sizeInBytes());
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(reinterpret_cast<const char*>(art.constBits()), bytes) != bytes || !out.flush()) {
    std::fprintf(stderr, "render_splash: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
