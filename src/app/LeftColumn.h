#pragma once
// The main window's left column, top to bottom: model and pins, port and Scan, the baud
// limits, the start addresses with the clear boxes and open buttons, the option tabs, the
// download buttons with the repeat delay, and the two file-watch boxes.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vor {

class ModelCombo;
class ModelTable;

class LeftColumn : public QWidget {
  Q_OBJECT

 public:
  LeftColumn(const ModelTable& models, QWidget* parent = nullptr);
  void applyTexts();

  ModelCombo* model;
  QComboBox* pins;
  QComboBox* port;
  QPushButton* scan;
  QComboBox* minBaud;
  QComboBox* maxBaud;
  QLineEdit* codeStart;
  QCheckBox* clearCode;
  QPushButton* openCode;
  QLineEdit* eepromStart;
  QCheckBox* clearEeprom;
  QPushButton* openEeprom;
  QTabWidget* optionTabs;
  QPushButton* download;
  QPushButton* stop;
  QPushButton* reProgram;
  QPushButton* checkMcu;
  QPushButton* notice;
  QComboBox* repeatDelay;
  QCheckBox* autoReload;
  QCheckBox* listenModify;

 private:
  QLabel* modelLabel_;
  QLabel* pinsLabel_;
  QLabel* portLabel_;
  QLabel* minBaudLabel_;
  QLabel* maxBaudLabel_;
  QLabel* addressLabel_;
  QLabel* delayLabel_;
};

// The entries of both baud lists; entry 1 (2400) starts the minimum list, entry 9 (115200)
// the maximum list.
inline constexpr int kBaudRates[] = {1200,  2400,  4800,  9600,  14400,
                                     19200, 28800, 38400, 57600, 115200};
inline constexpr int kMinBaudStartEntry = 1;
inline constexpr int kMaxBaudStartEntry = 9;

}  // namespace vor
