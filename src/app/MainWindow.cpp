#include "app/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "app/BufferPage.h"
#include "app/DebugConsoleWindow.h"
#include "app/DownloadRunner.h"
#include "app/LazyPage.h"
#include "app/LeftColumn.h"
#include "app/LogPane.h"
#include "app/MainMenus.h"
#include "app/MainTexts.h"
#include "app/ModelCombo.h"
#include "app/PortSelector.h"
#include "app/QtTranslations.h"
#include "app/ReadingList.h"
#include "app/RecentFiles.h"
#include "app/ResultBanner.h"
#include "app/RightPart.h"
#include "app/StatusLine.h"
#include "app/TabTables.h"
#include "app/TextPages.h"
#include "app/TextViewerDialog.h"
#include "app/WindowSession.h"
#include "app/production/ProductionPage.h"
#include "board/MakerFiles.h"
#include "board/ui/OfflineBoardPage.h"
#include "extensions/ui/AutoIncrementPage.h"
#include "extensions/ui/EncryptionPage.h"
#include "extensions/ui/PasswordPage.h"
#include "extensions/ui/Rs485Page.h"
#include "extensions/ui/SelfDefinePage.h"
#include "extensions/ui/UserFacePage.h"
#include "gui/DialogFont.h"
#include "gui/HexEdit.h"
#include "gui/QtText.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "options/ui/OptionPanel.h"
#include "support/Format.h"
#include "support/ui/UpdateMenu.h"
#include "tools/baud/ui/BaudPage.h"
#include "tools/common/ui/ToolWindow.h"
#include "tools/delay/ui/DelayPage.h"
#include "tools/instructions/ui/InstructionPage.h"
#include "tools/package/ui/PackagePage.h"
#include "tools/selection/ui/SelectionPage.h"
#include "tools/timer/ui/TimerPage.h"
#include "tools/uart/ui/UartPage.h"

namespace vor {

namespace t = main_texts;
namespace s = settings;

namespace {

// Looks a page up by the number addTab() stored with its tab. A table position would not do: a
// table entry without a page gets no tab, and the tabs after it move up by one. Returns -1 when
// the page has no tab, which callers must test.
int tabIndexOf(const QTabWidget* tabs, int page) {
  for (int i = 0; i < tabs->count(); ++i) {
    if (tabs->tabBar()->tabData(i).toInt() == page) return i;
  }
  return -1;
}

// The page number can be stored only after the insert, which yields the index. QTabWidget already
// emits currentChanged while the first tab goes in, before that number is set; the window connects
// its handlers after buildPages(), so they do not see the gap.
void addTab(QTabWidget* tabs, QWidget* page, const TabEntry& entry) {
  const int index = tabs->addTab(page, uiText(entry.caption));
  tabs->tabBar()->setTabData(index, entry.page);
}

// Takes the table as auto so that tables of different lengths fit. Entries without a tab are
// skipped.
void retitleTabs(QTabWidget* tabs, const auto& table) {
  for (const TabEntry& entry : table) {
    if (int i = tabIndexOf(tabs, entry.page); i >= 0) tabs->setTabText(i, uiText(entry.caption));
  }
}

}  // namespace

MainWindow::MainWindow(SettingsStore& settings, UserPrompts& prompts, const ModelTable& models,
                       QWidget* parent)
    : QMainWindow(parent), settings_(settings), prompts_(prompts), models_(models) {
  applyDialogFont(this);
  setAcceptDrops(true);
  setAttribute(Qt::WA_AlwaysShowToolTips);  // also while another window is active
  setMinimumSize(330, 500);
  menus_ = new MainMenus(this);
  updates_ = new UpdateMenu(this, settings_, prompts_);
  connect(updates_, &UpdateMenu::quitRequested, this, &QWidget::close);
  recentFiles_ = new RecentFilesMenu(menuBar(), settings_, prompts_, this);
  recentFiles_->setBusyCheck([this] { return busy_; });
  auto* central = new QWidget(this);
  left_ = new LeftColumn(models_, central);
  right_ = new RightPart(central);
  auto* layout = new QHBoxLayout(central);
  layout->setContentsMargins(10, 10, 5, 5);
  layout->addWidget(left_, 0);
  layout->addWidget(right_, 1);
  setCentralWidget(central);
  ports_ = new PortSelector(left_->port, settings_, this);
  session_ = new WindowSession(models_, this);
  buildPages();
  connectControls();
  connectSession();
  buildStatusLine();
  watchTimer_.setInterval(kWatchIntervalMs);
  connect(&watchTimer_, &QTimer::timeout, this, &MainWindow::watchTick);
  restoreSettings();
  applyLanguage();
  placeOnScreen();
}

MainWindow::~MainWindow() {
  // A download still running ends here, so the counter below includes it.
  if (runner_) runner_->shutdown();
  saveExitSettings();
}

// Closing a window does not by itself destroy it, so the download is ended here as well as in the
// destructor. After a normal close shutdown() is therefore called twice and has to accept that.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (runner_) runner_->shutdown();
  QMainWindow::closeEvent(event);
}

