/*
 * Builds one row of widgets for each option item of the selected model, keeps each row's value
 * beside its widgets, and converts those values to and from HardwareOptions. User actions reach
 * the rows through signals, while the panel's own changes go through setValue, which updates the
 * widget with its signals blocked. checkFrequency is the central rule: it limits the typed
 * frequency and then adjusts the supply level rows to it. Three flags steer this: loading_ holds
 * back optionsChanged, checking_ stops checkFrequency from nesting, and lowLevelAccepted_
 * remembers that the user stood by a low level. applyModel must run before the rows exist.
 */
#include "options/ui/OptionPanel.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "options/PanelRows.h"
#include "options/PanelRules.h"
#include "options/PanelTexts.h"
#include "options/ui/OptionPrompts.h"

namespace vor {
namespace {

namespace t = panel_texts;

constexpr int kToolTipMs = 30000;
constexpr int kLabelGap = 4;  // between a label that outgrew its place and its list

// Texts may break lines with CR LF; Qt needs only the LF, so the pair is reduced to one character.
QString uiText(std::string_view text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

// A check box's label: clicking it works the box, as clicking a box's own text would.
class BoxLabel final : public QLabel {
 public:
  BoxLabel(QAbstractButton* box, QWidget* parent) : QLabel(parent), box_(box) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Like a button, it reacts only if the left button is released while still over the label, so
    // dragging away cancels the click.
    if (event->button() == Qt::LeftButton && box_->isEnabled() &&
        rect().contains(event->position().toPoint())) {
      // click() emits toggled and clicked as a real click does, so checkBoxClicked runs too.
      // setChecked would emit toggled alone.
      box_->click();
    }
    QLabel::mouseReleaseEvent(event);
  }

 private:
  // Not owned. Box and label are both children of content_, and clearRows removes them together.
  QAbstractButton* box_;
};

QLabel* newLabel(QLabel* label) {
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setToolTipDuration(kToolTipMs);
  return label;
}

}  // namespace

OptionPanel::OptionPanel(QWidget* parent)
    : QWidget(parent),
      confirmationNumber_(kConfirmationNumber),
      dialogPrompts_(std::make_unique<DialogOptionPrompts>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // placeRows sets the content's size itself, so the scroll area must not resize it.
  scroll_->setWidgetResizable(false);
  content_ = new QWidget;
  scroll_->setWidget(content_);
  scroll_->verticalScrollBar()->setSingleStep(kRowScrollStep);
  layout->addWidget(scroll_);

  separator_ = new QFrame(content_);
  separator_->setFrameShape(QFrame::HLine);
  separator_->setFrameShadow(QFrame::Sunken);
  separator_->hide();

  // The frequency box, its label and its unit are created once and reused for every model;
  // clearRows only hides them.
  frequency_ = new QComboBox(content_);
  frequency_->setEditable(true);
  frequency_->setInsertPolicy(QComboBox::NoInsert);
  frequency_->setCompleter(nullptr);  // inline completion would turn a typed "2" into "20.000"
  frequency_->setToolTipDuration(kToolTipMs);
  frequency_->setEditText(QStringLiteral("11.0592"));
  frequency_->installEventFilter(this);
  frequency_->hide();
  frequencyLabel_ = newLabel(new QLabel(content_));
  frequencyLabel_->hide();
  frequencyUnit_ = newLabel(new QLabel(uiText(t::kFrequencyUnit), content_));
  frequencyUnit_->hide();

  connect(frequency_, &QComboBox::activated, this, [this](int index) {
    // Picking an entry only fills the box; the check runs when the box is left.
    frequency_->setEditText(frequency_->itemText(index));
    if (!loading_) emit optionsChanged();
  });
  // textEdited reports typing only, not setEditText. The check runs without validation here, so a
  // half-typed number is neither replaced nor questioned, though the level rows already follow it.
  connect(frequency_->lineEdit(), &QLineEdit::textEdited, this, [this] {
    checkFrequency(true, false);
    emit optionsChanged();
  });
}

OptionPanel::~OptionPanel() = default;

// The pointer is not owned and must stay valid while set; nullptr brings back the panel's own
// dialogs.
void OptionPanel::setPrompts(OptionPrompts* prompts) {
  prompts_ = prompts;
}

void OptionPanel::setConfirmationNumber(std::string number) {
  confirmationNumber_ = std::move(number);
}

OptionPrompts& OptionPanel::prompts() {
  return prompts_ != nullptr ? *prompts_ : *dialogPrompts_;
}

// --- model change and language ---

void OptionPanel::applyModel(const ModelRecord& record, Language lang) {
  // With loading_ set, none of the steps below emits optionsChanged; codeFillChanged at the end is
  // sent regardless. The rows must exist before checkFrequency adjusts them, and hasModel_ must be
  // true or that check returns at once.
  loading_ = true;
  model_ = optionModelOf(record);
  hasModel_ = true;
  lang_ = lang;
  lowLevelAccepted_ = false;
  clearRows();
  buildRows();
  {
    // Adding the first entry to the emptied box selects it and changes the text, so signals stay
    // blocked until the default text is set.
    const QSignalBlocker block(frequency_);
    frequency_->clear();
    for (const std::string& choice : ircFrequencyChoices(model_))
      frequency_->addItem(uiText(choice));
  }
  setFrequencyText(defaultIrcFrequencyText(model_));
  applyTexts();
  checkFrequency(true, true);
  applyEnables();
  loading_ = false;
  emit codeFillChanged(codeFillValue());
}

void OptionPanel::setLanguage(Language lang) {
  lang_ = lang;
  applyTexts();
}

void OptionPanel::clearRows() {
  for (Row& row : rows_) {
    if (row.control == frequency_) continue;
    for (QWidget* w : {row.control, static_cast<QWidget*>(row.label)}) {
      // deleteLater leaves the widget alive until control returns to the event loop. Its handlers
      // address rows_ by index, so a late signal would otherwise write into a row of the next
      // model.
      QObject::disconnect(w, nullptr, this, nullptr);
      w->hide();
      w->deleteLater();
    }
  }
  rows_.clear();
  frequency_->hide();
  frequencyLabel_->hide();
  frequencyUnit_->hide();
  separator_->hide();
}

void OptionPanel::buildRows() {
  const auto items = itemsFor(model_);
  rows_.reserve(items.size());
  for (const OptionItem* item : items) {
    Row row;
    row.item = item;
    // The frequency lives in the edit box as text, so its row just starts with 0.
    row.value = item->kind == ItemKind::Frequency ? 0 : defaultItemValue(*item, model_);
    rows_.push_back(row);
  }
  // Controls are made in a second pass, once rows_ has its final size, since their handlers refer
  // to rows by index.
  for (size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    row.control = makeControl(row, static_cast<int>(i));
    showValue(row);
    row.control->show();
    row.label->show();
  }
  if (rowOf(OptionItemId::IrcFrequency) != nullptr) frequencyUnit_->show();
}

QWidget* OptionPanel::makeControl(Row& row, int index) {
  const OptionItemId id = row.item->id;
  const auto at = static_cast<size_t>(index);
  switch (row.item->kind) {
    case ItemKind::Frequency:
      row.label = frequencyLabel_;
      return frequency_;
    case ItemKind::Check: {
      auto* box = new QCheckBox(content_);
      box->setToolTipDuration(kToolTipMs);
      row.label = newLabel(new BoxLabel(box, content_));
      // toggled arrives before clicked, so the row already holds the new value when
      // checkBoxClicked acts on it.
      connect(box, &QCheckBox::toggled, this, [this, at](bool on) {
        rows_[at].value = on ? 1 : 0;
        if (!loading_) emit optionsChanged();
      });
      connect(box, &QCheckBox::clicked, this, [this, id](bool on) { checkBoxClicked(id, on); });
      return box;
    }
    case ItemKind::List: {
      auto* list = new QComboBox(content_);
      list->setToolTipDuration(kToolTipMs);
      for (const ListEntry& entry : listEntries(*row.item, model_))
        list->addItem(uiText(entry.text));
      row.label = newLabel(new QLabel(content_));
      connect(list, &QComboBox::currentIndexChanged, this, [this, at](int i) {
        // An index of -1 means no selection; the row keeps its value.
        if (i < 0) return;
        rows_[at].value = i;
        if (!loading_) emit optionsChanged();
      });
      // activated comes only from the user, and also when the entry already shown is picked again,
      // which currentIndexChanged does not report.
      connect(list, &QComboBox::activated, this, [this, id](int i) { listActivated(id, i); });
      return list;
    }
  }
  return nullptr;
}

void OptionPanel::applyTexts() {
  for (Row& row : rows_) {
    const QString tip = uiText(row.item->tooltip.in(lang_));
    row.label->setText(uiText(row.item->label.in(lang_)));
    row.label->setToolTip(tip);
    row.control->setToolTip(tip);
  }
  // Another language changes the text widths, so the rows have to be laid out again.
  placeRows();
}

// Rows at the offsets of their geometry. A label or list whose text does not fit its place
// widens, and the list beside the label moves right, so no text is cut off in a larger font;
// a label that wraps to more lines than its row holds grows, and the rows below move down.
void OptionPanel::placeRows() {
  const auto items = this->items();
  const RowPlacement placement = vor::placeRows(items, model_);
  // Starts at the separator's right edge, so the content is wide enough for the separator even if
  // all rows are narrower.
  int right = kRowsTop + kSeparatorWidth;
  int shift = 0;  // what the grown labels above add
  int separatorShift = -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    const RowGeometry g = rowGeometry(*row.item, model_);
    // Catches the first row below the separator and keeps the shift gathered above it, before that
    // row's own growth is added. If no row lies below, the separator moves by the full shift.
    if (separatorShift < 0 && placement.separatorTop >= 0 &&
        placement.tops[i] > placement.separatorTop) {
      separatorShift = shift;
    }
    const int top = placement.tops[i] + shift;
    row.label->setWordWrap(g.labelWraps);
    const int labelWidth =
        g.labelWraps ? g.label.width : std::max(g.label.width, row.label->sizeHint().width());
    int labelHeight = g.label.height;
    if (g.labelWraps) {
      const int needed = row.label->heightForWidth(labelWidth);
      if (needed > labelHeight) {
        // The row itself stays at its top and only later rows move: a label planned 20 high that
        // needs 50 adds 30 to every row after it.
        shift += needed - labelHeight;
        labelHeight = needed;
      }
    }
    row.label->setGeometry(g.label.x, top, labelWidth, labelHeight);
    int x = g.control.x;
    // Applies only where the label stands left of its control. A label at x 10 that is 150 wide
    // pushes the control to at least 164.
    if (g.label.x < g.control.x) x = std::max(x, g.label.x + labelWidth + kLabelGap);
    const int controlWidth = row.item->kind == ItemKind::Check
                                 ? g.control.width
                                 : std::max(g.control.width, row.control->sizeHint().width());
    row.control->setGeometry(x, top, controlWidth, g.control.height);
    right = std::max({right, g.label.x + labelWidth, x + controlWidth});
    if (row.control == frequency_) {
      const int unitX = x + controlWidth;
      const int unitWidth = std::max(g.unit.width, frequencyUnit_->sizeHint().width());
      frequencyUnit_->setGeometry(unitX, top, unitWidth, g.unit.height);
      right = std::max(right, unitX + unitWidth);
    }
  }
  if (placement.separatorTop >= 0) {
    const int top = placement.separatorTop + (separatorShift < 0 ? shift : separatorShift);
    separator_->setGeometry(kRowsTop, top, kSeparatorWidth, 2);
    separator_->show();
  }
  // Never narrower than the viewport; beyond that, the scroll area offers a horizontal scroll bar.
  const int width = std::max(right + kRowsTop, scroll_->viewport()->width());
  content_->resize(width, placement.bottom + shift + kRowsTop);
}

