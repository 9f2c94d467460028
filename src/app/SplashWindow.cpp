#include "app/SplashWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResource>
#include <QScreen>
#include <QTimer>

namespace vor {

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent,
              Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
  // close() deletes the window, so it must be created with new and not used after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kWidth, kHeight);
}

void SplashWindow::start() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  // Screens without window opacity (offscreen, some X servers) get the splash without fades.
  const QString platform = QGuiApplication::platformName();
  const bool fades =
      platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
  // Made transparent before show, or the window would flash at full opacity before the fade-in.
  if (fades) setWindowOpacity(0.0);
  show();
  if (fades) fade(1.0, kFadeInMs);
  // Counted from start, so the fade-in is included: 3000 - 1200 leaves about 1800 ms at full
  // opacity, and closing comes near 3800 ms. With this as context, the timer does nothing if the
  // window is destroyed earlier.
  QTimer::singleShot(kShowMs, this, [this, fades] {
    if (fades) fade(0.0, kFadeOutMs);
    QTimer::singleShot(fades ? kFadeOutMs : 0, this, &QWidget::close);
  });
}

void SplashWindow::fade(double to, int ms) {
  // No start value is set, so the animation begins at the current opacity.
  auto* animation = new QPropertyAnimation(this, "windowOpacity", this);
  animation->setDuration(ms);
  animation->setEndValue(to);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

namespace {

// The bytes are the program's own (an uncompressed resource): the image needs no copy of them.
QPixmap loadArtwork() {
  const QResource resource(QString::fromLatin1(kSplashResource));
  constexpr qsizetype kBytes = qsizetype{kSplashWidth} * kSplashHeight * 4;
  if (resource.compressionAlgorithm() != QResource::NoCompression || resource.size() != kBytes)
    return {};
  return QPixmap::fromImage(
      QImage(resource.data(), kSplashWidth, kSplashHeight, kSplashWidth * 4, QImage::Format_RGB32));
}

}  // namespace

// The artwork was drawn when the program was built (artwork/SplashArtwork.cpp).
void SplashWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (artwork_.isNull()) artwork_ = loadArtwork();
  painter.drawPixmap(0, 0, artwork_);
  if (!painted_) {
    painted_ = true;
    emit firstPainted();
  }
}

}  // namespace vor
