#pragma once
// The "Instruction" page: the 8051 instruction set with lengths and clocks per timing class, and
// the series block under it.
#include "tools/common/ui/CodePage.h"

class QTableWidget;

namespace vor {

class InstructionPage : public ToolPage {
  Q_OBJECT

 public:
  explicit InstructionPage(QWidget* parent = nullptr);
  void applyTexts() override;
  MessagePair title() const override;

  QTableWidget* table;
};

}  // namespace vor