// Leaving the frequency box starts the full check. The event is only observed and still reaches
// the box, since the base class returns false.
bool OptionPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == frequency_ && event->type() == QEvent::FocusOut && hasModel_) {
    // The box's own list and our message boxes take the focus for a moment: not a leave.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
      checkFrequency(true, true);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Label widths follow the font and the content follows the page's width.
void OptionPanel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) placeRows();
  QWidget::changeEvent(event);
}

void OptionPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeRows();
}

// --- enabling ---

bool OptionPanel::locked() const {
  // Without a model the panel counts as locked, and panelLocked is not asked about an empty
  // model_.
  return !hasModel_ || panelLocked(model_, lockRequested_);
}

void OptionPanel::setLocked(bool lock) {
  // The request is remembered, so a later applyModel applies it to the new rows as well.
  lockRequested_ = lock;
  applyEnables();
}

void OptionPanel::applyEnables() {
  const bool isLocked = locked();
  for (Row& row : rows_) {
    const bool usable = itemUsable(*row.item, model_, isLocked);
    row.control->setEnabled(usable);
    row.label->setEnabled(usable);
  }
  frequencyUnit_->setEnabled(!isLocked);
  // Must follow the loop, which would otherwise enable the reset pin row again. While locked the
  // rule is skipped, so locking changes no value.
  if (!isLocked) clockSourceRule();
}

