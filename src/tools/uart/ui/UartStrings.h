#pragma once
// The helper's "Send strings" panel: 30 stored strings, each with a HEX box and a send button
// (Ctrl+click names it), "Clear All Data", and "Auto Repeat" cycling through them.
#include <array>
#include <functional>
#include <vector>

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace vor {

class SettingsStore;
class UserPrompts;

class UartStrings : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCount = 30;
  struct Row {
    QCheckBox* hex = nullptr;
    QLineEdit* text = nullptr;
    QPushButton* send = nullptr;
  };

  UartStrings(SettingsStore& settings, UserPrompts& prompts, QWidget* parent = nullptr);
  ~UartStrings() override;
  void applyTexts();

  // Sends bytes for the panel; set by the page.
  std::function<void(const std::vector<uint8_t>&)> sender;
  // Tells the page that Auto Repeat started or stopped.
  std::function<void(bool)> repeatChanged;

  // The bytes string n sends: HEX-parsed with its box checked, else its text; may be empty.
  std::vector<uint8_t> bytesOf(int n) const;
  void sendString(int n);
  void rename(int n, const QString& name);
  void clearAll();
  void setSendingEnabled(bool on);
  void startRepeat();
  void stopRepeat();
  bool repeating() const { return repeating_; }
  int cycleIndex() const { return cycleIndex_; }

  std::array<Row, kCount> rows;
  QPushButton* clearAllButton;
  QPushButton* autoRepeat;
  QSpinBox* interval;

 private:
  void buttonClicked(int n);
  void repeatTick();
  void updateTips(int n);

  SettingsStore& settings_;
  UserPrompts& prompts_;
  std::array<QString, kCount> names_;
  std::array<QLabel*, 4> labels_{};
  QTimer* repeatTimer_;
  int cycleIndex_ = 0;
  bool repeating_ = false;
};

}  // namespace vor
