#pragma once
// The Release Settings dialog: the texts of a release with their stored defaults per language,
// the serial-number names and colour with a preview, the target model's name, an icon, and
// whether the udev rule and a README go next to the release.
#include <QDialog>
#include <cstdint>
#include <vector>

#include "project/ReleaseBlock.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vor {

class SettingsStore;
class UserPrompts;

struct ReleaseChoices {
  ReleaseBlock block;  // texts, colour, model name and icon; the rest is the window's
  bool includeUdev = false;
};

class ReleaseDialog : public QDialog {
  Q_OBJECT
 public:
  // The name fields show only for the enabled serial-number channels.
  ReleaseDialog(SettingsStore& settings, UserPrompts& prompts, const std::string& modelName,
                bool channel1, bool channel2, QWidget* parent = nullptr);

  // What the fields hold; accepting also writes the texts back to the settings store.
  ReleaseChoices choices() const;
  void accept() override;

  QLineEdit* title;
  QLineEdit* button;
  QLineEdit* repeat;
  QLineEdit* increment1;
  QLineEdit* increment2;
  QPlainTextEdit* help;
  QLineEdit* model;
  QCheckBox* udev;
  QLabel* preview;

 private:
  void chooseColour();
  void chooseIcon();
  void showPreview(const QString& name);

  SettingsStore& settings_;
  UserPrompts& prompts_;
  uint32_t colour_ = 0;  // 0x00BBGGRR
  std::vector<uint8_t> icon_;
  QLabel* iconPreview_;
};

}  // namespace vor
