#pragma once
// The plain pages of the tool tabs: a "coming soon" page for features of later versions, and
// read-only text pages whose text is fixed or comes from the resource archive in the current
// language, loaded when first shown and again only after a language change.
#include <QWidget>

#include "app/TabTables.h"

class QLabel;
class QPlainTextEdit;

namespace vor {

class ComingSoonPage : public QWidget {
  Q_OBJECT

 public:
  explicit ComingSoonPage(QWidget* parent = nullptr);
  void applyTexts();

 private:
  QLabel* label_;
};

class TextPage : public QWidget {
  Q_OBJECT

 public:
  // An archive text in the current language.
  TextPage(ArchiveText source, QWidget* parent = nullptr);
  // A fixed text, the same in both languages.
  TextPage(const QString& text, QWidget* parent = nullptr);

  // Loads the text when the page has none for the current language yet.
  void ensureLoaded();
  QString text() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* edit_;
  ArchiveText source_{nullptr, nullptr};
  int loadedLanguage_ = -1;
};

// The archive text in the current language; empty when the entry is missing.
QString archiveText(ArchiveText source);

}  // namespace vor
