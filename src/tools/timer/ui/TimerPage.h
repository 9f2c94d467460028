#pragma once
// The "Timer Tool" page: a timer's start value for an interval, its deviation and its routine.
#include "tools/common/ui/CodePage.h"

class QLineEdit;

namespace vor {

class TimerPage : public CodePage {
  Q_OBJECT

 public:
  explicit TimerPage(UserPrompts& prompts, QWidget* parent = nullptr);
  void applyTexts() override;
  MessagePair title() const override;
  void generate(CodeLang lang) override;

  QLineEdit* interval;
  QComboBox* unit;
  QLineEdit* deviation;
  QComboBox* timer;
  QComboBox* mode;
  QComboBox* clock;

 private:
  // Refills the mode list for the chosen timer and sets the clock list as the timer wants.
  void timerChanged();
  std::array<QLabel*, 5> labels_{};
};

}  // namespace vor