// Only pages that are built get a tab; the others join the tables' order once they exist.
// The tool pages are made when their tab is first shown (LazyPage), so that the first paint
// does not wait for them; they take the language of that moment.
void MainWindow::buildPages() {
  optionPanel_ = new OptionPanel;
  autoIncrement_ = new AutoIncrementPage(&settings_);
  encryption_ = new EncryptionPage(prompts_);
  password_ = new PasswordPage(prompts_);
  rs485_ = new Rs485Page;
  offline_ = new OfflineBoardPage(prompts_);
  connect(offline_, &OfflineBoardPage::downloadIntoBoardRequested, this,
          [this] { startDownload(Operation::DownloadIntoBoard, true); });
  connect(offline_, &OfflineBoardPage::cleanBoardRequested, this,
          [this] { startDownload(Operation::CleanBoard, false); });
  connect(offline_, &OfflineBoardPage::controlChipRequested, this, [this](unsigned magic) {
    // The control chip's firmware is the board maker's: without it nothing starts.
    MakerFileResult firmware =
        loadMakerFile(defaultMakerFolder().string(), MakerFile::BoardFirmware);
    if (!firmware) {
      prompts_.message(this, UserPrompts::Icon::Error, uiText(t::kErrorCaption),
                       uiText(firmware.problem->in(currentLanguage())));
      return;
    }
    downloadHandedOver(std::move(firmware.bytes), Operation::ProgramBoardControlChip, magic);
  });
  userFace_ = new UserFacePage(&settings_);
  selfDefine_ = new SelfDefinePage(&settings_);
  for (const TabEntry& entry : kOptionTabs) {
    QWidget* page = nullptr;
    switch (entry.page) {
      case option_pages::kHardwareOptions:
        page = optionPanel_;
        break;
      case option_pages::kAutoIncrement:
        page = autoIncrement_;
        break;
      case option_pages::kEncryption:
        page = encryption_;
        break;
      case option_pages::kPassword:
        page = password_;
        break;
      case option_pages::kOffline:
        page = offline_;
        break;
      case option_pages::kRs485:
        page = rs485_;
        break;
      case option_pages::kUserFace:
        page = userFace_;
        break;
      case option_pages::kSelfDefine:
        page = selfDefine_;
        break;
      default:
        break;
    }
    if (page != nullptr) addTab(left_->optionTabs, page, entry);
  }
  codePage_ = new BufferPage(BufferPage::Area::Code);
  eepromPage_ = new BufferPage(BufferPage::Area::Eeprom);
  eepromTabPage_ = eepromPage_;
  namespace p = buffer_pages;
  for (const TabEntry& entry : kBufferTabs) {
    QWidget* page = nullptr;
    switch (entry.page) {
      case p::kCode:
        page = codePage_;
        break;
      case p::kEeprom:
        page = eepromPage_;
        break;
      case p::kRecommendBook:
        page = new TextPage(kReadingListText);
        break;
      case p::kDelay:
        page = new LazyPage([this] { return new DelayPage(prompts_); });
        break;
      case p::kTimer:
        page = new LazyPage([this] { return new TimerPage(prompts_); });
        break;
      case p::kBaudrate:
        page = new LazyPage([this] { return new BaudPage(prompts_); });
        break;
      case p::kInstructions:
        page = new LazyPage([] { return new InstructionPage; });
        break;
      case p::kComHelper:
        page = new LazyPage([this] {
          auto* helper = new UartPage(settings_, prompts_);
          helper->setPinCodeSource([this] { return pinCount(); });
          return helper;
        });
        break;
      case p::kPackage:
        page = new LazyPage([this] { return new PackagePage(prompts_, models_); });
        break;
      case p::kDemo:
      case p::kHeader:
      case p::kSelection:
      case p::kKeil:
        page = makeSampleToolPage(entry.page);
        break;
      case p::kNotice:
        page = new TextPage(kNoticeText);
        break;
      case p::kFirmwareRemarks:
        page = new TextPage(kFirmwareRemarksText);
        break;
      case p::kRevisions:
        page = new TextPage(kRevisionsText);
        break;
      case p::kProduction:
        page = new LazyPage([this] { return new ProductionPage(*this, settings_, prompts_); });
        break;
      default:
        break;
    }
    if (page != nullptr) addTab(right_->bufferTabs, page, entry);
  }
  showOptionPage(option_pages::kHardwareOptions);
  showBufferPage(p::kCode);
}

