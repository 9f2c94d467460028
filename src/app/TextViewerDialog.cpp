#include "app/TextViewerDialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/TextPages.h"
#include "gui/DialogFont.h"
#include "gui/QtText.h"

namespace vor {

TextViewerDialog::TextViewerDialog(const MessagePair& title, ArchiveText source, QWidget* parent)
    : QDialog(parent), edit_(new QPlainTextEdit(this)) {
  applyDialogFont(this);
  setWindowTitle(uiText(title));
  edit_->setReadOnly(true);
  edit_->setPlainText(archiveText(source));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Qt gives the Close button the reject role, so this connection is what makes it close the
  // dialog.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(edit_);
  layout->addWidget(buttons);
  // Measured after applyDialogFont, so that the size follows the dialog's font.
  const int unit = fontMetrics().averageCharWidth();
  resize(unit * 90, fontMetrics().height() * 32);
}

QString TextViewerDialog::text() const {
  return edit_->toPlainText();
}

}  // namespace vor
