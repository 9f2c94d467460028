#include "app/artwork/SplashArtwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

namespace vor {

QImage drawSplashArtwork() {
  QImage image(kSplashWidth, kSplashHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  const QRect area = image.rect();
  QLinearGradient gradient(0, 0, area.width(), area.height());
  gradient.setColorAt(0, QColor(18, 52, 110));
  gradient.setColorAt(1, QColor(40, 120, 190));
  painter.fillRect(area, gradient);
  painter.setPen(Qt::white);
  QFont title;
  title.setPixelSize(54);
  title.setBold(true);
  painter.setFont(title);
  painter.drawText(area.adjusted(36, 20, 0, -60), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("VOR-ISP"));
  QFont small;
  small.setPixelSize(16);
  painter.setFont(small);
  painter.drawText(area.adjusted(40, 110, -24, -20), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("In-system programming for M1..M8 microcontrollers   V") +
                       QStringLiteral(VOR_VERSION));
  return image;
}

}  // namespace vor
