#include "app/production/BarChart.h"

#include <algorithm>

#include <QPainter>

#include "gui/QtText.h"

namespace vor {

namespace {

const QColor kOkColour(0x4C, 0xAF, 0x50);
const QColor kFailedColour(0xE5, 0x39, 0x35);

}  // namespace

BarChart::BarChart(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(100);
}

void BarChart::setBars(std::vector<Bar> bars) {
  bars_ = std::move(bars);
  update();
}

long long BarChart::scaleTop(long long largest) {
  if (largest <= 0) return 1;
  long long power = 1;
  while (power * 10 <= largest) power *= 10;
  for (long long step : {1LL, 2LL, 5LL, 10LL})
    if (step * power >= largest) return step * power;
  return 10 * power;
}

void BarChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  const QFontMetrics fm = fontMetrics();
  long long largest = 0;
  for (const Bar& b : bars_) largest = std::max(largest, b.ok + b.failed);
  const long long top = scaleTop(largest);
  const QString topText = QString::number(top);
  const int left = fm.horizontalAdvance(topText) + 8;
  const int bottom = height() - fm.height() - 6;
  const int plotTop = fm.height() / 2 + 4;
  const int plotHeight = std::max(1, bottom - plotTop);
  p.setPen(palette().color(QPalette::Text));
  p.drawLine(left, plotTop, left, bottom);
  p.drawLine(left, bottom, width() - 4, bottom);
  p.drawText(QRect(0, plotTop - fm.height() / 2, left - 4, fm.height()),
             Qt::AlignRight | Qt::AlignVCenter, topText);
  p.drawText(QRect(0, bottom - fm.height() / 2, left - 4, fm.height()),
             Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
  if (bars_.empty()) return;
  const double slot = static_cast<double>(width() - left - 8) / static_cast<double>(bars_.size());
  const int barWidth = std::max(2, static_cast<int>(slot * 0.7));
  // Labels only as often as they fit side by side.
  int widest = 1;
  for (const Bar& b : bars_) widest = std::max(widest, fm.horizontalAdvance(qs(b.label)));
  const int every = std::max(1, static_cast<int>((widest + 8) / std::max(1.0, slot)) + 1);
  for (size_t i = 0; i < bars_.size(); ++i) {
    const Bar& b = bars_[i];
    const int x =
        left + 4 + static_cast<int>(slot * static_cast<double>(i) + (slot - barWidth) / 2);
    const int okHeight = static_cast<int>(plotHeight * b.ok / top);
    const int failedHeight = static_cast<int>(plotHeight * b.failed / top);
    p.fillRect(x, bottom - okHeight, barWidth, okHeight, kOkColour);
    p.fillRect(x, bottom - okHeight - failedHeight, barWidth, failedHeight, kFailedColour);
    if (i % static_cast<size_t>(every) == 0) {
      const int labelWidth = static_cast<int>(slot * every);
      p.drawText(QRect(x + barWidth / 2 - labelWidth / 2, bottom + 3, labelWidth, fm.height()),
                 Qt::AlignHCenter | Qt::AlignTop, qs(b.label));
    }
  }
}

}  // namespace vor
