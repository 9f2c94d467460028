// Renders the SVG icon as the PNG sizes of the hicolor theme at build time:
//   vor_render_icon ICON.svg OUTDIR SIZE...   writes OUTDIR/SIZExSIZE/apps/<name>.png
#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: vor_render_icon ICON.svg OUTDIR SIZE...\n");
    return 2;
  }
  // No display at build time.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The constructor picks the platform plugin, so the variable above must be set before it runs.
  QGuiApplication app(argc, argv);
  const QString svg = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "vor_render_icon: %s is no SVG image\n", argv[1]);
    return 1;
  }
  // Only the last suffix is replaced: a.b.svg gives a.b.png.
  const QString name = QFileInfo(svg).completeBaseName() + QStringLiteral(".png");
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    // atoi gives 0 for text that is no number, which ends the run here; sizes already written stay
    // on disk.
    if (size <= 0) return 2;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show wherever the icon draws nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    // With OUTDIR icons and size 48 this gives icons/48x48/apps. mkpath also succeeds when the
    // directory exists, so a repeated build passes.
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
    if (!QDir().mkpath(dir) || !image.save(dir + QLatin1Char('/') + name, "PNG")) {
      std::fprintf(stderr, "vor_render_icon: cannot write %s\n", qPrintable(dir + "/" + name));
      return 1;
    }
  }
  return 0;
}
