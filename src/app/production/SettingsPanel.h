#pragma once
// The window's production settings: the store, its password (kept in an owner-only libpq
// password file, never in the settings file, and never shown), the station's name and the
// serial series, the line's programs (run without a shell). Saved with Save; every download
// started after it uses them.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vor {

class SettingsStore;
class UserPrompts;

class SettingsPanel final : public QWidget {
  Q_OBJECT

 public:
  SettingsPanel(SettingsStore& settings, UserPrompts& prompts, QWidget* parent = nullptr);
  // Saves what the boxes hold; false (and said) when something could not be.
  bool save();
  void load();
  void applyTexts();

  QLineEdit* store;
  QLineEdit* password;
  QPushButton* forget;
  QLineEdit* station;
  QLineEdit* series;
  QLineEdit* chipData;
  QLineEdit* onResult;
  QSpinBox* commandTimeout;
  QPushButton* saveButton;
  QLabel* status;

 signals:
  void saved();

 private:
  SettingsStore& settings_;
  UserPrompts& prompts_;
  QLabel* storeLabel_;
  QLabel* chipDataLabel_;
  QLabel* onResultLabel_;
  QLabel* timeoutLabel_;
  QLabel* passwordLabel_;
  QLabel* passwordState_;
  QLabel* stationLabel_;
  QLabel* seriesLabel_;
};

}  // namespace vor
