#pragma once
// The plain pages of the tool tabs: read-only text pages whose text is built in or comes from
// the resource archive, in the current language, loaded when first shown and again only after a
// language change.
#include <QWidget>

#include "app/TabTables.h"

class QPlainTextEdit;

namespace vor {

class TextPage : public QWidget {
  Q_OBJECT

 public:
  // An archive text in the current language.
  TextPage(ArchiveText source, QWidget* parent = nullptr);
  // A built-in text in the current language.
  TextPage(const MessagePair& text, QWidget* parent = nullptr);

  // Loads the text when the page has none for the current language yet.
  void ensureLoaded();
  QString text() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* edit_;
  ArchiveText source_{nullptr, nullptr};
  MessagePair builtIn_;
  int loadedLanguage_ = -1;
};

// The archive text in the current language; empty when the entry is missing.
QString archiveText(ArchiveText source);

}  // namespace vor