// Most controls are connected through activated or clicked, which follow user actions only. That
// lets restoreSettings() set the widgets without writing the values straight back. The reverse
// also holds: code that sets such a box and wants its effect must call the handler itself.
void MainWindow::connectControls() {
  LeftColumn* l = left_;
  RightPart* r = right_;
  // currentIndexChanged also fires when code selects a model, which restoreSettings() depends on.
  connect(l->model, &QComboBox::currentIndexChanged, this, &MainWindow::modelChanged);
  connect(l->model, &ModelCombo::modelChosen, this,
          [this](ModelKey key) { selectModelByKey(key); });
  connect(l->model, &ModelCombo::clearRecentRequested, this, &MainWindow::clearRecent);
  connect(l->pins, &QComboBox::activated, this,
          [this](int index) { settings_.write(s::kMainMcuPins, index); });
  connect(l->scan, &QPushButton::clicked, this, &MainWindow::scanPorts);
  // editingFinished comes on Enter or loss of focus, not on each key, so a half-typed address is
  // left alone.
  connect(l->codeStart, &QLineEdit::editingFinished, this, &MainWindow::clampStartFields);
  connect(l->eepromStart, &QLineEdit::editingFinished, this, &MainWindow::clampStartFields);
  connect(l->openCode, &QPushButton::clicked, this, &MainWindow::chooseCodeFile);
  connect(l->openEeprom, &QPushButton::clicked, this, &MainWindow::chooseEepromFile);
  connect(l->download, &QPushButton::clicked, this,
          [this] { startDownload(Operation::Download, true); });
  connect(l->reProgram, &QPushButton::clicked, this,
          [this] { startDownload(Operation::RepeatedDownload, true); });
  connect(l->checkMcu, &QPushButton::clicked, this,
          [this] { startDownload(Operation::CheckOnly, false); });
  connect(l->stop, &QPushButton::clicked, this, &MainWindow::stopDownload);
  connect(l->notice, &QPushButton::clicked, this, [this] { showTextViewer(false); });
  connect(l->repeatDelay, &QComboBox::activated, this,
          [this](int index) { settings_.write(s::kMainRepeatCycle, index); });
  connect(l->autoReload, &QCheckBox::clicked, this,
          [this](bool on) { settings_.write(s::kMainAutoReload, on ? 1 : 0); });
  connect(l->listenModify, &QCheckBox::clicked, this, &MainWindow::listenModifyToggled);
  connect(l->optionTabs, &QTabWidget::currentChanged, this, [this](int index) {
    // The tab found is already the current one, and setCurrentIndex() emits nothing for it, so
    // this does not loop.
    showOptionPage(left_->optionTabs->tabBar()->tabData(index).toInt());
  });

  connect(r->bufferTabs, &QTabWidget::currentChanged, this, &MainWindow::bufferTabChanged);
  // Without this policy the tab bar would not emit customContextMenuRequested.
  r->bufferTabs->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(r->bufferTabs->tabBar(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) {
            // The independent tools, each in a window of its own.
            QMenu menu(this);
            // The entries are picked by their position in kBufferTabs. Whoever reorders that table
            // must adjust these numbers, or the menu offers other pages.
            for (const auto& entry :
                 {kBufferTabs[9], kBufferTabs[8], kBufferTabs[7], kBufferTabs[3], kBufferTabs[5]}) {
              QAction* action = menu.addAction(uiText(entry.caption));
              const int page = entry.page;
              // Only pages with a branch in the handler below are enabled; keep the two lists in
              // step.
              action->setEnabled(page == buffer_pages::kDelay || page == buffer_pages::kTimer ||
                                 page == buffer_pages::kBaudrate ||
                                 page == buffer_pages::kComHelper ||
                                 page == buffer_pages::kSelection);
              // The page number is captured by value because the action fires from menu.exec(),
              // when the loop variables are gone.
              connect(action, &QAction::triggered, this, [this, page] {
                // Each choice makes a new page, separate from the one in the tab, so the two do
                // not share their input.
                if (page == buffer_pages::kDelay) runToolWindow(this, new DelayPage(prompts_));
                if (page == buffer_pages::kTimer) runToolWindow(this, new TimerPage(prompts_));
                if (page == buffer_pages::kBaudrate) runToolWindow(this, new BaudPage(prompts_));
                if (page == buffer_pages::kSelection)
                  runToolWindow(this, new SelectionPage(models_));
                if (page == buffer_pages::kComHelper) {
                  auto* helper = new UartPage(settings_, prompts_);
                  helper->setPinCodeSource([this] { return pinCount(); });
                  runToolWindow(this, helper);
                }
              });
            }
            // The signal gives the position in tab bar coordinates, while exec() wants screen
            // coordinates. exec() returns only when the menu closes, which is why the menu can
            // live on the stack.
            menu.exec(right_->bufferTabs->tabBar()->mapToGlobal(at));
          });
  connect(r->releaseProject, &QPushButton::clicked, this, [this] { releaseProject(); });
  connect(r->releaseHelp, &QPushButton::clicked, this, [this] { showTextViewer(true); });
  connect(r->openProject, &QPushButton::clicked, this, &MainWindow::chooseProject);
  connect(r->saveProject, &QPushButton::clicked, this, &MainWindow::chooseProjectToSave);
  connect(r->beep, &QCheckBox::clicked, this,
          [this](bool on) { settings_.write(s::kMainSoundTip, on ? 1 : 0); });
  connect(r->reset, &QPushButton::clicked, this, &MainWindow::resetCounter);
  connect(recentFiles_, &RecentFilesMenu::openRequested, this, &MainWindow::openCodeFile);

  for (BufferPage* page : {codePage_, eepromPage_}) {
    // Both buffer pages share their handlers; the captured pointer tells the handler which one was
    // used.
    connect(page->view, &HexEdit::changed, this, [this, page] { viewEdited(page); });
    connect(page->sizeChoice, &QComboBox::activated, this, &MainWindow::sizeChoiceChanged);
    connect(page->fill, &QPushButton::clicked, this, [this, page] { fillBuffer(page); });
    connect(page->clear, &QPushButton::clicked, this, [this, page] { clearBuffer(page); });
    connect(page->save, &QPushButton::clicked, this, [this, page] { saveBuffer(page); });
  }
  connect(optionPanel_, &OptionPanel::codeFillChanged, this, &MainWindow::setFillByte);
  connect(autoIncrement_, &AutoIncrementPage::previewRequested, this, &MainWindow::previewSerials);
  connect(selfDefine_, &SelfDefinePage::downloadRequested, this,
          [this] { startDownload(Operation::Download, true); });
  // Every change of the code file reloads it, sends the command and downloads.
  connect(selfDefine_, &SelfDefinePage::reloadRequested, this, [this] {
    // setChecked() does not emit clicked, so the handler is called directly on the next line.
    left_->listenModify->setChecked(true);
    listenModifyToggled(true);
  });
  connect(optionPanel_, &OptionPanel::eepromFillRequested, this,
          [this](quint8 value) { fillEepromArea(value); });
  // Clearing passes no value, where the fill request above passes its byte.
  connect(optionPanel_, &OptionPanel::eepromClearRequested, this,
          [this] { fillEepromArea(std::nullopt); });
  connect(menus_, &MainMenus::languageChosen, this, &MainWindow::setLanguage);
  connect(menus_->debugToggle, &QAction::triggered, this, &MainWindow::toggleDebugMode);
}

