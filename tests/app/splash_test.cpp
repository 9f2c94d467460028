// The splash shows the artwork drawn at build time, from the program's own bytes, and says once
// that it has been painted (the start-up report and benchmark wait for that).
#include <QResource>
#include <QSignalSpy>
#include <QTest>

#include "app/SplashWindow.h"

class SplashTest : public QObject {
  Q_OBJECT

 private slots:
  void paintsTheBuiltArtworkAndReportsTheFirstPaintOnce() {
    const QResource resource(QString::fromLatin1(vor::kSplashResource));
    QVERIFY2(resource.isValid(), "the splash artwork is not in the program");
    const QImage artwork(resource.data(), vor::kSplashWidth, vor::kSplashHeight,
                         vor::kSplashWidth * 4, QImage::Format_RGB32);

    vor::SplashWindow splash;
    QSignalSpy painted(&splash, &vor::SplashWindow::firstPainted);
    const QImage shown = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), artwork.size());
    QCOMPARE(shown, artwork);
    // Not one flat colour: the build drew something.
    QVERIFY(artwork.pixel(0, 0) != artwork.pixel(vor::kSplashWidth - 1, vor::kSplashHeight - 1));

    splash.grab();
    QCOMPARE(painted.count(), 1);
  }
};

QTEST_MAIN(SplashTest)
#include "splash_test.moc"
