/*
 * Shows a painted splash window whose life runs on timers, so start returns at once. start places
 * and shows the window, fade animates its opacity, and a second timer closes it after the
 * fade-out. Closing also deletes the object.
 */
#include "app/SplashWindow.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

#include "app/QtText.h"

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

// The artwork: a plain gradient with the program's name, drawn rather than shipped.
void SplashWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, width(), height());
  gradient.setColorAt(0, QColor(18, 52, 110));
  gradient.setColorAt(1, QColor(40, 120, 190));
  painter.fillRect(rect(), gradient);
  painter.setPen(Qt::white);
  QFont title = font();
  title.setPixelSize(54);
  title.setBold(true);
  painter.setFont(title);
  painter.drawText(rect().adjusted(36, 20, 0, -60), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("VOR-ISP"));
  QFont small = font();
  small.setPixelSize(16);
  painter.setFont(small);
  painter.drawText(rect().adjusted(40, 110, -24, -20), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("In-system programming for M1..M8 microcontrollers   V") +
                       QStringLiteral(VOR_VERSION));
}

}  // namespace vor
