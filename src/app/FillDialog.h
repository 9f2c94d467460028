#pragma once
// "Fill Data Block": start and end address (four hex digits) and the fill value (two).
#include <cstdint>

#include <QDialog>

class QLineEdit;

namespace vor {

class FillDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FillDialog(QWidget* parent = nullptr);
  uint32_t start() const;
  uint32_t end() const;
  uint8_t value() const;

  QLineEdit* startField;
  QLineEdit* endField;
  QLineEdit* valueField;
};

// A hex field's value; 0 when empty.
uint32_t hexFieldValue(const QLineEdit* field);
// An entry field that takes up to digits hex digits.
QLineEdit* makeHexField(int digits, QWidget* parent);

}  // namespace vor