// Puts the saved state into the widgets. Paths are restored before the model and the file watch,
// so that the handlers run from here find them set. The baud limits are not read from the settings
// but start at their fixed entries.
void MainWindow::restoreSettings() {
  right_->beep->setChecked(settings_.read(s::kMainSoundTip) != 0);
  left_->repeatDelay->setCurrentIndex(settings_.read(s::kMainRepeatCycle));
  left_->listenModify->setChecked(settings_.read(s::kMainListenModify) != 0);
  left_->autoReload->setChecked(settings_.read(s::kMainAutoReload) != 0);
  // The status line must already exist, since this refreshes it. The value equals the stored one,
  // so nothing is written back.
  setPassTimes(settings_.read(s::kMainPassTimes));
  left_->maxBaud->setCurrentIndex(kMaxBaudStartEntry);
  left_->minBaud->setCurrentIndex(kMinBaudStartEntry);
  lastCodePath_ = settings_.read(s::kMainLastCodePath);
  lastDataPath_ = settings_.read(s::kMainLastDataPath);
  lastProjectPath_ = settings_.read(s::kMainLastProjectPath);
  // A saved model that no longer exists gives way to the default one.
  const int saved = models_.indexOfKey(static_cast<ModelKey>(settings_.read(s::kMainMcu)));
  const int row = saved >= 0 ? saved : models_.indexOfKey(kDefaultModelKey);
  // Read before the model change and applied after it, so the saved choice has the last word
  // whatever the change does to the pins list or its setting.
  const int pins = settings_.read(s::kMainMcuPins);
  // setCurrentIndex() emits nothing if the row is already selected, so that case calls the handler
  // directly. Either way modelChanged() runs for the restored row.
  if (left_->model->currentIndex() == row) {
    modelChanged(row);
  } else {
    left_->model->setCurrentIndex(row);  // runs the model change
  }
  // A saved index beyond the list is dropped and the current selection stays: with 2 entries,
  // index 3 is ignored.
  if (pins < left_->pins->count()) left_->pins->setCurrentIndex(pins);
  // Setting the check mark above did not run the handler, so the watch is switched on here.
  if (left_->listenModify->isChecked()) listenModifyToggled(true);
}

