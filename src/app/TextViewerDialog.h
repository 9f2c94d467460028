#pragma once
// The modal viewer of "Notice" and "Release Help": an archive text in the current language.
#include <QDialog>

#include "app/TabTables.h"
#include "support/MessagePair.h"

class QPlainTextEdit;

namespace vor {

class TextViewerDialog : public QDialog {
  Q_OBJECT

 public:
  TextViewerDialog(const MessagePair& title, ArchiveText source, QWidget* parent = nullptr);
  QString text() const;

 private:
  QPlainTextEdit* edit_;
};

}  // namespace vor
