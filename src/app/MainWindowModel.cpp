// The model change and everything that follows the chosen model: limits, pins, size choice,
// about text, the EEPROM tab, the recent list and the family tree.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

#include "app/BufferPage.h"
#include "app/DebugConsole.h"
#include "app/LeftColumn.h"
#include "app/MainTexts.h"
#include "app/MainWindow.h"
#include "app/ModelCombo.h"
#include "app/RightPart.h"
#include "app/TabTables.h"
#include "board/ui/OfflineBoardPage.h"
#include "extensions/ExchangeRules.h"
#include "extensions/ui/EncryptionPage.h"
#include "extensions/ui/PasswordPage.h"
#include "extensions/ui/Rs485Page.h"
#include "extensions/ui/SelfDefinePage.h"
#include "extensions/ui/UserFacePage.h"
#include "gui/HexEdit.h"
#include "gui/QtText.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "model/AboutText.h"
#include "model/ModelLists.h"
#include "model/PinChoices.h"
#include "options/ui/OptionPanel.h"

namespace vor {

namespace t = main_texts;
namespace s = settings;

// Returns the chosen row, or -1 for a key the list does not hold, which leaves the present model
// alone. A combo box reports only a changed index, so a key that is already current starts no
// model change and keeps the buffers and fields as they are.
int MainWindow::selectModelByKey(ModelKey key) {
  const int row = models_.indexOfKey(key);
  if (row < 0) return -1;
  if (left_->model->currentIndex() == row) {
    // The box can be typed in, so its text may differ from the row it stands on; this puts the
    // row's own text back.
    left_->model->setEditText(left_->model->itemText(row));
    return row;
  }
  left_->model->setCurrentIndex(row);  // runs the model change
  return row;
}

// Brings the whole window in line with the row at index. The order matters: the limits come before
// the views and the EEPROM controls that use them, and the pages are reset before any project
// fields are written over them. An index outside the list, such as -1 from a box without a
// selection, changes nothing.
void MainWindow::modelChanged(int index) {
  if (index < 0 || index >= static_cast<int>(models_.size())) return;
  // Read before current_ is overwritten, because the pin choice below compares the old family with
  // the new one. It is empty when no model was chosen before.
  const std::optional<unsigned> previousFamily =
      current_ >= 0 ? std::optional<unsigned>(models_.at(static_cast<size_t>(current_)).family())
                    : std::nullopt;
  previous_ = current_;
  current_ = index;
  const ModelRecord& row = models_.at(static_cast<size_t>(index));
  debug_ = resetDebugVariables();
  sizeChoice_ = sizeChoiceFor(row);
  limits_ = limitsFor(row, 0);
  left_->minBaud->setCurrentIndex(kMinBaudStartEntry);
  // During a run the log keeps its lines, and the about text of the new model is not added.
  if (!busy_) {
    clearLog();
    appendLog(aboutText(row, currentLanguage()));
  }

  const std::vector<PinChoice> pins = pinChoicesFor(row.family());
  // The pin index has to be read before the list is cleared, since clearing a combo box sets its
  // index to -1.
  const int keep =
      keptPinIndex(previousFamily, row.family(), left_->pins->currentIndex(), pins.size());
  {
    // Clearing, refilling and selecting would each report an index change. With the signals held
    // back, listeners do not see these passing states as a user's choice.
    const QSignalBlocker block(left_->pins);
    left_->pins->clear();
    for (const PinChoice& pin : pins) left_->pins->addItem(qs(pin.text), pin.data);
    left_->pins->setCurrentIndex(keep);
  }
  if (showsFamilyAgeNotice(row.family()) && !ageNoticeShown_) {
    // Set before the message opens, so another model change arriving while it is shown does not
    // bring up a second one.
    ageNoticeShown_ = true;
    prompts_.message(this, UserPrompts::Icon::Information, qs(kFamilyAgeNoticeCaption),
                     uiText(kFamilyAgeNoticeText));
  }

  // Fresh buffers sized for the model.
  BufferSettings cleared;
  resetForModelChange(buffers_, cleared);
  codePage_->showSizeChoice(sizeChoice_);
  eepromPage_->showSizeChoice(sizeChoice_);
  // The views get their new maximum sizes and the EEPROM base address before the buffers are
  // pushed, so the data is shown under the limits of the new model.
  codePage_->view->setMaxSize(limits_.codeLimit);
  eepromPage_->view->setMaxSize(limits_.eepromLimit);
  eepromPage_->view->setBaseAddress(limits_.eepromBase);
  pushToView(codePage_, buffers_.code);
  pushToView(eepromPage_, buffers_.eeprom);
  for (BufferPage* page : {codePage_, eepromPage_}) {
    page->showValues(qs(kClearedSizeValue), qs(kClearedChecksumValue));
    page->view->clearHighlight();
  }
  left_->clearCode->setChecked(true);
  left_->clearEeprom->setChecked(true);
  left_->codeStart->setText(QStringLiteral("0000"));
  left_->eepromStart->setText(QStringLiteral("0000"));
  // The three EEPROM controls need both an EEPROM and an idle window, so a model change during a
  // run leaves them disabled.
  const bool eepromControls = limits_.hasEeprom && !busy_;
  left_->openEeprom->setEnabled(eepromControls);
  left_->eepromStart->setEnabled(eepromControls);
  left_->clearEeprom->setEnabled(eepromControls);
  showEepromTab(limits_.hasEeprom);
  showCodePath();
  // The panel's defaults for the model; its fill value comes back through setFillByte.
  optionPanel_->applyModel(row, currentLanguage());
  optionPanel_->enable(!busy_);
  serialsModelChanged(row);
  // Passwords and the download flags belong to the chip they were set for; a project being
  // loaded sets its own again after this.
  password_->clear();
  encryption_->modelChanged();
  rs485_->modelChanged();
  offline_->modelChanged(row);
  userFace_->modelChanged(exchangeLimitsOf(row));
  selfDefine_->modelChanged();

  // A row that is not selectable is still applied to the window, but it is neither stored as the
  // last model nor added to the recent list.
  if (row.selectable()) {
    settings_.write(s::kMainMcu, static_cast<int>(row.key()));
    settings_.writeRecent(updatedRecentList(settings_.readRecent(), row.key()));
  }
  applyLanguage();
  showOptionPage(left_->optionTabs->tabBar()->tabData(left_->optionTabs->currentIndex()).toInt());
}

// Calling this again with the same value does nothing, as each branch first checks whether the tab
// is there. Removing a tab does not delete its page, so eepromTabPage_ can be inserted again for a
// later model.
void MainWindow::showEepromTab(bool present) {
  QTabWidget* tabs = right_->bufferTabs;
  const int index = bufferTabIndex(buffer_pages::kEeprom);
  if (present && index < 0) {
    const TabEntry& entry = kBufferTabs[1];
    const int at = tabs->insertTab(1, eepromTabPage_, uiText(entry.caption));
    // The page id is stored with the tab and not with the page widget, so it has to be set again
    // at each insertion.
    tabs->tabBar()->setTabData(at, entry.page);
  } else if (!present && index >= 0) {
    // The code tab takes over when the EEPROM tab was the one shown.
    if (tabs->currentIndex() == index) showBufferPage(buffer_pages::kCode);
    tabs->removeTab(index);
  }
}

// Applies another memory split of the same model. A buffer of 8192 bytes under a new limit of 4096
// is cut to 4096, and a later change to a larger entry does not bring the cut bytes back. A
// shorter buffer is not padded. A negative entry means no selection and is ignored.
void MainWindow::sizeChoiceChanged(int entry) {
  const ModelRecord* row = currentModel();
  if (!row || entry < 0) return;
  limits_ = limitsFor(*row, entry);
  // Neither buffer may keep more than its new limit.
  if (buffers_.code.bytes.size() > limits_.codeLimit) buffers_.code.bytes.resize(limits_.codeLimit);
  if (buffers_.eeprom.bytes.size() > limits_.eepromLimit) {
    buffers_.eeprom.bytes.resize(limits_.eepromLimit);
  }
  codePage_->view->setMaxSize(limits_.codeLimit);
  eepromPage_->view->setMaxSize(limits_.eepromLimit);
  // The start fields and the views follow last, because both depend on the limits and buffers
  // settled above.
  clampStartFields();
  refreshViews();
}

// Without a model the tip is an empty string, which removes the tooltip left from an earlier one.
void MainWindow::applySizeChoiceTooltip() {
  const ModelRecord* row = currentModel();
  const QString tip = row ? uiText(sizeChoiceTooltip(*row, currentLanguage())) : QString();
  codePage_->sizeChoice->setToolTip(tip);
  eepromPage_->sizeChoice->setToolTip(tip);
}

void MainWindow::rebuildTree() {
  left_->model->setTree(buildFamilyTree(models_, settings_.readRecent(), currentLanguage()));
}

// The empty list is stored first because rebuildTree reads the recent models back from the
// settings.
void MainWindow::clearRecent() {
  if (!prompts_.ask(this, windowTitle(), uiText(t::kClearRecentQuestion))) return;
  settings_.writeRecent(emptyRecentList());
  rebuildTree();
}

}  // namespace vor