// Call this once the window is built. Ports are scanned before the watch on them begins, and the
// window is marked idle before a file from the command line may start a download.
void MainWindow::start(const QString& commandLineFile) {
  scanPorts();
  ports_->watch();
  setBusy(false);
  if (commandLineFile.isEmpty()) return;
  // An IDE starts the program with the file it just built: load it and download at once.
  openCodeFile(QFileInfo(commandLineFile).absoluteFilePath());
  // Without a source path the code buffer holds no opened file, and no download starts.
  if (!buffers_.code.sourcePath.empty()) startDownload(Operation::Download, true);
}

void MainWindow::startServices() {
  // A delay of 0 ms puts the call off until the event loop runs, so startUp() does not hold up the
  // caller. With updates_ as the context object, the call is dropped if that object is gone by
  // then.
  QTimer::singleShot(0, updates_, &UpdateMenu::startUp);
}

// The destructor calls this after the runner has been shut down, so the count is final.
void MainWindow::saveExitSettings() {
  settings_.write(s::kMainPassTimes, passTimes_);
  settings_.write(s::kMainLastProjectPath, lastProjectPath_);
  settings_.write(s::kMainLastCodePath, lastCodePath_);
  // The geometry is binary, so it is stored as Base64 text.
  settings_.write(s::kMainWindowGeometry, saveGeometry().toBase64().toStdString());
  settings_.sync();
}

// A negative current_ means that no model is selected. Callers get a null pointer then and must
// test for it.
const ModelRecord* MainWindow::currentModel() const {
  return current_ >= 0 ? &models_.at(static_cast<size_t>(current_)) : nullptr;
}

// Stores, shows and remembers the count. With 41 stored, a call with 42 writes and flushes; a
// second call with 42 only refreshes the display, which spares a disk write.
void MainWindow::setPassTimes(int count) {
  // Saved at once and flushed: a program that is killed must not lose the count.
  if (count != settings_.read(s::kMainPassTimes)) {
    settings_.write(s::kMainPassTimes, count);
    settings_.sync();
  }
  passTimes_ = count;
  right_->passValue->setText(QString::number(count));
  refreshStatus();
}

// The count is the data of the selected entry, not its index, which is what the settings keep.
// With no entry selected the result is 0.
int MainWindow::pinCount() const {
  return left_->pins->currentData().toInt();
}

int MainWindow::optionTabIndex(int page) const {
  return tabIndexOf(left_->optionTabs, page);
}

int MainWindow::bufferTabIndex(int page) const {
  return tabIndexOf(right_->bufferTabs, page);
}

// A page without a tab is ignored and the current tab stays.
void MainWindow::showOptionPage(int page) {
  if (int i = optionTabIndex(page); i >= 0) left_->optionTabs->setCurrentIndex(i);
}

void MainWindow::showBufferPage(int page) {
  if (int i = bufferTabIndex(page); i >= 0) right_->bufferTabs->setCurrentIndex(i);
}

// Delays work until a tab is seen: text pages load their content here, and the buffer displays are
// brought up to date when one of their pages comes to the front. An index of -1 gives a null
// widget, which both tests let pass.
void MainWindow::bufferTabChanged(int index) {
  QWidget* page = right_->bufferTabs->widget(index);
  if (auto* text = qobject_cast<TextPage*>(page)) text->ensureLoaded();
  if (page == codePage_ || page == eepromPage_) updateDisplays();
}

