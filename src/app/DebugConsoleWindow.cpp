/*
 * Shows the console and passes on what is typed, without running anything itself: Enter emits
 * commandEntered() with the line, and the result comes back through showOutput().
 */
#include "app/DebugConsoleWindow.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/InputTexts.h"
#include "gui/DialogFont.h"
#include "gui/QtText.h"

namespace vor {

DebugConsoleWindow::DebugConsoleWindow(QWidget* parent)
    : QDialog(parent, Qt::Tool),
      help_(new QLabel),
      output_(new QPlainTextEdit),
      input_(new QLineEdit) {
  applyDialogFont(this);
  setModal(false);
  help_->setWordWrap(true);
  help_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  output_->setReadOnly(true);
  output_->setMaximumBlockCount(500);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  output_->setFont(fixed);
  input_->setFont(fixed);
  auto* layout = new QVBoxLayout(this);
  // The three widgets were created without a parent; adding them to the dialog's layout makes the
  // dialog their owner.
  layout->addWidget(help_);
  layout->addWidget(output_, 1);
  layout->addWidget(input_);
  connect(input_, &QLineEdit::returnPressed, this, [this] {
    const QString line = input_->text();
    // Cleared before the signal, so the field is already empty while the command runs; line keeps
    // the text.
    input_->clear();
    emit commandEntered(line);
  });
  // The close button and Escape both end in reject().
  connect(this, &QDialog::rejected, this, &DebugConsoleWindow::closedByUser);
  applyTexts();
  resize(520, 320);
}

void DebugConsoleWindow::applyTexts() {
  setWindowTitle(uiText(input_texts::kConsoleTitle));
  help_->setText(uiText(input_texts::kConsoleHelp));
}

void DebugConsoleWindow::showOutput(const QString& command, const QString& output) {
  output_->appendPlainText(QStringLiteral("> ") + command);
  QString shown = output;
  // appendPlainText() starts a new paragraph itself, so closing line ends would show as blank
  // lines: "SET Variable AS Value\r\n" becomes one line. Leading ones stay.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  while (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
  if (!shown.isEmpty()) output_->appendPlainText(shown);
}

QString DebugConsoleWindow::output() const {
  return output_->toPlainText();
}

}  // namespace vor