// A clock source value other than 0 forces the reset pin item to 0 and disables it. Going back to
// 0 makes the item usable again but does not restore its former value.
void OptionPanel::clockSourceRule() {
  if (!resetPinFollowsClockSource(model_)) return;
  const Row* clock = rowOf(OptionItemId::ClockSource);
  Row* resetPin = rowOf(OptionItemId::ResetPinAsIo);
  if (clock == nullptr || resetPin == nullptr) return;
  const bool internal = clock->value != 0;
  if (internal) setValue(*resetPin, 0);
  const bool usable = !internal && itemUsable(*resetPin->item, model_, locked());
  resetPin->control->setEnabled(usable);
  resetPin->label->setEnabled(usable);
}

// --- values ---

OptionPanel::Row* OptionPanel::rowOf(OptionItemId id) {
  for (Row& row : rows_) {
    if (row.item->id == id) return &row;
  }
  return nullptr;
}

const OptionPanel::Row* OptionPanel::rowOf(OptionItemId id) const {
  return const_cast<OptionPanel*>(this)->rowOf(id);
}

void OptionPanel::showValue(Row& row) {
  // Without the blocker the widget's handler would write back a reduced value: a check box row
  // holding 3 would become 1.
  const QSignalBlocker block(row.control);
  if (auto* box = qobject_cast<QCheckBox*>(row.control)) {
    box->setChecked(row.value != 0);
  } else if (row.item->kind == ItemKind::List) {
    auto* list = static_cast<QComboBox*>(row.control);
    // A loaded value the list has no entry for is kept as it is and shown as no selection.
    list->setCurrentIndex(row.value >= 0 && row.value < list->count() ? row.value : -1);
  }
}

