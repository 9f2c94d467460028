// Serial numbers on the window's side: the "Auto Increment" page's counters in the download
// snapshot, the checks before a download, one chip's numbers taken and settled for the download
// thread, and the hex views' overlay of the current numbers.
#include <QTabBar>
#include <QTabWidget>

#include "app/BufferPage.h"
#include "app/LeftColumn.h"
#include "app/MainTexts.h"
#include "app/MainWindow.h"
#include "app/QtText.h"
#include "app/TabTables.h"
#include "app/UserPrompts.h"
#include "extensions/ui/AutoIncrementPage.h"
#include "support/Format.h"
#include "support/ui/HexEdit.h"

namespace vor {

namespace t = main_texts;

namespace {

constexpr const char* kFormatNames[3] = {"HEX", "DEC", "ASCII"};

constexpr MessagePair kWrapped{
    "The serial number %s no longer fits its %u-byte %s field: the chip would get the bytes of "
    "a number issued before",
    "序列号 %s 已超出 %u 字节的 %s 字段: 芯片将得到与以前发放的号码相同的字节"};
constexpr MessagePair kWrappedAsk{"%s.\n\nDownload anyway?", "%s。\n\n仍然下载吗?"};
constexpr MessagePair kWrappedRefused{
    "%s; repeat mode does not download it: give a new value or a longer field",
    "%s; 重复下载模式不下载此号码: 请设置新的当前值或更长的字段"};
constexpr MessagePair kLogLine{"  %s .\r\n", "  %s .\r\n"};
constexpr MessagePair kSpent{
    "  Serial number %s at %s0x%04X is spent: the download failed after writing began, so the "
    "chip may hold it; the next chip gets %s .\r\n",
    "  序列号 %s (%s0x%04X) 已作废: 写入开始后下载失败, 芯片可能已含此号码; 下一片芯片使用 %s "
    ".\r\n"};

// The first enabled counter whose value does not show in full in its field, in words.
std::optional<OwnedMessage> wrappedCounter(const SerialNumberSettings& s) {
  for (const IncrementCounter* c : {&s.code, &s.eeprom}) {
    if (!c->enabled || fitsField(c->value, c->length, static_cast<CounterFormat>(c->format)))
      continue;
    const std::string value = toText(c->value);
    return formatPair(kWrapped, value.c_str(), c->length, kFormatNames[c->format % 3]);
  }
  return std::nullopt;
}

std::string textIn(const MessagePair& format, const OwnedMessage& inner, Language lang) {
  return formatPrintf(format.in(lang), inner.in(lang).c_str());
}

}  // namespace

void MainWindow::serialsModelChanged(const ModelRecord& row) {
  AutoIncrementPage::Area area;
  area.usableCodeSize = row.usableCodeSize();
  area.hasEeprom = limits_.hasEeprom;
  area.eepromBase = limits_.eepromBase;
  area.eepromLimit = limits_.eepromLimit;
  overlay_ = {};  // the model change pushed the bare buffers
  autoIncrement_->modelChanged(area, loadingProject_);
}

std::array<SerialField, 2> MainWindow::serialFields(const ModelRecord& row) const {
  const SerialNumberSettings& s = autoIncrement_->fields();
  std::array<SerialField, 2> fields{serialFieldOf(s.code, 0),
                                    serialFieldOf(s.eeprom, row.codeSize)};
  // The image lays the EEPROM after the code; a model without one has no second field.
  if (row.eepromSize == 0) fields[1] = {};
  return fields;
}

bool MainWindow::acceptSerialNumbers(Operation operation, const DownloadSettings& settings) {
  const ModelRecord* row = currentModel();
  if (operation == Operation::CheckOnly || row == nullptr) return true;
  const Language lang = currentLanguage();
  auto refuse = [&](const OwnedMessage& why) {
    appendLog(textIn(kLogLine, why, lang));
    prompts_.message(this, UserPrompts::Icon::Error, uiText(t::kErrorCaption),
                     uiText(why.in(lang)));
    return false;
  };
  for (const SerialField& field : settings.serials) {
    if (auto overlap = overlapRefusal(field, row->codeSize, settings.options))
      return refuse(*overlap);
  }
  const std::optional<OwnedMessage> wrapped = wrappedCounter(autoIncrement_->fields());
  if (!wrapped) return true;
  if (operation == Operation::RepeatedDownload) {
    return refuse(OwnedMessage{textIn(kWrappedRefused, *wrapped, Language::English),
                               textIn(kWrappedRefused, *wrapped, Language::Chinese)});
  }
  return prompts_.askDefaultNo(this, windowTitle(), uiText(textIn(kWrappedAsk, *wrapped, lang)));
}

bool MainWindow::reserveSerials(const ModelRecord& model, const HardwareOptions& options,
                                bool repeat, std::array<SerialField, 2>& fields,
                                OwnedMessage& refusal) {
  const SerialNumberSettings& now = autoIncrement_->fields();
  std::array<SerialField, 2> next{serialFieldOf(now.code, 0),
                                  serialFieldOf(now.eeprom, model.codeSize)};
  if (model.eepromSize == 0) next[1] = {};
  for (const SerialField& field : next) {
    if (auto overlap = overlapRefusal(field, model.codeSize, options)) {
      refusal = *overlap;
      return false;
    }
  }
  // A single download was asked about before it started; in a repeat run nobody is there to
  // be asked, and the line must not turn out two chips that look alike.
  if (repeat) {
    if (auto wrapped = wrappedCounter(now)) {
      refusal = {textIn(kWrappedRefused, *wrapped, Language::English),
                 textIn(kWrappedRefused, *wrapped, Language::Chinese)};
      return false;
    }
  }
  reserved_ = autoIncrement_->reserveChip();
  fields = next;
  refreshViews();
  return true;
}

void MainWindow::settleSerials(SerialChipEnd end) {
  const std::array<Reservation, 2> taken = std::exchange(reserved_, {});
  if (end == SerialChipEnd::Untouched) autoIncrement_->releaseChip(taken);
  if (end == SerialChipEnd::MaybeWritten) {
    const SerialNumberSettings& s = autoIncrement_->fields();
    const IncrementCounter* counters[2] = {&s.code, &s.eeprom};
    for (int i = 0; i < 2; ++i) {
      if (!taken[i].active) continue;
      const std::string value = toText(taken[i].value);
      const std::string next = toText(counters[i]->value);
      appendLog(formatPrintf(kSpent.in(currentLanguage()), value.c_str(), i == 0 ? "" : "EEPROM ",
                             counters[i]->address, next.c_str()));
    }
  }
  refreshViews();
}

void MainWindow::previewSerials(int channel) {
  showBufferPage(channel == 1 ? buffer_pages::kCode : buffer_pages::kEeprom);
  refreshViews();
}

void MainWindow::pushWithOverlay(BufferPage* page, const DataBuffer& buffer) {
  const int index = page == codePage_ ? 0 : 1;
  const SerialNumberSettings& s = autoIncrement_->fields();
  const IncrementCounter& c = index == 0 ? s.code : s.eeprom;
  Overlay& shown = overlay_[static_cast<size_t>(index)];
  shown = {};
  if (!c.enabled || (index == 1 && !limits_.hasEeprom)) {
    pushToView(page, buffer);
    page->view->clearHighlight();
    return;
  }
  // A copy: the buffer itself never holds the numbers, the download places them.
  std::vector<uint8_t> copy = buffer.bytes;
  const std::vector<uint8_t> bytes =
      encodeCounter(c.value, c.length, static_cast<CounterFormat>(c.format));
  if (copy.size() < c.address + bytes.size()) copy.resize(c.address + bytes.size(), fill_);
  std::copy(bytes.begin(), bytes.end(), copy.begin() + c.address);
  ownUpdate_[static_cast<size_t>(index)] = true;
  page->view->setData(copy);
  page->view->setHighlight(c.address, bytes.size());
  shown = {true, c.address, bytes.size(), buffer.bytes.size()};
}

void MainWindow::takeViewEdit(BufferPage* page) {
  std::vector<uint8_t> bytes = page->view->data();
  DataBuffer& own = bufferOf(page);
  Overlay& o = overlay_[page == codePage_ ? 0 : 1];
  if (o.shown) {
    // An edit elsewhere keeps the buffer's own bytes under the field, and the fill bytes that
    // only the overlay added are dropped again.
    for (size_t i = o.start; i < o.start + o.length && i < bytes.size(); ++i)
      bytes[i] = i < own.bytes.size() ? own.bytes[i] : fill_;
    const auto tail =
        bytes.begin() + static_cast<std::ptrdiff_t>(std::min(o.bufferLength, bytes.size()));
    if (std::all_of(tail, bytes.end(), [this](uint8_t b) { return b == fill_; }))
      bytes.resize(std::min(o.bufferLength, bytes.size()));
    o.bufferLength = bytes.size();
  }
  own.bytes = std::move(bytes);
}

}  // namespace vor