void MainWindow::setLanguage(Language lang) {
  // The current language has to change first, because applyLanguage() reads it back.
  setCurrentLanguage(lang);
  settings_.write(s::kMainLanguage, static_cast<int>(lang));
  applyLanguage();
}

// Makes the console on first use and returns the same one afterwards. The signals are connected
// inside that branch, so they are connected once. The window is the console's parent and deletes
// it.
DebugConsoleWindow* MainWindow::debugConsole() {
  if (console_ == nullptr) {
    console_ = new DebugConsoleWindow(this);
    connect(console_, &DebugConsoleWindow::commandEntered, this, &MainWindow::runDebugCommand);
    connect(console_, &DebugConsoleWindow::closedByUser, this, [this] {
      // Debug mode cannot change during a download: the console stays until it has ended.
      if (busy_) {
        console_->show();
      } else if (debugMode_) {
        // Closing the console also ends debug mode. The debugMode_ test keeps a close from
        // switching the mode on when it is already off.
        toggleDebugMode();
      }
    });
  }
  return console_;
}

void MainWindow::applyLanguage() {
  const Language lang = currentLanguage();
  useQtTranslations(lang);
  setWindowTitle(uiText(formatPrintf(t::kTitle.in(lang), VOR_VERSION)));
  menus_->applyTexts();
  updates_->applyTexts();
  menus_->showLanguage(lang);
  recentFiles_->applyTexts();
  if (console_) console_->applyTexts();
  left_->applyTexts();
  right_->applyTexts();
  codePage_->applyTexts();
  eepromPage_->applyTexts();
  optionPanel_->setLanguage(lang);
  autoIncrement_->retranslate();
  encryption_->retranslate();
  password_->retranslate();
  rs485_->retranslate();
  offline_->retranslate();
  userFace_->retranslate();
  selfDefine_->retranslate();
  retitleTabs(left_->optionTabs, kOptionTabs);
  retitleTabs(right_->bufferTabs, kBufferTabs);
  for (int i = 0; i < right_->bufferTabs->count(); ++i) {
    if (auto* tool = tabPageAs<ToolPage>(right_->bufferTabs->widget(i))) tool->applyTexts();
  }
  right_->banner->applyTexts();
  status_->applyTexts();
  if (auto* text = qobject_cast<TextPage*>(right_->bufferTabs->currentWidget())) {
    text->ensureLoaded();
  }
  applySizeChoiceTooltip();
  rebuildTree();
}

// Qt delivers the drop only if the drag was accepted here. This test is coarse; dropFiles() checks
// the kind of file.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  showCodePath();  // the field's width decides how much of the path fits
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (dropFiles(event->mimeData())) event->acceptProposedAction();
}

// Looks at the first dropped item only and takes it if it is a local file ending in .vor, in upper
// or lower case: "a.VOR" passes, "a.vor.bak" has the suffix "bak" and does not. True means that
// the path went to openProject(), not that the project loaded.
bool MainWindow::dropFiles(const QMimeData* dropped) {
  const QList<QUrl> urls = dropped->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return false;
  const QString path = urls.first().toLocalFile();
  if (QFileInfo(path).suffix().compare(QStringLiteral("vor"), Qt::CaseInsensitive) != 0) {
    return false;
  }
  openProject(path);
  return true;
}

void MainWindow::resetCounter() {
  // At zero there is nothing to lose, so the question is left out.
  if (passTimes_ != 0 && !prompts_.ask(this, windowTitle(), uiText(t::kResetQuestion))) {
    return;
  }
  setPassTimes(0);
}

void MainWindow::showTextViewer(bool releaseHelp) {
  TextViewerDialog viewer(releaseHelp ? t::kReleaseHelpTitle : t::kNoticeTitle,
                          releaseHelp ? kReleaseHelpText : kNoticeText, this);
  // exec() blocks until the dialog is closed, so it can live on the stack.
  viewer.exec();
}

// The language is chosen when the line is written; lines already in the log keep theirs.
void MainWindow::later(const MessagePair& text) {
  appendLog(text.in(currentLanguage()));
}

// The text appears with the pane's next flush, not at once. The caller supplies the line ends.
void MainWindow::appendLog(std::string_view text) {
  right_->log->appendText(text);
}

// Also drops text that was appended but not shown yet.
void MainWindow::clearLog() {
  right_->log->clearText();
}

void MainWindow::scanPorts() {
  ports_->scan();
}

}  // namespace vor