void OptionPanel::setValue(Row& row, int value) {
  // An unchanged value ends here, so optionsChanged is emitted only for a real change.
  if (row.value == value) return;
  row.value = value;
  showValue(row);
  if (!loading_) emit optionsChanged();
}

// Returns -1 when the model has no such item, which differs from an unchecked box or a first list
// entry, both 0.
int OptionPanel::value(OptionItemId id) const {
  const Row* row = rowOf(id);
  return row != nullptr ? row->value : -1;
}

QWidget* OptionPanel::control(OptionItemId id) const {
  const Row* row = rowOf(id);
  return row != nullptr ? row->control : nullptr;
}

QLabel* OptionPanel::label(OptionItemId id) const {
  const Row* row = rowOf(id);
  return row != nullptr ? row->label : nullptr;
}

std::vector<const OptionItem*> OptionPanel::items() const {
  std::vector<const OptionItem*> items;
  items.reserve(rows_.size());
  for (const Row& row : rows_) items.push_back(row.item);
  return items;
}

// Without a model only the panel bytes are cleared in a copy of base. Otherwise the values are
// passed in row order, the order itemsFor gave, which storeItemValues needs to match them to their
// items.
HardwareOptions OptionPanel::storeOptions(const HardwareOptions& base) const {
  if (!hasModel_) {
    HardwareOptions o = base;
    o.clearPanelBytes();
    return o;
  }
  std::vector<int> values;
  values.reserve(rows_.size());
  for (const Row& row : rows_) values.push_back(row.value);
  return storeItemValues(model_, values, base);
}

