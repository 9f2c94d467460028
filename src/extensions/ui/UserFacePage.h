#pragma once
// The "User-Face" page: before each download, read 1..8 bytes from the user's running firmware
// (for example a serial number that must survive the update), write them into the new image at
// the chosen address, then send the command that makes the firmware reset into the boot loader.
// Size and address are corrected when their boxes lose focus or the area changes; every change
// is kept in the settings store at once.
#include <QWidget>

#include "extensions/ExchangeRules.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vor {

class ExchangeLineBoxes;
class SettingsStore;

class UserFacePage final : public QWidget {
  Q_OBJECT

 public:
  explicit UserFacePage(SettingsStore* store, QWidget* parent = nullptr);

  // A new model: unchecked, code area, 4 bytes at the end of the usable code area; the EEPROM
  // area only where the model has one.
  void modelChanged(const ExchangeAreaLimits& limits);
  // What the page holds (as a project keeps it), and a project's settings shown.
  const UserExchange& settings() const { return settings_; }
  void setSettings(const UserExchange& settings);
  // What a download takes.
  UserExchangeRequest request() const { return exchangeRequestOf(settings_, limits_); }
  void retranslate();

 private:
  void take();      // the controls into the settings, kept in the store
  void validate();  // size and address corrected, then taken
  void showSettings();
  void showTooltips();

  SettingsStore* store_;
  UserExchange settings_;
  ExchangeAreaLimits limits_;
  ExchangeLineBoxes* line_;
  QCheckBox* enabled_;
  QGroupBox* steps_[4];
  QLabel* readLabel_;
  QLineEdit* readCommand_;
  QLabel* sizeLabel_;
  QLineEdit* size_;
  QLabel* bytesLabel_;
  QLabel* areaLabel_;
  QRadioButton* codeArea_;
  QRadioButton* eepromArea_;
  QLabel* addressLabel_;
  QLineEdit* address_;
  QLabel* resetLabel_;
  QLineEdit* resetCommand_;
};

}  // namespace vor
