#include "app/FillDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "gui/DialogFont.h"
#include "gui/QtText.h"
#include "image/ImageTexts.h"

namespace vor {

uint32_t hexFieldValue(const QLineEdit* field) {
  bool ok = false;
  // Base 16 needs no prefix: "1F" gives 31. An empty field fails to parse and so counts as 0.
  const uint32_t value = field->text().toUInt(&ok, 16);
  return ok ? value : 0;
}

QLineEdit* makeHexField(int digits, QWidget* parent) {
  auto* field = new QLineEdit(QString(digits, QLatin1Char('0')), parent);
  // The lower bound of 0 in the pattern lets the user clear the field before typing. The field is
  // the validator's parent and deletes it.
  field->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,%1}").arg(digits)), field));
  field->setMaxLength(digits);
  field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QLatin1Char('W')) * (digits + 2));
  return field;
}

FillDialog::FillDialog(QWidget* parent) : QDialog(parent) {
  namespace t = image_texts;
  applyDialogFont(this);
  setWindowTitle(uiText(t::kFillTitle));
  startField = makeHexField(4, this);
  endField = makeHexField(4, this);
  valueField = makeHexField(2, this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(uiText(t::kOk));
  buttons->button(QDialogButtonBox::Cancel)->setText(uiText(t::kCancel));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* form = new QFormLayout(this);
  form->addRow(uiText(t::kFillStart), startField);
  form->addRow(uiText(t::kFillEnd), endField);
  form->addRow(uiText(t::kFillData), valueField);
  form->addRow(buttons);
}

uint32_t FillDialog::start() const {
  return hexFieldValue(startField);
}
uint32_t FillDialog::end() const {
  return hexFieldValue(endField);
}
uint8_t FillDialog::value() const {
  // The field holds at most two digits, so the value is at most 0xFF and the cast loses nothing.
  return static_cast<uint8_t>(hexFieldValue(valueField));
}

}  // namespace vor