void OptionPanel::loadOptions(const HardwareOptions& options) {
  loading_ = true;
  for (Row& row : rows_) {
    // Items that own no bits have nothing to load and keep their current value.
    if (row.item->ownsBits()) setValue(row, itemValue(*row.item, options));
  }
  loading_ = false;
}

uint8_t OptionPanel::codeFillValue() const {
  // A model without this item gives -1 here and therefore 0xFF.
  return value(OptionItemId::FillCodeSpace) == 1 ? 0x00 : 0xFF;
}

// --- the frequency ---

QString OptionPanel::frequencyText() const {
  return frequency_->currentText();
}

// Sets the text without checking it; callers that need the limits applied run checkFrequency
// afterwards.
void OptionPanel::setFrequencyText(std::string_view text) {
  const QString s = uiText(text);
  if (frequency_->currentText() == s) return;
  frequency_->setEditText(s);
  if (!loading_) emit optionsChanged();
}

double OptionPanel::checkFrequency(bool frequencyChanged, bool validate) {
  double f = parseFrequencyText(frequencyText().toStdString());
  // The confirmation can take the focus from the frequency box and so lead back here through
  // eventFilter. The nested call only returns the parsed text, so no second question appears.
  if (!hasModel_ || checking_) return f;
  checking_ = true;
  // An accepted low level was accepted for the old frequency, so a new one withdraws it.
  if (frequencyChanged) lowLevelAccepted_ = false;
  if (validate) {
    const FrequencyLimit limit = frequencyLimit(model_.family(), f, frequencyChanged);
    const bool refused =
        limit.action == FrequencyLimit::Action::Confirm && !confirm(t::kHighFrequencyConfirm);
    if (limit.action == FrequencyLimit::Action::Replace || refused) {
      setFrequencyText(limit.text);
      // Parsed again so that the supply steps below work with the replacement and not with the
      // refused frequency.
      f = parseFrequencyText(limit.text);
    }
  }
  const SupplySteps steps = supplySteps(model_, f, frequencyChanged, lowLevelAccepted_);
  for (auto [id, step] : {std::pair{OptionItemId::LevelList, steps.level},
                          std::pair{OptionItemId::CpuCoreLevel, steps.core}}) {
    Row* row = rowOf(id);
    if (row == nullptr || step.mode == LevelStep::Mode::None) continue;
    // The result is kept within the list: with 8 entries a step to 9 ends at 7. An empty list
    // gives last = -1, and std::max keeps the upper bound at 0, as std::clamp needs a bound not
    // below the lower one.
    const int last = static_cast<QComboBox*>(row->control)->count() - 1;
    setValue(*row, std::clamp(step.applyTo(row->value), 0, std::max(last, 0)));
  }
  checking_ = false;
  return f;
}

uint32_t OptionPanel::targetFrequencyHz() {
  // Passes false because the frequency itself is unchanged, so a low level the user accepted stays
  // accepted. Validation may still ask the question or replace the text.
  return frequencyHzOf(checkFrequency(false, true));
}

