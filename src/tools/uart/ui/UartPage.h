#pragma once
// The "COM Helper" page: a serial terminal on a port of its own. Received bytes are taken from
// the reader in batches on a short timer and appended without moving the user's selection or
// scroll position, as text (UTF-8 or GBK) or as hex.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QStringDecoder>

#include "platform/SerialDevice.h"
#include "tools/common/ui/CodePage.h"
#include "tools/uart/ui/LineStamps.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QTimer;

namespace vor {

class SettingsStore;
class UartPort;
class UartStrings;

class UartPage : public ToolPage {
  Q_OBJECT

 public:
  // How often received bytes are moved into the view.
  static constexpr int kBatchMs = 25;
  // The most received bytes the RX view holds: a text view costs some 20 bytes of memory for
  // each byte shown in hex, and a device streaming for an hour would otherwise take it all.
  // Older bytes leave the view and are counted as dropped, which the page shows.
  static constexpr size_t kViewLimit = size_t{1} << 20;
  void setViewLimit(size_t bytes) { viewLimit_ = bytes; }

  UartPage(SettingsStore& settings, UserPrompts& prompts, QWidget* parent = nullptr);
  ~UartPage() override;
  void applyTexts() override;
  MessagePair title() const override;

  // Open COM / Close COM. openPort() says why on failure and returns false.
  bool openPort();
  void closePort();
  bool portOpen() const;
  // The device the port list names: a listed port, or a typed path (a bare name is under /dev).
  QString chosenDevice() const;
  // Re-reads the system's ports into the list, keeping the chosen entry when it is still there.
  void refreshPorts();
  // True while the port is open on that device, however either path names it (a link under
  // /dev/serial reaches the same tty): a download there must have the port first.
  bool holdsDevice(const QString& devicePath) const;
  // The pin-count code of the main window's pins list, which the bridge request carries.
  void setPinCodeSource(std::function<int()> source) { pinCode_ = std::move(source); }

  void sendBytes(const std::vector<uint8_t>& bytes);
  void sendTxBuffer();
  // The TX buffer as bytes: HEX-parsed in HEX mode, else its text in the chosen text code.
  std::vector<uint8_t> txBytes() const;
  // Takes what the reader collected into the view, updates the counters and notices a lost
  // port or a finished file send. Runs on the batch timer; tests call it directly.
  void takeReceived();
  // Saves the RX or TX buffer: as bytes (HEX-parsed) to a .bin file, else as text.
  bool saveBuffer(bool rx, const QString& path);
  UartPort& port() { return *port_; }

  QPlainTextEdit* rxView;
  QPlainTextEdit* txEdit;
  QRadioButton* rxHex;
  QRadioButton* rxText;
  QRadioButton* txHex;
  QRadioButton* txText;
  QPushButton* rxClear;
  QPushButton* txClear;
  QPushButton* saveRx;
  QPushButton* saveTx;
  QPushButton* sendFile;
  QPushButton* sendData;
  QPushButton* autoSend;
  QSpinBox* cycleMs;
  QComboBox* portList;
  QComboBox* baud;
  QComboBox* parity;
  QComboBox* stopBits;
  QComboBox* textCode;
  QPushButton* openButton;
  // The window opens the port when a download run has ended; not stored.
  QCheckBox* autoOpen;
  QCheckBox* bridge;  // ask a B3/B2 board on the port to pass the line through
  QLineEdit* txCount;
  QLineEdit* rxCount;
  // Received bytes the RX view no longer (or never) held since the last Reset.
  QLineEdit* droppedCount;
  QComboBox* lineEnd;     // none, CR, LF, CR LF after text sent from the TX buffer
  QCheckBox* timeStamps;  // received lines in text mode start with their time
  QPushButton* resetCounts;
  UartStrings* strings;

 private:
  std::function<int()> pinCode_;
  QWidget* buildBuffers();
  QWidget* buildControls();
  void connectControls();
  void updateUiState();
  void appendReceived(const QString& text, size_t bytes);
  // Removes the oldest received text until the view holds at most viewLimit_ bytes.
  qsizetype trimView();
  void showDropped();
  void resetDecoder();
  std::optional<LineSettings> chosenLine(bool tell);
  void applyLine();
  void storeLine();
  void toggleAutoSend();
  void startFileSend();
  void chooseSave(bool rx);
  QByteArray encodeText(const QString& text) const;

  SettingsStore& settings_;
  UserPrompts& prompts_;
  std::unique_ptr<UartPort> port_;
  QTimer* batchTimer_;
  QTimer* autoSendTimer_;
  std::vector<uint8_t> batch_;
  QStringDecoder decoder_;
  int hexColumn_ = 0;
  bool fileSending_ = false;
  QString lastSendFile_;
  QString lastSave_[2];
  std::array<QLabel*, 12> labels_{};
  LineStamps stamps_;
  size_t viewLimit_ = kViewLimit;
  // What each batch added to the view, oldest first: its characters and the bytes they show.
  std::deque<std::pair<qsizetype, size_t>> shown_;
  size_t shownBytes_ = 0;
  uint64_t viewDropped_ = 0;
};

}  // namespace vor
