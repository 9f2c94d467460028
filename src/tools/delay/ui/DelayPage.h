#pragma once
// The "Delay Tool" page: a busy-wait delay routine for a clock, a length and a timing class.
#include "tools/common/ui/CodePage.h"

class QLineEdit;

namespace vor {

class DelayPage : public CodePage {
  Q_OBJECT

 public:
  explicit DelayPage(UserPrompts& prompts, QWidget* parent = nullptr);
  void applyTexts() override;
  MessagePair title() const override;
  void generate(CodeLang lang) override;

  QLineEdit* interval;
  QComboBox* unit;
  QComboBox* timingClass;
  QLabel* series;

 private:
  void showSeries();
  QLabel* intervalLabel_;
  QLabel* classLabel_;
};

}  // namespace vor
