#include "gui/UserPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

#include "gui/FileFilter.h"
#include "gui/QtText.h"

namespace vor {

void DialogPrompts::message(QWidget* parent, Icon icon, const QString& caption,
                            const QString& text) {
  switch (icon) {
    case Icon::Information:
      QMessageBox::information(parent, caption, text);
      break;
    case Icon::Warning:
      QMessageBox::warning(parent, caption, text);
      break;
    case Icon::Error:
      QMessageBox::critical(parent, caption, text);
      break;
  }
}

bool DialogPrompts::ask(QWidget* parent, const QString& caption, const QString& text) {
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

bool DialogPrompts::askDefaultNo(QWidget* parent, const QString& caption, const QString& text) {
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

QString DialogPrompts::openFile(QWidget* parent, const QString& title, const char* filter,
                                const QString& start) {
  return QFileDialog::getOpenFileName(parent, title, start, qs(dialogFilter(filter)));
}

QString DialogPrompts::saveFile(QWidget* parent, const QString& title, const char* filter,
                                const QString& defaultSuffix, const QString& start) {
  QFileDialog dialog(parent, title, start, qs(dialogFilter(filter)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  if (!start.isEmpty()) dialog.selectFile(start);
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
             ? dialog.selectedFiles().first()
             : QString();
}

}  // namespace vor
