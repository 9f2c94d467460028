#pragma once
// The "RS485 Control" page: the receive and transmit control pins and levels the chip's boot
// loader uses from its next download on, and whether this download goes through RS485. The page
// owns these settings: a download and a project read them here.
#include <QWidget>

#include "extensions/Rs485Control.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

namespace vor {

class Rs485Page final : public QWidget {
  Q_OBJECT

 public:
  explicit Rs485Page(QWidget* parent = nullptr);

  const Rs485Control& settings() const { return settings_; }
  void setSettings(const Rs485Control& settings);
  // A new model: both check boxes off; the pins and levels stay.
  void modelChanged();
  void showSettings();
  void retranslate();

 private:
  void take();

  Rs485Control settings_;
  QGroupBox* rxGroup_;
  QGroupBox* txGroup_;
  QLabel* rxPinLabel_;
  QLabel* rxLevelLabel_;
  QLabel* txPinLabel_;
  QLabel* txLevelLabel_;
  QComboBox* rxPin_;
  QComboBox* rxLevel_;
  QComboBox* txPin_;
  QComboBox* txLevel_;
  QCheckBox* enableNext_;
  QCheckBox* programNow_;
  QLabel* help_;
};

}  // namespace vor
