#pragma once
// The "Encryption" page: creates, loads and saves user keys, encrypts code files with the key
// (or, with Ctrl+Shift held, with the fixed internal wrapping) and sets the two download flags.
// The key is shown only when "show" is checked; it never leaves the page otherwise. The page
// owns these settings: a download and a project read them here.
#include <QWidget>
#include <optional>

#include "extensions/Cipher.h"
#include "support/MessagePair.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace vor {

class UserPrompts;

class EncryptionPage final : public QWidget {
  Q_OBJECT

 public:
  explicit EncryptionPage(UserPrompts& prompts, QWidget* parent = nullptr);

  const EncryptionSettings& settings() const { return settings_; }
  // From a project; a wrapped key that is no permutation leaves the page without a key.
  void setSettings(const EncryptionSettings& settings);
  // A new model: both download flags off; the key stays for the life of the window.
  void modelChanged();
  void showSettings();
  void retranslate();
  void createKey();
  void loadKey();
  void saveKey();
  void encodeFile(bool internal);

 private:
  void keyChanged();
  void refreshText();
  void fail(const OwnedMessage& message);

  EncryptionSettings settings_;
  UserPrompts& prompts_;
  std::optional<UserKey> key_;
  QPushButton* create_;
  QPushButton* load_;
  QPushButton* save_;
  QPushButton* encode_;
  QCheckBox* update_;
  QCheckBox* encrypted_;
  QCheckBox* show_;
  QPlainTextEdit* text_;
  QString keyFolder_, sourceFolder_, outputFolder_;
};

}  // namespace vor
