#include "app/PortSelector.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "app/InputTexts.h"
#include "gui/QtText.h"
#include "gui/SettingsStore.h"
#include "platform/UsbDevice.h"

namespace vor {

PortSelector::PortSelector(QComboBox* combo, SettingsStore& settings, QObject* parent)
    : QObject(parent),
      combo_(combo),
      settings_(settings),
      source_([] { return listSerialPorts(); }),
      usbLinks_([] { return countUsbWriters(); }) {
  combo_->setEditable(true);
  // Enter on a typed path uses it as it is; it never becomes an entry of the list.
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setToolTip(uiText(input_texts::kPortTip));
  connect(combo_->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { typed_ = text.trimmed(); });
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    // An entry chosen from the list, or Enter on text that names one.
    if (combo_->currentText() != combo_->itemText(index)) return;
    typed_.clear();
    if (index != simulatedIndex()) settings_.write(settings::kMainComx, index);
  });
  timer_.setInterval(kRescanIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &PortSelector::poll);
}

void PortSelector::setSimulatedPort(PortEntry entry) {
  simulated_ = std::move(entry);
}

int PortSelector::simulatedIndex() const {
  return simulated_ ? static_cast<int>(last_.size()) : -1;
}

void PortSelector::scan() {
  last_ = source_();
  lastUsbLinks_ = usbLinks_();
  std::vector<PortEntry> shown = last_;
  if (simulated_) shown.push_back(*simulated_);
  const PortChoice choice = choosePorts(shown, lastUsbLinks_, settings_.read(settings::kMainComx));
  const QSignalBlocker block(combo_);
  combo_->clear();
  for (const std::string& label : choice.labels) combo_->addItem(qs(label));
  if (!typed_.isEmpty()) {
    // The list is fresh; the typed path stays what the worker uses.
    combo_->setEditText(typed_);
    return;
  }
  if (simulated_) {
    combo_->setCurrentIndex(simulatedIndex());
    return;
  }
  // An empty list selects nothing, and the stored choice waits for the ports to come back.
  if (choice.selected < 0) return;
  combo_->setCurrentIndex(choice.selected);
  settings_.write(settings::kMainComx, choice.selected);
}

void PortSelector::watch() {
  timer_.start();
  if (!hotplug_) {
    hotplug_ = std::make_unique<UsbHotplugWatch>([this] {
      QMetaObject::invokeMethod(
          this, [this] { poll(); }, Qt::QueuedConnection);
    });
  }
}

void PortSelector::poll() {
  if (!combo_->isEnabled()) return;  // no changes under a running download
  if (samePorts(source_(), last_) && usbLinks_() == lastUsbLinks_) return;
  scan();
}

std::string PortSelector::selectedLabel() const {
  return combo_->currentText().toStdString();
}

}  // namespace vor
