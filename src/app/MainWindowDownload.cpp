// Starting and stopping downloads, the busy state, the window's session and the debug console.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include "app/BufferPage.h"
#include "app/DebugConsole.h"
#include "app/DebugConsoleWindow.h"
#include "app/DownloadRunner.h"
#include "app/LazyPage.h"
#include "app/LeftColumn.h"
#include "app/MainTexts.h"
#include "app/MainWindow.h"
#include "app/ModelCombo.h"
#include "app/PortSelector.h"
#include "app/ResultBanner.h"
#include "app/RightPart.h"
#include "app/StatusLine.h"
#include "app/TabTables.h"
#include "app/WindowSession.h"
#include "board/ControlChip.h"
#include "board/ui/OfflineBoardPage.h"
#include "extensions/Rs485Pins.h"
#include "extensions/ui/AutoIncrementPage.h"
#include "extensions/ui/EncryptionPage.h"
#include "extensions/ui/PasswordPage.h"
#include "extensions/ui/Rs485Page.h"
#include "extensions/ui/SelfDefinePage.h"
#include "extensions/ui/UserFacePage.h"
#include "gui/HexEdit.h"
#include "gui/QtText.h"
#include "gui/UserPrompts.h"
#include "options/ui/OptionPanel.h"
#include "tools/uart/ui/UartPage.h"

