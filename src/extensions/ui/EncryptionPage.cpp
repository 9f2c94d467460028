#include "extensions/ui/EncryptionPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>

#include "extensions/KeyFiles.h"
#include "gui/QtText.h"
#include "gui/ScrollBody.h"
#include "gui/UserPrompts.h"
#include "support/AtomicFile.h"

namespace vor {

namespace {

constexpr MessagePair kCreate{"Create KEY", "生成新密钥"};
constexpr MessagePair kCreateTip{"Generate a new random key", "重新生成随机的新密钥"};
constexpr MessagePair kLoad{"Load KEY", "打开密钥"};
constexpr MessagePair kLoadTip{"Open a key file", "打开密钥文件"};
constexpr MessagePair kSave{"Save KEY", "保存密钥"};
constexpr MessagePair kSaveTip{"Save the current key to a file", "将当前的密钥保存为密钥文件"};
constexpr MessagePair kEncode{"Encode File", "加密代码"};
constexpr MessagePair kEncodeTip{"Encrypt file using current key", "使用当前的密钥加密文件"};
constexpr MessagePair kUpdate{"Update the user KEY before download user code",
                              "下载用户代码前先更新用户密钥"};
constexpr MessagePair kUpdateTip{
    "Need update the user KEY to MCU before download user code\r\n  Choice    : Update key "
    "before download\r\n  No-Choice : Do not update key",
    "下载用户代码前需要先将用户密钥更新到MCU\r\n  选中    : 下载前更新密钥\r\n  不选 : 不更新密钥"};
constexpr MessagePair kEncrypted{"The code ready to download is encrypted code",
                                 "本次下载的代码为加密代码"};
// The Chinese text also says that below firmware V7.2 an encrypted download cannot use auto
// increment, the user interface or the reset code.
constexpr MessagePair kEncryptedTip{
    "The code ready to download is encrypted code\r\n  Choice    : Yes, it's encrypted, and MCU "
    "will use the built-in user key to decrypt the code automatically\r\n  No-Choice : No, it's "
    "not encrypted, and MCU will program the code directly",
    "本次下载的代码为加密代码\r\n  选中    : 是加密代码, MCU会使用内部的用户密钥自动解密\r\n"
    "  不选 : 不是加密代码, MCU直接写入代码\r\n"
    "固件版本低于V7.2时, 加密下载不能使用自动增量, 用户接口和复位代码功能; V7.2及以上可以使用"};
constexpr MessagePair kShow{"show", "显示"};
constexpr MessagePair kKeyHidden{"A user key is present. Check \"show\" to see it.",
                                 "已有用户密钥. 选中\"显示\"可查看."};
// Fills the text field as long as there is no key. The Chinese text adds the purpose: encrypted
// transfer keeps serial port monitors from seeing the plain code, so the owner can publish
// upgrades as encrypted files.
constexpr MessagePair kHelp{
    "This function only for the following series:\r\n  M8 series (protocol variant 3)\r\n\r\n"
    "How to download encryption code\r\n  1. Load the KEY the MCU holds\r\n  2. Load the "
    "encrypted code file\r\n  3. Check \"The code ready to download is encrypted code\"\r\n"
    "  4. Download\r\n\r\nHow to encrypt code\r\n  1. Create or load a KEY\r\n  2. Encode File\r\n"
    "\r\nHow to update IC internal key\r\n  1. Create or load a KEY\r\n  2. Check \"Update the "
    "user KEY before download user code\"\r\n  3. Download the plain code",
    "此功能仅适用于以下系列:\r\n  M8 系列 (协议变体 3)\r\n\r\n"
    "加密传输可使串口监视工具无法得到明文代码: 产品拥有者在工厂写入明文代码和密钥, "
    "以后以加密文件发布升级.\r\n\r\n如何下载加密代码\r\n  1. 打开芯片中的密钥\r\n"
    "  2. 打开加密的代码文件\r\n  3. 选中\"本次下载的代码为加密代码\"\r\n  4. 下载\r\n\r\n"
    "如何加密代码\r\n  1. 生成或打开密钥\r\n  2. 加密代码\r\n\r\n如何更新芯片内部密钥\r\n"
    "  1. 生成或打开密钥\r\n  2. 选中\"下载用户代码前先更新用户密钥\"\r\n  3. 下载明文代码"};
constexpr MessagePair kOpenKeyTitle{"Open Key File", "打开密钥文件"};
constexpr MessagePair kSaveKeyTitle{"Save KEY Data", "保存密钥数据"};
constexpr MessagePair kOpenSourceTitle{"Open Source File", "打开源文件(未加密)"};
constexpr MessagePair kSaveEncodedTitle{"Save Encoded Data", "保存加密文件"};
// Label and patterns are separated by | and the list ends in ||. This is not the ;; form of Qt's
// own file dialogs, so the strings go through UserPrompts.
constexpr const char* kKeyFilter = "密钥文件(*.k)|*.k||";
constexpr const char* kSourceFilter = "Intel Hex/Binary (*.hex; *.bin)|*.hex;*.bin|All (*.*)|*.*||";
constexpr const char* kEncodedFilter = "加密文件(*.bin)|*.bin||";

QString folderOf(const QString& path) {
  return QFileInfo(path).absolutePath();
}

}  // namespace

EncryptionPage::EncryptionPage(UserPrompts& prompts, QWidget* parent)
    : QWidget(parent),
      prompts_(prompts),
      create_(new QPushButton),
      load_(new QPushButton),
      save_(new QPushButton),
      encode_(new QPushButton),
      update_(new QCheckBox),
      encrypted_(new QCheckBox),
      show_(new QCheckBox),
      text_(new QPlainTextEdit) {
  auto* grid = new QGridLayout(scrollBody(this));
  grid->addWidget(create_, 0, 0);
  grid->addWidget(load_, 0, 1);
  grid->addWidget(save_, 0, 2);
  grid->addWidget(encode_, 0, 3);
  grid->addWidget(update_, 1, 0, 1, 4);
  grid->addWidget(encrypted_, 2, 0, 1, 4);
  grid->addWidget(show_, 3, 0, 1, 4);
  grid->addWidget(text_, 4, 0, 1, 4);
  grid->setRowStretch(4, 1);
  text_->setReadOnly(true);
  connect(create_, &QPushButton::clicked, this, &EncryptionPage::createKey);
  connect(load_, &QPushButton::clicked, this, &EncryptionPage::loadKey);
  connect(save_, &QPushButton::clicked, this, &EncryptionPage::saveKey);
  connect(encode_, &QPushButton::clicked, this, [this] {
    const Qt::KeyboardModifiers held = QApplication::keyboardModifiers();
    encodeFile(held.testFlag(Qt::ControlModifier) && held.testFlag(Qt::ShiftModifier));
  });
  connect(update_, &QCheckBox::toggled, this, [this](bool on) { settings_.updateKey = on; });
  connect(encrypted_, &QCheckBox::toggled, this, [this](bool on) { settings_.encryptedCode = on; });
  connect(show_, &QCheckBox::toggled, this, [this] { refreshText(); });
  retranslate();
  showSettings();
}

void EncryptionPage::setSettings(const EncryptionSettings& settings) {
  settings_ = settings;
  showSettings();
}

void EncryptionPage::modelChanged() {
  // Unchecking a checked box also clears its flag in settings_ through the toggled handler. The
  // key is not touched.
  update_->setChecked(false);
  encrypted_->setChecked(false);
}

void EncryptionPage::showSettings() {
  key_.reset();
  // Gives no key when the stored one cannot be unwrapped; the page then looks as if none had been
  // supplied.
  if (settings_.keyPresent) key_ = UserKey::fromWrapped(settings_.key);
  settings_.keyPresent = key_.has_value();
  // Read before keyChanged(), which can uncheck update_ and, through its handler, clear
  // settings_.updateKey.
  const bool update = settings_.updateKey;
  encrypted_->setChecked(settings_.encryptedCode);
  keyChanged();
  update_->setChecked(update && key_.has_value());
}

// Must follow each change of key_; otherwise settings_ would keep offering the previous key to a
// download. Without a key the old bytes stay in settings_.key, so readers have to test keyPresent
// first.
void EncryptionPage::keyChanged() {
  const bool present = key_.has_value();
  settings_.keyPresent = present;
  if (present) settings_.key = key_->k;
  save_->setEnabled(present);
  encode_->setEnabled(present);
  update_->setEnabled(present);
  if (!present) update_->setChecked(false);
  // With a key present the field is disabled, so a shown key cannot be selected with the mouse;
  // the help text stays usable.
  text_->setEnabled(!present);
  refreshText();
}

void EncryptionPage::refreshText() {
  // The missing key is tested first, so the help appears even while "show" is checked and key_ is
  // not dereferenced when empty.
  if (!key_)
    text_->setPlainText(uiText(kHelp));
  else if (show_->isChecked())
    text_->setPlainText(uiText(keyText(key_->k)));
  else
    text_->setPlainText(uiText(kKeyHidden));
}

void EncryptionPage::fail(const OwnedMessage& message) {
  prompts_.message(this, UserPrompts::Icon::Error, window()->windowTitle(),
                   uiText(message.in(currentLanguage())));
}

void EncryptionPage::createKey() {
  std::optional<UserKey> key = createUserKey();
  if (!key) return;  // no random source: the old key stays
  // Replaces the current key at once for settings_ and for encoding; a key file is written only by
  // saveKey().
  key_ = key;
  keyChanged();
}

void EncryptionPage::loadKey() {
  const QString path = prompts_.openFile(this, uiText(kOpenKeyTitle), kKeyFilter, keyFolder_);
  if (path.isEmpty()) return;
  std::optional<UserKey> key = loadKeyFile(path.toStdString());
  // A file that yields no key leaves the current key in use. Forgetting the folder keeps the next
  // dialog from starting there again.
  if (!key) {
    keyFolder_.clear();
    fail(openFileFailed(path.toStdString()));
    return;
  }
  keyFolder_ = folderOf(path);
  key_ = key;
  keyChanged();
}

void EncryptionPage::saveKey() {
  // The button is disabled without a key, but the method is public and dereferences key_ below.
  if (!key_) return;
  const QString path = prompts_.saveFile(this, uiText(kSaveKeyTitle), kKeyFilter, "k", keyFolder_);
  if (path.isEmpty()) return;
  // The folder is remembered even when the write then fails, so a second try opens in the same
  // place.
  keyFolder_ = folderOf(path);
  if (!saveKeyFile(path.toStdString(), *key_)) fail(saveFileFailed(path.toStdString()));
}

// Asks for the source, reads it, and only then asks for the output, so an unreadable source ends
// the run before a target is chosen. Cancelling either dialog ends it without a message or a file.
void EncryptionPage::encodeFile(bool internal) {
  // The internal mode does not depend on the user key and may run without one.
  if (!key_ && !internal) return;
  const QString source =
      prompts_.openFile(this, uiText(kOpenSourceTitle), kSourceFilter, sourceFolder_);
  if (source.isEmpty()) return;
  std::optional<std::vector<uint8_t>> plain = readSourceFile(source.toStdString(), nullptr);
  if (!plain) {
    fail({std::string(kFileOpenFailed.en), std::string(kFileOpenFailed.zh)});
    return;
  }
  sourceFolder_ = folderOf(source);
  // The internal mode marks itself in the dialog title, in Chinese whatever the interface language
  // is.
  const QString title = internal ? qs("保存加密文件 (内部)") : uiText(kSaveEncodedTitle);
  const QString out = prompts_.saveFile(this, title, kEncodedFilter, "bin", outputFolder_);
  if (out.isEmpty()) return;
  outputFolder_ = folderOf(out);
  // The empty UserKey can only stand in for the internal mode, since the check at the top has
  // already turned away a user-key run without a key.
  std::vector<uint8_t> bytes = encodeBytes(internal ? EncodeMode::Internal : EncodeMode::UserKey,
                                           key_.value_or(UserKey{}), *plain);
  if (!atomicWriteFile(out.toStdString(), bytes)) fail(saveFileFailed(out.toStdString()));
}

void EncryptionPage::retranslate() {
  create_->setText(uiText(kCreate));
  create_->setToolTip(uiText(kCreateTip));
  load_->setText(uiText(kLoad));
  load_->setToolTip(uiText(kLoadTip));
  save_->setText(uiText(kSave));
  save_->setToolTip(uiText(kSaveTip));
  encode_->setText(uiText(kEncode));
  encode_->setToolTip(uiText(kEncodeTip));
  update_->setText(uiText(kUpdate));
  update_->setToolTip(uiText(kUpdateTip));
  encrypted_->setText(uiText(kEncrypted));
  encrypted_->setToolTip(uiText(kEncryptedTip));
  show_->setText(uiText(kShow));
  // The text field holds translated text too, and which one depends on the key and on "show", so
  // it is rebuilt rather than set here.
  refreshText();
}

}  // namespace vor
