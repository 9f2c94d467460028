#include "tools/common/ui/CodePage.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include "gui/DialogFont.h"
#include "gui/QtText.h"
#include "gui/UserPrompts.h"

namespace vor {

namespace {
constexpr MessagePair kCCode{"C-Code", "生成C代码"};
constexpr MessagePair kAsmCode{"ASM-Code", "生成ASM代码"};
constexpr MessagePair kCopyCode{"Copy Code", "复制代码"};
constexpr MessagePair kFrequency{"Frequency", "系统频率"};
constexpr MessagePair kSdccTip{"Write SDCC C and SDCC assembler code instead of Keil's",
                               "生成 SDCC 的 C 代码和汇编代码, 而不是 Keil 的"};
constexpr const char* kPresets[] = {"6.000",   "8.000",  "11.0592", "12.000", "18.432",  "20.000",
                                    "22.1184", "24.000", "27.000",  "30.000", "33.1776", "35.000"};
}  // namespace

QComboBox* frequencyList(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  for (const char* preset : kPresets) box->addItem(QString::fromLatin1(preset));
  box->setCurrentIndex(2);
  // Room for a typed frequency with three more digits than the presets.
  box->setMinimumContentsLength(10);
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  return box;
}

CodePage::CodePage(UserPrompts& prompts, QWidget* parent) : ToolPage(parent), prompts_(prompts) {
  applyDialogFont(this);
  frequencyLabel_ = new QLabel(this);
  frequency = frequencyList(this);
  mhz_ = new QLabel(QStringLiteral("MHz"), this);
  output = new QPlainTextEdit(this);
  output->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The layout sets the page's least size; the output keeps a few lines in any case.
  output->setMinimumHeight(output->fontMetrics().height() * 6);
  cCode = new QPushButton(this);
  asmCode = new QPushButton(this);
  copy = new QPushButton(this);
  sdcc = new QCheckBox(QStringLiteral("SDCC"), this);
  // The page's own inputs on top, the output below them, the buttons at the bottom.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(5, 5, 5, 5);
  controls_ = new QGridLayout;
  controls_->setHorizontalSpacing(8);
  column->addLayout(controls_);
  column->addWidget(output, 1);
  auto* buttons = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{cCode, asmCode, copy, sdcc})
    buttons->addWidget(w);
  buttons->addStretch(1);
  column->addLayout(buttons);
  const auto lang = [this](bool assembly) {
    const bool s = sdcc->isChecked();
    return assembly ? (s ? CodeLang::Sdas : CodeLang::A51) : (s ? CodeLang::Sdcc : CodeLang::C51);
  };
  connect(cCode, &QPushButton::clicked, this, [this, lang] { generate(lang(false)); });
  connect(asmCode, &QPushButton::clicked, this, [this, lang] { generate(lang(true)); });
  connect(copy, &QPushButton::clicked, this, &CodePage::copyCode);
}

void CodePage::applyTexts() {
  setWindowTitle(uiText(title()));
  frequencyLabel_->setText(uiText(kFrequency));
  cCode->setText(uiText(kCCode));
  asmCode->setText(uiText(kAsmCode));
  copy->setText(uiText(kCopyCode));
  sdcc->setToolTip(uiText(kSdccTip));
}

void CodePage::copyCode() {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->setText(output->toPlainText());
  }
}

void CodePage::showOutput(const std::string& text) {
  output->setPlainText(uiText(std::string_view(text)));
  // The maximum is read after the new text is set, since the scroll range depends on it.
  output->verticalScrollBar()->setValue(output->verticalScrollBar()->maximum());
}

void CodePage::warn(const MessagePair& caption, const OwnedMessage& text) {
  prompts_.message(this, UserPrompts::Icon::Warning, uiText(caption),
                   uiText(std::string_view(text.in(currentLanguage()))));
}

QHBoxLayout* CodePage::frequencyRow() {
  auto* row = new QHBoxLayout;
  row->addWidget(frequency);
  row->addWidget(mhz_);
  return row;
}

void CodePage::finishControls(int columns) {
  // The inputs keep their widths; the room to the right stays empty.
  controls_->setColumnStretch(columns, 1);
}

}  // namespace vor
