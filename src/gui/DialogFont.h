#pragma once
// The one font of every window: the face "宋体" at 12 pixels when it is installed, otherwise the
// system's sans font that covers Simplified Chinese, at the same size.
#include <QFont>
#include <QStringList>

class QWidget;
class QApplication;

namespace vor {

// The family from what is installed: the preferred face, else the first Chinese-capable
// family with "Sans" or "Hei" in its name, else the first Chinese-capable one, else fallback.
QString chooseDialogFontFamily(const QStringList& installed, const QStringList& chineseCapable,
                               const QString& fallback);

QFont dialogFont();
// Sets the font on the widget; its children take it from there.
void applyDialogFont(QWidget* widget);

// Tooltips as the window's tooltip control shows them: after 1 ms, for 30 s.
inline constexpr int kToolTipShowMs = 30000;
void installToolTipTiming(QApplication& app);

}  // namespace vor
