#pragma once
// The "Self-Define" page: a byte string sent before each download at its own line setting, so
// that firmware which knows it resets itself into the boot loader and the download needs no
// power cycle; and, where the board wires the port's modem lines to the target's power or
// reset, a reset sequence on those lines. The button sends the command and downloads; the
// reload box downloads with it whenever the code file changes.
#include <optional>

#include <QWidget>

#include "engine/ResetSequence.h"
#include "engine/UserExchange.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vor {

class ExchangeLineBoxes;
class SettingsStore;

class SelfDefinePage final : public QWidget {
  Q_OBJECT

 public:
  explicit SelfDefinePage(SettingsStore* store, QWidget* parent = nullptr);

  const SelfDefineCommand& settings() const { return settings_; }
  void setSettings(const SelfDefineCommand& settings);
  // A new model: the page's check boxes are cleared.
  void modelChanged();
  // The reset sequence a download takes; nothing, with the reason in why, when the box holds
  // none that parses.
  std::optional<ResetSequence> resetSequence(OwnedMessage* why = nullptr) const;
  void retranslate();

 signals:
  // "Send self-define command": the enable box is checked, now download.
  void downloadRequested();
  // The reload box was checked: the window watches the code file and downloads on a change.
  void reloadRequested();

 private:
  void take();
  void showSettings();
  void showTooltips();

  SettingsStore* store_;
  SelfDefineCommand settings_;
  ExchangeLineBoxes* line_;
  QCheckBox* enabled_;
  QCheckBox* reload_;
  QLabel* commandLabel_;
  QPlainTextEdit* command_;
  QLabel* resetLabel_;
  QLineEdit* reset_;
  QPushButton* send_;
  QLabel* help_;
};

}  // namespace vor
