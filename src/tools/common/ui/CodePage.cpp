/*
 * Supplies the widgets and actions the code calculator pages have in common. A click on C-Code or
 * ASM-Code is combined with the SDCC box into one of four languages and passed to the page's own
 * generate, which answers through showOutput or warn. The widgets are children of the page, so Qt
 * deletes them with it. There is no layout object: a derived page has to call placeCommon whenever
 * its size changes.
 */
#include "tools/common/ui/CodePage.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include "app/DialogFont.h"
#include "app/QtText.h"
#include "app/UserPrompts.h"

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
  // A typed frequency stays in the edit field and is not added to the presets.
  box->setInsertPolicy(QComboBox::NoInsert);
  for (const char* preset : kPresets) box->addItem(QString::fromLatin1(preset));
  box->setCurrentIndex(2);
  return box;
}

// Leaves the captions empty: applyTexts needs title(), which is still pure virtual while this
// constructor runs. The derived constructor has to call applyTexts once its own widgets exist.
CodePage::CodePage(UserPrompts& prompts, QWidget* parent) : ToolPage(parent), prompts_(prompts) {
  applyDialogFont(this);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  frequencyLabel_ = new QLabel(this);
  frequency = frequencyList(this);
  mhz_ = new QLabel(QStringLiteral("MHz"), this);
  output = new QPlainTextEdit(this);
  output->setLineWrapMode(QPlainTextEdit::NoWrap);
  cCode = new QPushButton(this);
  asmCode = new QPushButton(this);
  copy = new QPushButton(this);
  sdcc = new QCheckBox(QStringLiteral("SDCC"), this);
  // Reads the box at the moment of the click, so toggling it alone does not rewrite the output.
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

void CodePage::placeCommon(int outputTop, int bottomGap) {
  const int w = width();
  const int h = height();
  // With a height of 341, a top of 80 and a gap of 35 the output is 226 high and ends at 306, 5
  // above the buttons. A gap below 30 would let it run under them.
  output->setGeometry(5, outputTop, w - 10, h - outputTop - bottomGap);
  cCode->setGeometry(5, h - 30, 80, 25);
  asmCode->setGeometry(95, h - 30, 80, 25);
  copy->setGeometry(185, h - 30, 80, 25);
  sdcc->setGeometry(275, h - 30, 80, 25);
}

}  // namespace vor
