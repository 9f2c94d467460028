#pragma once
// The "Baudrate Tool" page: a UART's baud-rate reload value, its rate error and its routine.
#include "tools/common/ui/CodePage.h"

class QLineEdit;

namespace vor {

class BaudPage : public CodePage {
  Q_OBJECT

 public:
  explicit BaudPage(UserPrompts& prompts, QWidget* parent = nullptr);
  void applyTexts() override;
  MessagePair title() const override;
  void generate(CodeLang lang) override;

  QComboBox* baud;
  QCheckBox* doubled;
  QLineEdit* deviation;
  QComboBox* uart;
  QComboBox* bits;
  QComboBox* generator;
  QComboBox* clock;

 private:
  void uartChanged();
  // The double-rate box follows the generator while UART1 is chosen.
  void generatorChanged();
  std::array<QLabel*, 6> labels_{};
};

}  // namespace vor
