/*
 * Puts the option panel's questions on screen as modal boxes. Each call blocks in a nested event
 * loop until the user answers, so the panel can go on with the answer in the next statement.
 */
#include "options/ui/OptionPrompts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace vor {

void DialogOptionPrompts::warn(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::warning(parent, caption, text, QMessageBox::Ok);
}

bool DialogOptionPrompts::ask(QWidget* parent, const QString& caption, const QString& text) {
  // No is the default button and Escape counts as No, so only a deliberate Yes returns true.
  return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> DialogOptionPrompts::input(QWidget* parent, const ConfirmPrompt& prompt) {
  // The dialog sits on the stack and, as parent, deletes its widgets on return.
  QDialog dialog(parent);
  dialog.setWindowTitle(prompt.title);
  auto* layout = new QVBoxLayout(&dialog);
  auto* message = new QLabel(prompt.text, &dialog);
  message->setTextFormat(Qt::PlainText);
  layout->addWidget(message);
  auto* edit = new QLineEdit(&dialog);
  edit->setMaxLength(prompt.maxLength);
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(prompt.okText);
  buttons->button(QDialogButtonBox::Cancel)->setText(prompt.cancelText);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  edit->setFocus();
  // OK on an empty field gives an empty string, which stays distinct from the nullopt of Cancel.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return edit->text();
}

}  // namespace vor
