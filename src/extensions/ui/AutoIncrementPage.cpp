#include "extensions/ui/AutoIncrementPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "gui/QtText.h"
#include "gui/ScrollBody.h"
#include "gui/SettingsKeys.h"
#include "gui/SettingsStore.h"

namespace vor {

namespace {

constexpr MessagePair kEnableCode{"   Enable in user code area", "   设置在用户代码区"};
constexpr MessagePair kEnableEeprom{"   Enable in EEPROM area", "   设置在EEPROM数据区"};
constexpr MessagePair kAddress{"Address", "起始地址"};
constexpr MessagePair kLength{"Length", "增量长度"};
constexpr MessagePair kBytes{"Bytes", "字节"};
constexpr MessagePair kValue{"Value", "当前值"};
constexpr MessagePair kIncrement{"Increment", "递增值"};
constexpr MessagePair kFormat{"Format", "存储格式"};
// The position in this array is the format code kept in IncrementCounter::format, so reordering
// the texts would change what saved formats mean.
constexpr MessagePair kFormats[3] = {
    {"HEX format", "十六进制格式"}, {"DEC format", "十进制格式"}, {"ASCII format", "ASCII码格式"}};
constexpr uint32_t kDefaultLength = 4;

namespace s = settings;

// Saturates instead of cutting off the upper bits: 0x100000005 becomes 0xFFFFFFFF, which the later
// limits pull down, where a plain cast would give a plausible 5.
uint32_t boxNumber(const QLineEdit* box) {
  Uint128 v = fromBoxText(box->text().toStdString());
  return v.high != 0 || v.low > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(v.low);
}

// Pads to at least four digits and never shortens: 0x1f shows as 0x001f, 0x12345 stays whole.
QString addressText(uint32_t a) {
  return QStringLiteral("0x%1").arg(a, 4, 16, QLatin1Char('0'));
}

// Lowest byte first, whatever the machine's byte order: 0x0102 gives b[0] = 0x02 and b[1] = 0x01.
// valueOf() is the exact inverse, so the two must change together.
s::Bytes16 bytesOf(Uint128 v) {
  s::Bytes16 b{};
  for (size_t i = 0; i < 16; ++i)
    b[i] = static_cast<uint8_t>((i < 8 ? v.low : v.high) >> (8 * (i % 8)));
  return b;
}

Uint128 valueOf(const s::Bytes16& b) {
  Uint128 v;
  // The byte is widened to 64 bits before the shift; as a promoted int it could not be shifted by
  // up to 56 bits.
  for (size_t i = 0; i < 16; ++i) (i < 8 ? v.low : v.high) |= uint64_t{b[i]} << (8 * (i % 8));
  return v;
}

}  // namespace

AutoIncrementPage::AutoIncrementPage(SettingsStore* store, QWidget* parent)
    : QWidget(parent), store_(store) {
  if (store_) {
    SerialNumberSettings f;
    f.code.value = valueOf(store_->read(s::kIncValue1));
    f.eeprom.value = valueOf(store_->read(s::kIncValue2));
    f.code.increment = valueOf(store_->read(s::kIncInc1));
    f.eeprom.increment = valueOf(store_->read(s::kIncInc2));
    stored_ = f;
  }
  auto* layout = new QVBoxLayout(scrollBody(this));
  for (int i = 0; i < 2; ++i) {
    buildChannel(channels_[i], i);
    layout->addWidget(channels_[i].frame);
  }
  layout->addStretch(1);
  retranslate();
  applyEnableRule();
}

void AutoIncrementPage::buildChannel(Channel& c, int index) {
  c.frame = new QGroupBox(this);
  c.enable = new QCheckBox(c.frame);
  auto* grid = new QGridLayout(c.frame);
  grid->addWidget(c.enable, 0, 0, 1, 4);
  // Only the keys the boxes take: digits, hexadecimal letters, x and blanks.
  auto* keys = new QRegularExpressionValidator(QRegularExpression("[0-9a-fA-FxX ]*"), c.frame);
  auto box = [&](QLineEdit*& edit) {
    edit = new QLineEdit(c.frame);
    edit->setValidator(keys);
    // editingFinished comes on Return or loss of focus, not on each key, so a half-typed number is
    // not corrected under the user's hands.
    connect(edit, &QLineEdit::editingFinished, this, [this, index] { validate(index); });
  };
  c.addressLabel = new QLabel(c.frame);
  c.lengthLabel = new QLabel(c.frame);
  c.bytesLabel = new QLabel(c.frame);
  c.valueLabel = new QLabel(c.frame);
  c.incrementLabel = new QLabel(c.frame);
  c.formatLabel = new QLabel(c.frame);
  box(c.address);
  box(c.length);
  box(c.value);
  box(c.increment);
  grid->addWidget(c.addressLabel, 1, 0);
  grid->addWidget(c.address, 1, 1);
  grid->addWidget(c.lengthLabel, 1, 2);
  auto* lengthRow = new QHBoxLayout;
  lengthRow->addWidget(c.length);
  lengthRow->addWidget(c.bytesLabel);
  grid->addLayout(lengthRow, 1, 3);
  grid->addWidget(c.valueLabel, 2, 0);
  grid->addWidget(c.value, 2, 1);
  grid->addWidget(c.incrementLabel, 2, 2);
  grid->addWidget(c.increment, 2, 3);
  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(c.formatLabel);
  for (int f = 0; f < 3; ++f) {
    // Radio buttons with the same parent exclude one another, so the frame as parent keeps the two
    // channels' formats independent.
    c.formats[f] = new QRadioButton(c.frame);
    formatRow->addWidget(c.formats[f]);
    // clicked, unlike toggled, is not emitted by setChecked(), so showChannel() can set the
    // buttons without starting validate() again.
    connect(c.formats[f], &QRadioButton::clicked, this, [this, index] { validate(index); });
  }
  grid->addLayout(formatRow, 3, 0, 1, 4);
  connect(c.enable, &QCheckBox::toggled, this, [this, index](bool on) {
    applyEnableRule();
    if (on) {
      validate(index);
    } else {
      // The views drop the channel's number at once.
      counter(index).enabled = false;
      emit previewRequested(index + 1);
    }
  });
  showChannel(index);
}

void AutoIncrementPage::retranslate() {
  for (int i = 0; i < 2; ++i) {
    Channel& c = channels_[i];
    c.enable->setText(uiText(i == 0 ? kEnableCode : kEnableEeprom));
    c.addressLabel->setText(uiText(kAddress));
    c.lengthLabel->setText(uiText(kLength));
    c.bytesLabel->setText(uiText(kBytes));
    c.valueLabel->setText(uiText(kValue));
    c.incrementLabel->setText(uiText(kIncrement));
    c.formatLabel->setText(uiText(kFormat));
    for (int f = 0; f < 3; ++f) c.formats[f]->setText(uiText(kFormats[f]));
  }
}

// The model holds the first byte's offset within the area, the box shows the last byte's address
// in the model's map. With an EEPROM base of 0x2000, offset 0x10 and length 4, the box shows
// 0x2000 + 0x10 + 3 = 0x2013.
void AutoIncrementPage::showChannel(int index) {
  Channel& c = channels_[index];
  const IncrementCounter& k = counter(index);
  // Without the blocker setChecked() would emit toggled, and its handler would run validate() on
  // boxes that still hold the previous entries.
  const QSignalBlocker block(c.enable);
  c.enable->setChecked(k.enabled);
  const uint32_t shown =
      index == 1 && !area_.hasEeprom ? 0 : shownOffset(index) + k.address + k.length - 1;
  c.address->setText(addressText(shown));
  c.length->setText(QString::number(k.length));
  c.value->setText(QString::fromStdString(toText(k.value)));
  c.increment->setText(QString::fromStdString(toText(k.increment)));
  // Qt ignores unchecking the checked button of an exclusive group; checking the new one is what
  // clears the old one.
  for (int f = 0; f < 3; ++f) c.formats[f]->setChecked(k.format == f);
}

// The box's entries, corrected: the length within the channel's limit, the field inside its area.
void AutoIncrementPage::validate(int index) {
  Channel& c = channels_[index];
  IncrementCounter& k = counter(index);
  k.enabled = c.enable->isChecked();
  // The length is settled first, because both the address correction and the step back to the
  // first byte depend on it.
  k.length = clampCounterLength(boxNumber(c.length),
                                index == 0 ? kCodeCounterMaxLength : kEepromCounterMaxLength);
  uint32_t shown = boxNumber(c.address);
  shown = index == 0 ? correctShownCodeAddress(shown, k.length, area_.usableCodeSize)
                     : correctShownEepromAddress(shown, k.length, area_.hasEeprom, area_.eepromBase,
                                                 area_.eepromLimit);
  // Undoes the sum in showChannel(): 0x2013 - 0x2000 - 3 = 0x10. The arithmetic is unsigned, so
  // the corrected address must be no lower than the area's start plus length - 1.
  k.address = index == 1 && !area_.hasEeprom ? 0 : shown - shownOffset(index) - (k.length - 1);
  k.value = fromBoxText(c.value->text().toStdString());
  k.increment = fromBoxText(c.increment->text().toStdString());
  for (int f = 0; f < 3; ++f)
    if (c.formats[f]->isChecked()) k.format = static_cast<uint8_t>(f);
  // Puts the corrected entries back into the boxes before listeners are told, so the page and
  // fields_ agree when the preview is drawn.
  showChannel(index);
  if (k.enabled) emit previewRequested(index + 1);
}

// Takes the boxes over without moving the address into its area or redrawing. The result refers to
// fields_ itself and changes with later calls, so callers that need a snapshot copy it, as
// advance() does.
const SerialNumberSettings& AutoIncrementPage::readPage() {
  for (int i = 0; i < 2; ++i) {
    Channel& c = channels_[i];
    IncrementCounter& k = counter(i);
    k.enabled = c.enable->isChecked();
    k.length = clampCounterLength(boxNumber(c.length),
                                  i == 0 ? kCodeCounterMaxLength : kEepromCounterMaxLength);
    const uint32_t shown = boxNumber(c.address);
    const uint32_t below = shownOffset(i) + k.length - 1;
    // An entry below the lowest possible one gives 0 instead of wrapping: with base 0x2000 and
    // length 4, below is 0x2003, so 0x2001 becomes offset 0. The 0 shown without an EEPROM ends
    // the same way.
    k.address = shown >= below ? shown - below : 0;
    k.value = fromBoxText(c.value->text().toStdString());
    k.increment = fromBoxText(c.increment->text().toStdString());
    for (int f = 0; f < 3; ++f)
      if (c.formats[f]->isChecked()) k.format = static_cast<uint8_t>(f);
  }
  return fields_;
}

// fields_ is set first because showChannel() reads it through counter(). The enable rule follows
// because it reads the check boxes, whose toggled signals showChannel() holds back.
void AutoIncrementPage::writePage(const SerialNumberSettings& fields) {
  fields_ = fields;
  for (int i = 0; i < 2; ++i) showChannel(i);
  applyEnableRule();
  store();
}

void AutoIncrementPage::advance() {
  // Starting from the boxes includes an entry whose editing has not finished. A channel at 41 with
  // increment 1 goes to 42; a disabled one keeps its value.
  SerialNumberSettings f = readPage();
  for (IncrementCounter* k : {&f.code, &f.eeprom})
    if (k->enabled) k->value = add(k->value, k->increment);
  writePage(f);
}

void AutoIncrementPage::setLocked(bool locked) {
  locked_ = locked;
  applyEnableRule();
}

void AutoIncrementPage::applyEnableRule() {
  for (int i = 0; i < 2; ++i) {
    Channel& c = channels_[i];
    c.enable->setEnabled(!locked_ && (i == 0 || area_.hasEeprom));
    // Reads the check box rather than the enabled flag, because the toggled handler calls this
    // before it updates the counter.
    const bool on = c.enable->isChecked() && !locked_;
    // The casts give the list one element type; a range over mixed widget pointers would not
    // compile.
    for (QWidget* w : {static_cast<QWidget*>(c.address), static_cast<QWidget*>(c.length),
                       static_cast<QWidget*>(c.value), static_cast<QWidget*>(c.increment),
                       static_cast<QWidget*>(c.formats[0]), static_cast<QWidget*>(c.formats[1]),
                       static_cast<QWidget*>(c.formats[2])})
      w->setEnabled(on);
  }
}

void AutoIncrementPage::modelChanged(const Area& area, bool keepCounters) {
  // Set before anything is shown, because the address display and its correction use the new area.
  area_ = area;
  fields_.code.enabled = fields_.eeprom.enabled = false;
  if (!keepCounters) {
    for (int i = 0; i < 2; ++i) {
      IncrementCounter& k = counter(i);
      // Only the first change without keepCounters finds stored_ filled; later ones start from the
      // default value and increment. The format is left as it was in either case.
      const IncrementCounter* kept =
          stored_ ? (i == 0 ? &stored_->code : &stored_->eeprom) : nullptr;
      k.value = kept ? kept->value : Uint128{};
      k.increment = kept ? kept->increment : Uint128{1, 0};
      k.length = kDefaultLength;
    }
    stored_.reset();
    // The last four bytes of each area (the validation below moves them there).
    const uint32_t codeLast =
        correctShownCodeAddress(area.usableCodeSize, kDefaultLength, area.usableCodeSize);
    // From the last byte back to the first: a last byte at 0x1FFF gives 0x1FFC. The EEPROM address
    // below also drops the base, since offsets are relative to the area.
    fields_.code.address = codeLast - (kDefaultLength - 1);
    const uint32_t eepromLast =
        correctShownEepromAddress(area.eepromBase + area.eepromLimit, kDefaultLength,
                                  area.hasEeprom, area.eepromBase, area.eepromLimit);
    fields_.eeprom.address =
        area.hasEeprom ? eepromLast - area.eepromBase - (kDefaultLength - 1) : 0;
  }
  writePage(fields_);
}

// Saves to the store without forcing it to disk; reserveChip() and releaseChip() add sync() for
// that. The enabled flags are not among the entries.
void AutoIncrementPage::store() {
  if (!store_) return;
  store_->write(s::kIncValue1, bytesOf(fields_.code.value));
  store_->write(s::kIncValue2, bytesOf(fields_.eeprom.value));
  store_->write(s::kIncInc1, bytesOf(fields_.code.increment));
  store_->write(s::kIncInc2, bytesOf(fields_.eeprom.increment));
  store_->write(s::kIncAddress1, static_cast<int>(fields_.code.address));
  store_->write(s::kIncAddress2, static_cast<int>(fields_.eeprom.address));
  store_->write(s::kIncLength1, static_cast<int>(fields_.code.length));
  store_->write(s::kIncLength2, static_cast<int>(fields_.eeprom.length));
  store_->write(s::kIncFormat1, fields_.code.format);
  store_->write(s::kIncFormat2, fields_.eeprom.format);
}

}  // namespace vor
