#pragma once
// A buffer tab's page: the hex view, the size-choice list (when the model offers one for this
// area), the length and checksum displays and the Fill, Clear and Save buttons.
#include <QWidget>

#include "model/SizeChoice.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace vor {

class HexEdit;

class BufferPage : public QWidget {
  Q_OBJECT

 public:
  enum class Area { Code, Eeprom };
  BufferPage(Area area, QWidget* parent = nullptr);

  Area area() const { return area_; }
  void applyTexts();
  // Shows the list with the choice's entries on entry 0, or hides it when the choice is not
  // for this area.
  void showSizeChoice(const SizeChoice& choice);
  void showValues(const QString& length, const QString& checksum);

  HexEdit* view = nullptr;
  QLabel* sizeChoiceLabel = nullptr;
  QComboBox* sizeChoice = nullptr;
  QLabel* lengthLabel = nullptr;
  QLabel* lengthValue = nullptr;
  QLabel* checksumLabel = nullptr;
  QLabel* checksumValue = nullptr;
  QPushButton* fill = nullptr;
  QPushButton* clear = nullptr;
  QPushButton* save = nullptr;

 private:
  Area area_;
};

}  // namespace vor
