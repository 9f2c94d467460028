#pragma once
// The "H/W Option" page: for the selected model, a scrollable list of rows generated from the
// model's option items (check boxes and lists with a label and a tooltip, and the editable
// internal-oscillator frequency box). It owns bytes 0..15 of the option record, puts the
// layout's defaults in place on every model change, keeps the low-voltage and CPU-core levels
// in step with the frequency, and asks before risky choices. The rules themselves live in
// options/PanelRules.h; this class only moves widgets.
//
// Everything here runs on the interface thread. The download worker reads the panel through a
// blocking queued call (checkFrequency(false, true) and storeOptions()).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "model/ModelRecord.h"
#include "options/HardwareOptions.h"
#include "options/OptionItems.h"
#include "options/OptionModel.h"
#include "support/MessagePair.h"

class QComboBox;
class QFrame;
class QLabel;
class QScrollArea;

namespace vor {

class OptionPrompts;

class OptionPanel : public QWidget {
  Q_OBJECT

 public:
  explicit OptionPanel(QWidget* parent = nullptr);
  ~OptionPanel() override;

  // The boxes the panel asks through; nullptr restores the real dialogs. Not owned.
  void setPrompts(OptionPrompts* prompts);
  // The number the user types to confirm a risky choice.
  void setConfirmationNumber(std::string number);

  // --- what the main window calls ---
  // The model change: rebuilds the rows and lists, puts the layout's defaults in the controls,
  // resets the frequency text and checks it as a changed frequency, then reports the fill value
  // through codeFillChanged.
  void applyModel(const ModelRecord& model, Language lang);
  // Labels and tooltips in the language; the controls keep their values.
  void setLanguage(Language lang);
  // True while a download runs. Fixed-option models of family 32 and above stay locked.
  void setLocked(bool lock);
  // The page's enable operation: enable(false) at the start of a download, enable(true) after.
  void enable(bool on) { setLocked(!on); }

  // --- what the worker and project files call ---
  // What a download takes from the panel at its start, in one call: the frequency checked as
  // the worker checks it, then bytes 0..15 over base's 16..18.
  struct DownloadSnapshot {
    HardwareOptions options;
    uint32_t targetFrequencyHz = 0;
  };
  DownloadSnapshot takeSnapshot(const HardwareOptions& base = HardwareOptions{});
  // Bytes 0..15 from the controls; bytes 16..18 are taken from base.
  HardwareOptions storeOptions(const HardwareOptions& base = HardwareOptions{}) const;
  // Bytes to controls (items without bits are left alone). The rules do not run.
  void loadOptions(const HardwareOptions& options);
  // The frequency in MHz after the family's limits (validate) and the level rules; a changed
  // frequency clears the acceptance of a low level and may ask for the confirmation number.
  double checkFrequency(bool frequencyChanged, bool validate);
  // The user frequency the trimming aims at: checkFrequency(false, true) in whole Hz.
  uint32_t targetFrequencyHz();
  // A frequency from a project file: shown as "%f" without trailing zeros, then checked.
  void setFrequencyHz(uint32_t hz);
  // The prompt with the confirmation number; true only when the user typed it.
  bool confirm(std::string_view question);

  // --- state ---
  bool hasModel() const { return hasModel_; }
  const OptionModel& model() const { return model_; }
  Language language() const { return lang_; }
  bool locked() const;
  bool lowLevelAccepted() const { return lowLevelAccepted_; }
  QString frequencyText() const;
  // The fill value of free code space the fill-value list selects.
  uint8_t codeFillValue() const;
  // The value of an item's row (1/0 for a check box, the index for a list), -1 when absent.
  int value(OptionItemId id) const;
  // The row's check box, list or frequency box and its label; nullptr when absent.
  QWidget* control(OptionItemId id) const;
  QLabel* label(OptionItemId id) const;
  QComboBox* frequencyBox() const { return frequency_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // The model's items in row order.
  std::vector<const OptionItem*> items() const;

 signals:
  // A control's value or the frequency text changed (not during applyModel or loadOptions).
  void optionsChanged();
  // The fill-value list chose the value of free code space: the window reloads its files.
  void codeFillChanged(quint8 fill);
  // "Fill all EEPROM with 00/FF" was checked: the window shows its EEPROM tab and fills the
  // EEPROM buffer to the model's EEPROM size with the value.
  void eepromFillRequested(quint8 value);
  // One of those boxes was cleared: the window empties the EEPROM buffer and shows it.
  void eepromClearRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Row {
    const OptionItem* item = nullptr;
    QWidget* control = nullptr;
    QLabel* label = nullptr;
    int value = 0;
  };

  void buildRows();
  void clearRows();
  QWidget* makeControl(Row& row, int index);
  void placeRows();
  void applyTexts();
  void applyEnables();
  void showValue(Row& row);
  void setValue(Row& row, int value);
  void setFrequencyText(std::string_view text);
  Row* rowOf(OptionItemId id);
  const Row* rowOf(OptionItemId id) const;
  OptionPrompts& prompts();

  // What the user's actions start.
  void checkBoxClicked(OptionItemId id, bool checked);
  void listActivated(OptionItemId id, int index);
  void clockSourceRule();
  void levelChosen(int index);

  OptionModel model_;
  bool hasModel_ = false;
  Language lang_ = Language::English;
  bool lockRequested_ = false;
  bool lowLevelAccepted_ = false;
  bool loading_ = false;   // applyModel or loadOptions: no change signals
  bool checking_ = false;  // inside checkFrequency: a prompt's focus change must not re-enter
  std::string confirmationNumber_;

  std::unique_ptr<OptionPrompts> dialogPrompts_;
  OptionPrompts* prompts_ = nullptr;

  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QFrame* separator_ = nullptr;
  // The frequency row lives as long as the page; other rows are rebuilt on a model change.
  QComboBox* frequency_ = nullptr;
  QLabel* frequencyLabel_ = nullptr;
  QLabel* frequencyUnit_ = nullptr;
  std::vector<Row> rows_;
};

}  // namespace vor