OptionPanel::DownloadSnapshot OptionPanel::takeSnapshot(const HardwareOptions& base) {
  DownloadSnapshot snapshot;
  // The frequency comes first because its check may change the level rows; storeOptions then reads
  // the adjusted values.
  snapshot.targetFrequencyHz = targetFrequencyHz();
  snapshot.options = storeOptions(base);
  return snapshot;
}

void OptionPanel::setFrequencyHz(uint32_t hz) {
  setFrequencyText(frequencyTextOfHz(hz));
  checkFrequency(false, true);
}

bool OptionPanel::confirm(std::string_view question) {
  const OwnedMessage text = confirmationText(question, confirmationNumber_);
  ConfirmPrompt prompt;
  prompt.title = uiText(t::kConfirmTitle.in(lang_));
  prompt.text = uiText(text.in(lang_));
  prompt.okText = uiText(t::kConfirmOk.in(lang_));
  prompt.cancelText = uiText(t::kConfirmCancel.in(lang_));
  prompt.maxLength = t::kConfirmMaxLength;
  const std::optional<QString> typed = prompts().input(this, prompt);
  // A cancelled prompt returns no text and counts as a refusal, just like a wrong number.
  return typed && confirmationMatches(typed->toStdString(), confirmationNumber_);
}

// --- what the user's actions start ---

void OptionPanel::checkBoxClicked(OptionItemId id, bool checked) {
  switch (id) {
    case OptionItemId::ClockSource:
      clockSourceRule();
      break;
    case OptionItemId::FillEeprom00:
    case OptionItemId::FillEepromFF: {
      const bool zeros = id == OptionItemId::FillEeprom00;
      if (!checked) {
        // Only a click by the user gets here. When one fill switches the other off through
        // setValue, signals are blocked and no clear request is sent.
        emit eepromClearRequested();
        break;
      }
      // The two fills exclude each other.
      if (Row* other = rowOf(zeros ? OptionItemId::FillEepromFF : OptionItemId::FillEeprom00))
        setValue(*other, 0);
      emit eepromFillRequested(zeros ? 0x00 : 0xFF);
      break;
    }
    default:
      break;
  }
}

void OptionPanel::listActivated(OptionItemId id, int index) {
  if (Row* row = rowOf(id); row != nullptr && index >= 0) row->value = index;
  switch (id) {
    case OptionItemId::LevelList:
      levelChosen(index);
      break;
    case OptionItemId::CpuCoreLevel:
      // The check may move the level just chosen if it does not suit the frequency.
      checkFrequency(false, true);
      break;
    case OptionItemId::FillCodeSpace:
      emit codeFillChanged(codeFillValue());
      break;
    default:
      break;
  }
}

// Sets lowLevelAccepted_ from the user's answers before the final checkFrequency, which reads it.
// That call must pass false for frequencyChanged, as true would reset the flag at once.
void OptionPanel::levelChosen(int index) {
  const double f = parseFrequencyText(frequencyText().toStdString());
  const LevelWarning warning = levelWarning(model_, f, index);
  const QString caption = uiText(t::kWarningCaption.in(lang_));
  switch (warning.kind) {
    case LevelWarning::Kind::Accept:
      lowLevelAccepted_ = true;
      break;
    case LevelWarning::Kind::TooLow:
      prompts().warn(this, caption, uiText(t::kLevelTooLow));
      lowLevelAccepted_ = false;
      break;
    case LevelWarning::Kind::Percent:
      // Both answers are needed, and the number is asked for only after the first question is
      // accepted.
      lowLevelAccepted_ = prompts().ask(this, caption, uiText(levelPercentText(warning.percent))) &&
                          confirm(t::kLevelConfirm);
      break;
  }
  // Raises the level again unless the user stood by it.
  checkFrequency(false, true);
}

}  // namespace vor
