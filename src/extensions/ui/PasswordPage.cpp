#include "extensions/ui/PasswordPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "extensions/KeyFiles.h"
#include "extensions/PasswordFiles.h"
#include "gui/QtText.h"
#include "gui/ScrollBody.h"
#include "gui/UserPrompts.h"

namespace vor {

namespace {

constexpr MessagePair kCurrentLabel{"Input current password(0~63 chars)",
                                    "本次下载口令(0~63个字符)"};
constexpr MessagePair kNextLabel{"Set a password for next program(0~63 chars)",
                                 "下次下载口令(0~63个字符)"};
constexpr MessagePair kCurrentTip{
    "If the target chip has a download password, enter it here\r\n"
    "If it has none, leave this empty",
    "若目标芯片已被设置下载口令,请输入下载口令\r\n"
    "若目标芯片未设置下载口令,则不需要输入"};
constexpr MessagePair kNextTip{"Please input a password for next program",
                               "请输入下次下载时的下载口令"};
constexpr MessagePair kOpen{"Open", "打开"};
constexpr MessagePair kSave{"Save", "保存"};
constexpr MessagePair kOpenTip{"Open a password file", "打开下载口令文件"};
constexpr MessagePair kSaveTip{"Save the password data", "保存下载口令数据"};
constexpr MessagePair kShow{"show", "显示"};
constexpr MessagePair kHelp{
    "The function can set a download password\r\nfor the target MCU to protect the MCU do not\r\n"
    "program illegally\r\nThe password max length is 63 chars\r\n\r\nThis function is valid "
    "only for the M8 series\r\nwith firmware V7.2 or higher",
    "此功能可为目标芯片设置下载口令, 防止芯片被非法烧录\r\n口令最长为 63 个字符\r\n"
    "设置了口令的芯片最多允许 5 次错误尝试, 超过后芯片将被锁死\r\n\r\n"
    "此功能仅对固件版本 V7.2 及以上的 M8 系列有效"};
constexpr const char* kFilter = "Text File (*.txt)|*.txt;|All File (*.*)|*.*||";

}  // namespace

PasswordPage::PasswordPage(UserPrompts& prompts, QWidget* parent)
    : QWidget(parent),
      prompts_(prompts),
      currentLabel_(new QLabel),
      nextLabel_(new QLabel),
      current_(new QLineEdit),
      next_(new QLineEdit),
      openCurrent_(new QPushButton),
      saveCurrent_(new QPushButton),
      openNext_(new QPushButton),
      saveNext_(new QPushButton),
      show_(new QCheckBox),
      help_(new QLabel) {
  auto* grid = new QGridLayout(scrollBody(this));
  help_->setWordWrap(true);  // the help follows the page's width instead of widening it
  grid->addWidget(currentLabel_, 0, 0, 1, 3);
  grid->addWidget(current_, 1, 0);
  grid->addWidget(openCurrent_, 1, 1);
  grid->addWidget(saveCurrent_, 1, 2);
  grid->addWidget(nextLabel_, 2, 0, 1, 3);
  grid->addWidget(next_, 3, 0);
  grid->addWidget(openNext_, 3, 1);
  grid->addWidget(saveNext_, 3, 2);
  grid->addWidget(show_, 4, 0);
  grid->addWidget(help_, 5, 0, 1, 3);
  grid->setRowStretch(6, 1);
  for (QLineEdit* box : {current_, next_}) {
    box->setMaxLength(static_cast<int>(kMaxPasswordLength));
    box->setEchoMode(QLineEdit::Password);
  }
  connect(show_, &QCheckBox::toggled, this, [this](bool on) {
    for (QLineEdit* box : {current_, next_})
      box->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
  });
  connect(current_, &QLineEdit::textChanged, this, [this](const QString& text) {
    passwords_.current = text.toStdString();
    next_->setText(text);
  });
  connect(next_, &QLineEdit::textChanged, this,
          [this](const QString& text) { passwords_.next = text.toStdString(); });
  connect(openCurrent_, &QPushButton::clicked, this, [this] { open(true); });
  connect(openNext_, &QPushButton::clicked, this, [this] { open(false); });
  connect(saveCurrent_, &QPushButton::clicked, this, [this] { save(true); });
  connect(saveNext_, &QPushButton::clicked, this, [this] { save(false); });
  retranslate();
  showSettings();
}

void PasswordPage::setPasswords(const DownloadPassword& passwords) {
  passwords_ = passwords;
  showSettings();
}

void PasswordPage::showSettings() {
  // Saved before the current box is set, because that box's handler overwrites passwords_.next.
  // With current "abc" and next "xyz", the first setText turns both into "abc"; the saved "xyz"
  // then restores the next box and passwords_.next.
  const std::string next = passwords_.next;
  current_->setText(QString::fromStdString(passwords_.current));
  next_->setText(QString::fromStdString(next));
}

// Clearing a filled current box empties the next box too, through the handler. The second clear
// matters when the current box is already empty: no signal fires then, and a next password would
// stay behind.
void PasswordPage::clear() {
  current_->clear();
  next_->clear();
}

void PasswordPage::open(bool current) {
  const QString path = prompts_.openFile(this, uiText(kOpen), kFilter, QString());
  if (path.isEmpty()) return;
  const PasswordRead read = readPasswordFile(path.toStdString());
  if (!read) {
    const Language lang = currentLanguage();
    prompts_.message(this, UserPrompts::Icon::Error, window()->windowTitle(),
                     uiText(openFileFailed(path.toStdString()).in(lang) + read.why.in(lang)));
    return;
  }
  (current ? current_ : next_)->setText(QString::fromStdString(*read.password));
}

void PasswordPage::save(bool current) {
  const QString path = prompts_.saveFile(this, uiText(kSave), kFilter, "txt", QString());
  if (path.isEmpty()) return;
  // Read from passwords_, which the handlers keep equal to the boxes, so masking has no effect on
  // what is written.
  const std::string& text = current ? passwords_.current : passwords_.next;
  if (!savePasswordFile(path.toStdString(), text))
    prompts_.message(this, UserPrompts::Icon::Error, window()->windowTitle(),
                     uiText(saveFileFailed(path.toStdString()).in(currentLanguage())));
}

// Sets labels, tips and captions only. The edit boxes' text is left alone, so a language change
// doesn't run the handlers or alter a password.
void PasswordPage::retranslate() {
  currentLabel_->setText(uiText(kCurrentLabel));
  nextLabel_->setText(uiText(kNextLabel));
  current_->setToolTip(uiText(kCurrentTip));
  next_->setToolTip(uiText(kNextTip));
  for (QPushButton* b : {openCurrent_, openNext_}) {
    b->setText(uiText(kOpen));
    b->setToolTip(uiText(kOpenTip));
  }
  for (QPushButton* b : {saveCurrent_, saveNext_}) {
    b->setText(uiText(kSave));
    b->setToolTip(uiText(kSaveTip));
  }
  show_->setText(uiText(kShow));
  help_->setText(uiText(kHelp));
}

}  // namespace vor
