#pragma once
// The "Off-Line Download(B3/B2)" page: the board settings a download hands on (highest
// off-line baud, S-VCC, power-on delay, handshake time-out, the two keep-power boxes) and the
// board's own operations: download into the board, clean it, make a control chip, help. The page
// owns its settings; the window reads them for a download and a project.
#include <QWidget>

#include "engine/BoardSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vor {

struct ModelRecord;
class UserPrompts;

class OfflineBoardPage final : public QWidget {
  Q_OBJECT

 public:
  explicit OfflineBoardPage(UserPrompts& prompts, QWidget* parent = nullptr);

  const BoardSettings& settings() const { return settings_; }
  void setSettings(const BoardSettings& settings);
  // A new model: its highest baud, S-VCC and power-on delay entries, both keep-power boxes
  // cleared.
  void modelChanged(const ModelRecord& model);
  void retranslate();

 signals:
  void downloadIntoBoardRequested();
  void cleanBoardRequested();
  // The control-chip model's magic (0xF4C9 3 V, 0xF449 5 V).
  void controlChipRequested(unsigned magic);

 private:
  void take();
  void show();
  void keepPowerOnlineToggled(bool checked);
  void startControlChip(unsigned magic);

  UserPrompts& prompts_;
  BoardSettings settings_;
  QLabel* baudLabel_;
  QComboBox* baud_;
  QLabel* timeoutLabel_;
  QLineEdit* timeout_;
  QLabel* svccLabel_;
  QComboBox* svcc_;
  QLabel* delayLabel_;
  QComboBox* delay_;
  QCheckBox* keepOnline_;
  QCheckBox* keepOffline_;
  QPushButton* download_;
  QPushButton* clean_;
  QPushButton* chip3V_;
  QPushButton* chip5V_;
  QPushButton* help_;
};

}  // namespace vor
