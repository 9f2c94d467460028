/*
 * Switches Qt's own texts by keeping one translator object and installing or removing it.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace vor {

bool useQtTranslations(Language lang) {
  // Owned by the application, so it goes with it.
  static QPointer<QTranslator> translator;
  // Removal comes before either outcome, so English, or a failed load, leaves no Chinese texts
  // installed.
  if (translator) QCoreApplication::removeTranslator(translator);
  if (lang != Language::Chinese) return true;
  if (!translator) translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace vor