namespace vor {

namespace t = main_texts;

namespace {

// The number in a baud box; what is no number keeps the default.
uint32_t baudOf(const QComboBox* box, uint32_t fallback) {
  // Text such as "abc", "-1" or an empty box fails the conversion and "0" is turned down, so all
  // of these give the fallback; " 115200 " is trimmed and gives 115200.
  bool ok = false;
  const uint32_t rate = box->currentText().trimmed().toUInt(&ok);
  return ok && rate != 0 ? rate : fallback;
}

// The window's "COM Helper" page; none while its tab is not built.
UartPage* uartHelperOf(const MainWindow& window) {
  const int tab = window.bufferTabIndex(buffer_pages::kComHelper);
  // A helper whose tab was never shown holds no port.
  return tab < 0 ? nullptr : tabPageAs<UartPage>(window.right()->bufferTabs->widget(tab));
}

}  // namespace

void MainWindow::connectSession() {
  WindowSession* s = session_;
  s->setSnapshotSource([this](Operation operation) -> std::optional<DownloadSettings> {
    DownloadSettings settings = downloadSettings(operation);
    if (!acceptDamagedImage(operation)) return std::nullopt;
    return settings;
  });
  s->setHooksSource([this](Operation operation, DownloadSettings& settings, run::ChipHooks& hooks,
                           const WorkerPoster& post) {
    return acceptSerialNumbers(operation, settings) &&
           prepareChipHooks(operation, settings, hooks, post);
  });
  // The helper holding the download port would keep the session from opening it.
  connect(s, &WindowSession::portClaimed, this, [this](const std::string& device) {
    if (UartPage* helper = uartHelperOf(*this);
        helper && helper->holdsDevice(QString::fromStdString(device))) {
      helper->closePort();
    }
  });
  connect(s, &WindowSession::logAppended, this,
          [this](const std::string& text) { appendLog(text); });
  connect(s, &WindowSession::logCleared, this, &MainWindow::clearLog);
  QProgressBar* bar = right_->progress;
  connect(s, &WindowSession::progressRangeSet, bar, &QProgressBar::setRange);
  connect(s, &WindowSession::progressSet, bar, &QProgressBar::setValue);
  connect(s, &WindowSession::progressStepped, bar,
          [bar](int step) { bar->setValue(std::min(bar->maximum(), bar->value() + step)); });
  connect(s, &WindowSession::noticeRequested, this,
          [this](NoticeSink::Icon icon, const std::string& caption, const std::string& text) {
            showNotice(icon, caption, text);
          });
  connect(s, &WindowSession::chipPassed, this, [this] { setPassTimes(passTimes_ + 1); });
  connect(s, &WindowSession::waitingHintShown, this,
          [this](const std::string& hint) { showWaitingHint(hint); });
  connect(s, &WindowSession::seriesMoved, this, &MainWindow::showSeriesNext);
  connect(s, &WindowSession::runEnded, this, &MainWindow::runEnded);
}

// What the session keeps of the controls; they are locked while the download runs.
void MainWindow::feedSession() {
  session_->setPortLabel(selectedPortLabel());
  session_->setRepeatDelayChoice(repeatDelayChoice());
  session_->setBoardExchange(userExchangeSettings());
}

void MainWindow::runEnded(const RunSummary& run, long long detectedModelKey, bool closing) {
  // Check MCU found another model than the one chosen: it becomes the chosen one.
  if (detectedModelKey >= 0) selectModelByKey(static_cast<ModelKey>(detectedModelKey));
  // The helper takes the port back to show what the new program says; not while closing.
  if (UartPage* helper = uartHelperOf(*this);
      helper && !closing && helper->autoOpen->isChecked() && !helper->portOpen()) {
    showBufferPage(buffer_pages::kComHelper);
    helper->openPort();
  }
  setBusy(false);
  showRunResult(run);
}

bool MainWindow::startDownload(Operation operation, bool checkData, long long modelKey) {
  if (busy_) return false;
  if (modelKey != -1) {
    // A download for a given model (a page's own operation): select it without the model
    // change, so buffers and pages stay as they are.
    const int row = models_.indexOfKey(static_cast<ModelKey>(modelKey));
    if (row >= 0) {
      const QSignalBlocker block(left_->model);
      left_->model->setCurrentIndex(row);
      current_ = row;
    }
  }
  if (checkData && codePage_->view->length() == 0 && eepromPage_->view->length() == 0) {
    prompts_.message(this, UserPrompts::Icon::Warning, uiText(t::kNoDataCaption),
                     uiText(t::kNoDataText));
    return false;
  }
  if (checkData &&
      (autoIncrement_->fields().code.enabled || autoIncrement_->fields().eeprom.enabled))
    showOptionPage(option_pages::kAutoIncrement);
  OwnedMessage badSequence;
  if (!selfDefine_->resetSequence(&badSequence)) {
    showOptionPage(option_pages::kSelfDefine);
    prompts_.message(this, UserPrompts::Icon::Error, uiText(t::kErrorCaption),
                     uiText(badSequence.in(currentLanguage())));
    return false;
  }
  if (!runner_) {
    appendLog(t::kDownloadLater.in(currentLanguage()));
    return false;
  }
  setBusy(true);
  updateDisplays();
  operation_ = operation;
  feedSession();
  if (!runner_->start(*this, operation)) {
    setBusy(false);
    return false;
  }
  return true;
}

// Only passes the request to the runner. The window stays busy until setBusy(false) is called.
void MainWindow::stopDownload() {
  if (busy_ && runner_) runner_->stop();
}

void MainWindow::setBusy(bool busy) {
  busy_ = busy;
  // The banner speaks of the last run only until the next one starts.
  if (busy) right_->banner->clearRun();
  // Cleared on both changes, so a waiting hint neither outlasts its run nor shows at the start of
  // the next.
  status_->clearHint();
  const bool idle = !busy;
  LeftColumn* l = left_;
  RightPart* r = right_;
  // The one control here that works the other way round: it is usable only during a run.
  l->stop->setEnabled(busy);
  for (QWidget* w : std::initializer_list<QWidget*>{l->download,
                                                    l->reProgram,
                                                    l->checkMcu,
                                                    l->openCode,
                                                    l->clearCode,
                                                    l->codeStart,
                                                    l->scan,
                                                    l->notice,
                                                    r->openProject,
                                                    r->saveProject,
                                                    r->releaseProject,
                                                    r->reset,
                                                    l->model,
                                                    l->minBaud,
                                                    l->maxBaud,
                                                    l->port,
                                                    l->repeatDelay,
                                                    l->autoReload,
                                                    l->listenModify,
                                                    codePage_->fill,
                                                    codePage_->clear,
                                                    codePage_->save,
                                                    codePage_->sizeChoice,
                                                    eepromPage_->fill,
                                                    eepromPage_->clear,
                                                    eepromPage_->save,
                                                    eepromPage_->sizeChoice}) {
    w->setEnabled(idle);
  }
  // Being idle is not enough for these: without the second condition the end of a run would enable
  // them for a model that has no EEPROM.
  const bool eeprom = idle && limits_.hasEeprom;
  for (QWidget* w :
       std::initializer_list<QWidget*>{l->openEeprom, l->eepromStart, l->clearEeprom}) {
    w->setEnabled(eeprom);
  }
  // The option pages lock themselves; their tabs can still be looked at, and the option panel
  // still scrolls.
  optionPanel_->enable(idle);
  for (int i = 0; i < l->optionTabs->count(); ++i) {
    // The option panel is left out because disabling the whole page would also stop its scrolling;
    // enable() above locks its controls instead.
    if (QWidget* page = l->optionTabs->widget(i); page != optionPanel_) page->setEnabled(idle);
  }
  // Read-only rather than disabled, so the data can still be looked through during a run.
  codePage_->view->setReadOnly(busy);
  eepromPage_->view->setReadOnly(busy);
  r->showProgress(busy);
  // Comes last, when the controls are already unlocked, and runs on each return to idle, whether a
  // run ended or failed to start.
  if (idle) restoreAfterSpecialRun();
}

DownloadSettings MainWindow::downloadSettings(Operation operation) {
  DownloadSettings s;
  s.operation = operation;
  s.language = currentLanguage();
  s.silent = !right_->beep->isChecked();
  s.debugMode = debugMode_;
  s.debug = debug_;
  s.minBaud = baudOf(left_->minBaud, kDefaultMinBaud);
  s.maxBaud = baudOf(left_->maxBaud, kDefaultMaxBaud);
  s.windowTitle = windowTitle().toStdString();
  const ModelRecord* row = currentModel();
  // Without a model only the general fields are filled; the image, the options and everything
  // below stay at their defaults.
  if (row == nullptr) return s;
  s.modelIndex = current_;
  // Every slot gets the model's own magic, so only that one is accepted unless the control-chip
  // case below replaces the set.
  s.acceptedMagics.fill(row->magic);
  s.modelName = row->name;
  // The panel takes over what its controls show, the frequency checked as for a download.
  const OptionPanel::DownloadSnapshot panel = optionPanel_->takeSnapshot();
  s.options = panel.options;
  s.targetFrequencyHz = panel.targetFrequencyHz;
  s.assumeDefaultClock();
  // Has to come before the image is joined, or the download would carry the bytes from before the
  // reload.
  if (left_->autoReload->isChecked()) {
    reloadBuffers();
    refreshViews();
  }
  // Joined from the buffers, not the views, so overlaid serial numbers are not in it; they travel
  // in s.serials. With a code size of 8192 and 100 bytes of code, the EEPROM data starts at offset
  // 8192.
  s.codeImage = joinDownloadImage(buffers_.code.bytes, buffers_.eeprom.bytes, row->codeSize, fill_);
  // Placed after the join so that an image handed over by a page replaces the one from the
  // buffers.
  takeHandedOverImage(s);
  // The page takes over what its boxes show; the numbers themselves are taken per chip.
  autoIncrement_->readPage();
  s.serials = serialFields(*row);
  // The key goes only while its update box is checked; otherwise it stays on its page.
  const EncryptionSettings& encryption = encryption_->settings();
  s.encryptedCode = encryption.encryptedCode;
  s.writeUserKey = encryption.updateKey && encryption.keyPresent;
  if (s.writeUserKey) s.userKey = encryption.key;
  // Cut to the longest length allowed; a shorter or empty password passes unchanged.
  s.downloadPassword = password_->passwords().current.substr(0, kMaxPasswordLength);
  s.newPassword = password_->passwords().next.substr(0, kMaxPasswordLength);
  // Works on s.options, so it must stand after the panel's options are copied in and before
  // controlChipOptions, which starts from the result.
  applyRs485(rs485_->settings(), s.options);
  s.rs485Download = rs485_->settings().programWithRs485;
  s.board = offline_->settings();
  if (operation == Operation::ProgramBoardControlChip) {
    // The chip may already be one of the boards' control chips; its options are fixed.
    if (auto magics = controlChipMagics(row->magic)) s.acceptedMagics = *magics;
    s.options = controlChipOptions(*row, s.options);
  }
  s.userExchange = userFace_->request();
  s.selfDefine = selfDefine_->settings();
  // startDownload has already refused a sequence that cannot be used, so the empty fallback
  // matters only to a caller that skipped that check.
  s.resetSequence = selfDefine_->resetSequence().value_or(ResetSequence{});
  return s;
}

std::string MainWindow::selectedPortLabel() const {
  return ports_->selectedLabel();
}

int MainWindow::repeatDelayChoice() const {
  // The box reports -1 when nothing is selected; that becomes 0, the first entry, which stands for
  // a countdown of one second.
  return std::max(0, left_->repeatDelay->currentIndex());
}

void MainWindow::showNotice(NoticeSink::Icon icon, std::string_view caption,
                            std::string_view text) {
  // Only a warning keeps its icon; any other kind is shown as information.
  const UserPrompts::Icon shown = icon == NoticeSink::Icon::Warning
                                      ? UserPrompts::Icon::Warning
                                      : UserPrompts::Icon::Information;
  prompts_.message(this, shown, caption.empty() ? windowTitle() : uiText(caption), uiText(text));
}

void MainWindow::toggleDebugMode() {
  // A run works with the debug flag copied by downloadSettings, so the switch is held still until
  // the run is over.
  if (busy_) return;
  debugMode_ = !debugMode_;
  if (debugMode_) {
    appendLog(kDebugOn);
    DebugConsoleWindow* console = debugConsole();
    console->show();
    console->raise();
    console->activateWindow();
    console->input()->setFocus();
    QApplication::beep();
  } else {
    appendLog(kDebugOff);
    // Tests the pointer instead of calling debugConsole(), which would build a window just to hide
    // it.
    if (console_) console_->hide();
  }
}

void MainWindow::runDebugCommand(const QString& line) {
  // The qualifier picks the free function, which the member of the same name hides. It works on
  // debug_, the variables that the next download's snapshot copies.
  const std::string output = vor::runDebugCommand(line.toStdString(), debug_);
  if (!output.empty()) appendLog(output);
  // Called even without output, so the console still shows the line that was entered. The window
  // is made here if it does not exist yet.
  debugConsole()->showOutput(line, qs(output));
}

}  // namespace vor
