#pragma once
// The "Auto Increment" page: the two serial-number counters (code area, EEPROM area) with their
// address, length, value, increment and format. Typed entries are corrected when a box loses
// focus; the page keeps its counters in the settings store whenever it writes them.
#include <optional>

#include <QWidget>

#include "extensions/SerialNumbers.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vor {

class SettingsStore;

class AutoIncrementPage final : public QWidget {
  Q_OBJECT

 public:
  // What the page needs of the chosen model and window.
  struct Area {
    uint32_t usableCodeSize = 0;
    bool hasEeprom = false;
    uint32_t eepromBase = 0;   // the EEPROM's start in the model's address map
    uint32_t eepromLimit = 0;  // its size, less a reserved last kilobyte
  };

  explicit AutoIncrementPage(SettingsStore* store, QWidget* parent = nullptr);

  // The model changed: both channels off, and unless keepCounters (a project is being loaded)
  // the counters back to their defaults in the last four bytes of each area. The first model
  // change takes the values and increments the settings store kept, so that a restart goes on
  // where the last run stopped instead of issuing its numbers again.
  void modelChanged(const Area& area, bool keepCounters);
  // Controls to fields, and the fields.
  const SerialNumberSettings& readPage();
  // Fields to controls and to the settings store.
  void writePage(const SerialNumberSettings& fields);
  // Adds each enabled channel's increment to its value (after a successful download).
  void advance();
  void setLocked(bool locked);
  void retranslate();

  const SerialNumberSettings& fields() const { return fields_; }

 signals:
  // A field of an enabled channel changed: show channel 1 (code) or 2 (EEPROM) in place.
  void previewRequested(int channel);

 private:
  struct Channel {
    QGroupBox* frame = nullptr;
    QCheckBox* enable = nullptr;
    QLabel* addressLabel = nullptr;
    QLabel* lengthLabel = nullptr;
    QLabel* bytesLabel = nullptr;
    QLabel* valueLabel = nullptr;
    QLabel* incrementLabel = nullptr;
    QLabel* formatLabel = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* length = nullptr;
    QLineEdit* value = nullptr;
    QLineEdit* increment = nullptr;
    QRadioButton* formats[3] = {};
  };

  void buildChannel(Channel& c, int index);
  void showChannel(int index);
  void validate(int index);
  void applyEnableRule();
  void store();
  IncrementCounter& counter(int index) { return index == 0 ? fields_.code : fields_.eeprom; }
  uint32_t shownOffset(int index) const { return index == 0 ? 0 : area_.eepromBase; }

  SettingsStore* store_;
  Channel channels_[2];
  SerialNumberSettings fields_;
  Area area_;
  bool locked_ = false;
  std::optional<SerialNumberSettings> stored_;  // for the first model change
};

}  // namespace vor
