/*
 * Picks the font shared by the windows and sets the tooltip delays. dialogFont() asks the font
 * database what is installed, lets chooseDialogFontFamily() decide and keeps the result for later
 * calls. The tooltip delay is changed through an application-wide proxy style.
 */
#include "gui/DialogFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>

namespace vor {
namespace {

// In pixels and not points, so the DPI setting plays no part in the size.
constexpr int kDialogFontPixels = 12;
// Two names of one face: a system may list it under its Chinese or its English name.
const QStringList kPreferredFaces{QStringLiteral("宋体"), QStringLiteral("SimSun")};

class ToolTipTiming final : public QProxyStyle {
 public:
  // Overrides the two tooltip delays and passes other hints on, so the look of the underlying
  // style stays.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return 1;
    if (hint == SH_ToolTip_FallAsleepDelay) return kToolTipShowMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Every tooltip stays 30 s instead of a time that depends on its length.
class ToolTipKeeper final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->toolTip().isEmpty()) return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), widget->toolTip(), widget,
                       QRect(), kToolTipShowMs);
    return true;
  }
};

}  // namespace

QString chooseDialogFontFamily(const QStringList& installed, const QStringList& chineseCapable,
                               const QString& fallback) {
  for (const QString& face : kPreferredFaces) {
    if (installed.contains(face, Qt::CaseInsensitive)) return face;
  }
  // The list order decides between several matches. "Microsoft YaHei" matches through "Hei", for
  // example.
  for (const QString& family : chineseCapable) {
    if (family.contains(QStringLiteral("Sans"), Qt::CaseInsensitive) ||
        family.contains(QStringLiteral("Hei"), Qt::CaseInsensitive))
      return family;
  }
  return chineseCapable.isEmpty() ? fallback : chineseCapable.first();
}

QFont dialogFont() {
  // Built on the first call and reused. The font database needs the application object, so that
  // call must come after it is created; fonts installed later are not noticed.
  static const QFont font = [] {
    const QString family = chooseDialogFontFamily(
        QFontDatabase::families(), QFontDatabase::families(QFontDatabase::SimplifiedChinese),
        QApplication::font().family());
    QFont f(family);
    f.setPixelSize(kDialogFontPixels);
    return f;
  }();
  return font;
}

void applyDialogFont(QWidget* widget) {
  widget->setFont(dialogFont());
}

void installToolTipTiming(QApplication& app) {
  // The application takes ownership of the style. A later setStyle() would replace it and bring
  // back the usual delays.
  app.setStyle(new ToolTipTiming);
}

}  // namespace vor
