#pragma once
// What the three code calculator pages share: the frequency list, the output with its writer, the
// C-Code / ASM-Code / Copy Code buttons (with an SDCC box that turns them into SDCC C and SDCC
// assembly), the page's title for its own window, and the language refresh.
#include <QWidget>

#include "support/MessagePair.h"
#include "tools/common/CalcText.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vor {

class UserPrompts;

// A page of the tool tabs that re-applies its texts when the language changes.
class ToolPage : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  virtual void applyTexts() = 0;
  // The title of the page's own window.
  virtual MessagePair title() const = 0;
};

class CodePage : public ToolPage {
  Q_OBJECT

 public:
  static constexpr int kMinimumWidth = 460;
  static constexpr int kMinimumHeight = 341;

  void applyTexts() override;
  // Writes the routine in the chosen language; on failure tells the user and keeps the output.
  virtual void generate(CodeLang lang) = 0;
  void copyCode();

  QComboBox* frequency;
  QPlainTextEdit* output;
  QPushButton* cCode;
  QPushButton* asmCode;
  QPushButton* copy;
  QCheckBox* sdcc;

 protected:
  CodePage(UserPrompts& prompts, QWidget* parent);
  // Replaces the output (CR LF ends are the generator's) and scrolls to its end.
  void showOutput(const std::string& text);
  void warn(const MessagePair& caption, const OwnedMessage& text);
  // The frequency box with its unit, for a row of controls_.
  QHBoxLayout* frequencyRow();
  // Called when controls_ has its columns: the ones after them take the spare width.
  void finishControls(int columns);
  QGridLayout* controls_;  // the page's own inputs, above the output
  QLabel* frequencyLabel_;
  QLabel* mhz_;

 private:
  UserPrompts& prompts_;
};

// The frequency presets (MHz; the third is chosen at start) and an editable list of them.
QComboBox* frequencyList(QWidget* parent);

}  // namespace vor
