#pragma once
// The main window: model, port and baud choice, the code and EEPROM buffers, the option and
// tool tabs, the download commands, the log and the hidden debug console (Ctrl+Shift+D).
// It owns the buffers and the busy state; downloads run through a DownloadRunner, which reads
// the window's download state from its WindowSession, never from the widgets.
// The class is split over MainWindow*.cpp by concern: building and settings, the model change,
// the buffers, downloads and the debug console.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QMainWindow>
#include <QTimer>

#include "app/RunSummary.h"
#include "app/WorkerMailbox.h"
#include "engine/DownloadSettings.h"
#include "engine/LogSink.h"
#include "extensions/SerialNumbers.h"
#include "image/FileWatch.h"
#include "image/ImageLoader.h"
#include "model/ModelTable.h"
#include "model/SizeChoice.h"
#include "run/ChipHooks.h"

class QMimeData;

namespace vor {
namespace run {
class ProductionLine;
}

class AutoIncrementPage;
class BufferPage;
class DebugConsoleWindow;
class DownloadRunner;
class EncryptionPage;
class LeftColumn;
class MainMenus;
class UpdateMenu;
class OptionPanel;
class PasswordPage;
class PortSelector;
class RecentFilesMenu;
class RightPart;
class OfflineBoardPage;
class Rs485Page;
class SelfDefinePage;
class UserFacePage;
class SettingsStore;
class StatusLine;
class UserPrompts;
class WindowSession;
struct OwnedMessage;
struct ProjectData;
struct ProjectReadResult;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow(SettingsStore& settings, UserPrompts& prompts,
             const ModelTable& models = ModelTable::shipped(), QWidget* parent = nullptr);
  ~MainWindow() override;

  // The steps after building that reach outside: scan the ports, watch them, and load the
  // command line's code file and start a download with it.
  void start(const QString& commandLineFile = QString());
  // The start-up services of the Updates menu (the update check when switched on, the driver
  // step), once the event loop runs.
  void startServices();
  UpdateMenu* updates() const { return updates_; }

  // --- what other parts of the program call ---
  void appendLog(std::string_view text);
  void clearLog();
  // Checks for data when asked, enters the busy state and hands the download to the runner.
  // A model key selects that model first without the model change. False when nothing started.
  bool startDownload(Operation operation, bool checkData, long long modelKey = -1);
  void setBusy(bool busy);
  // Selects the model and runs the model change; -1 when the key names no model.
  int selectModelByKey(ModelKey key);
  void showOptionPage(int page);
  void showBufferPage(int page);
  void setLanguage(Language lang);
  void applyLanguage();
  void scanPorts();
  void toggleDebugMode();
  void runDebugCommand(const QString& line);
  // Not owned; it must outlive the window or be replaced before it goes.
  void setDownloadRunner(DownloadRunner* runner) { runner_ = runner; }
  // The value of unused space; a change reloads both files silently.
  void setFillByte(uint8_t fill);
  // As after choosing the file in the open dialogs.
  void openCodeFile(const QString& path);
  void openEepromFile(const QString& path);
  // Reads the project and applies it; a damaged one keeps what came before the damage.
  void openProject(const QString& path);
  // As after choosing the file in the Save Project dialog; false (and said) when it failed.
  bool saveProjectFile(const QString& path);
  // What Save Project writes: the model, the panel, the buffers and every page's settings.
  ProjectData projectData() const;
  // Dropped files: the first one counts, and only as a project (".vor", any case).
  bool dropFiles(const QMimeData* dropped);
  // Main_PassTimes, Main_LastProjectPath, Main_LastCodePath; also done on destruction.
  void saveExitSettings();
  // After the snapshot of a download: a buffer filled from a HEX file with a damaged record is
  // downloaded only when the user says so (asked, default No); repeat mode refuses it with a log
  // line. Check MCU writes nothing and is not asked about.
  bool acceptDamagedImage(Operation operation);
  // A download that writes serial numbers: a field over the chip ID or the reset block is
  // refused, and so is a value that no longer fits its field. A refusal is logged and shown.
  bool acceptSerialNumbers(Operation operation, const DownloadSettings& settings);
  // The debug console's window, made when first needed.
  DebugConsoleWindow* debugConsole();
  RecentFilesMenu* recentFiles() const { return recentFiles_; }

  // --- what the download worker reads and asks for, on this thread ---
  // The window's download state: before each download the window feeds it the port, the repeat
  // delay and the exchange; its sources take the snapshot and the hooks from the pages below, and
  // what a run reports through it comes back to the log, the bar and the counters.
  WindowSession& session() const { return *session_; }
  // The snapshot of one download: model, baud limits, option record and frequency from the
  // option panel, sounds, language, debug console, and the code image (code, then EEPROM data
  // at the model's code size), after reloading the files when "Auto reload the target file
  // before each program" is checked. The port is the worker's business.
  DownloadSettings downloadSettings(Operation operation);
  // A page hands a ready image to a download, which takes it once instead of the buffers: a
  // demo's image (operation 2) or the emulator monitor (operation 6, for the model with
  // modelKey, which is chosen for that download only). False when no download started.
  bool downloadHandedOver(std::vector<uint8_t> image, Operation operation, long long modelKey);
  std::string selectedPortLabel() const;
  // The position in the repeat-delay list: the countdown lasts one second more.
  int repeatDelayChoice() const;
  // A message box the engine asked for; an empty caption takes the window's title.
  void showNotice(NoticeSink::Icon icon, std::string_view caption, std::string_view text);
  // The end of a run: the result banner under the log and the status bar's last result.
  void showRunResult(const RunSummary& run);
  // What the session asks the user to do while it waits (status bar, until the run ends).
  void showWaitingHint(std::string_view hint);
  // What the run adds around each chip of a download: the page's counters numbered from the
  // window's series in the production store, and each chip's record row. Lines the series and
  // the record have to say go through post (from the download thread). False after a message
  // when the counters cannot be used. The ports of a gang share one record (null: a new one,
  // from the production settings).
  bool prepareChipHooks(Operation operation, DownloadSettings& settings, run::ChipHooks& hooks,
                        const WorkerPoster& post,
                        std::shared_ptr<run::ProductionLine> record = nullptr);
  // A series moved: the page shows the number it issues next (the project's value is a floor,
  // the series goes on from here).
  void showSeriesNext(int channel, const std::string& next);
  // The series the window numbers from: the one of the production settings, else the open
  // project's, else the station's default one.
  std::string serialSeries() const;
  // The exchange as its page holds it, for an off-line image.
  UserExchange userExchangeSettings() const;

  // --- state ---
  bool busy() const { return busy_; }
  Operation operation() const { return operation_; }
  int currentModelIndex() const { return current_; }
  const ModelRecord* currentModel() const;
  const ModelLimits& limits() const { return limits_; }
  const ImageBuffers& buffers() const { return buffers_; }
  const ModelTable& models() const { return models_; }
  const DebugVariables& debugVariables() const { return debug_; }
  bool debugMode() const { return debugMode_; }
  int passTimes() const { return passTimes_; }
  void setPassTimes(int count);
  uint8_t fillByte() const { return fill_; }
  // Item data of the selected pins entry (the pin count handed to the download).
  int pinCount() const;
  const std::string& projectPath() const { return projectPath_; }

  LeftColumn* left() const { return left_; }
  RightPart* right() const { return right_; }
  MainMenus* menus() const { return menus_; }
  StatusLine* statusLine() const { return status_; }
  BufferPage* codePage() const { return codePage_; }
  BufferPage* eepromPage() const { return eepromPage_; }
  PortSelector* ports() const { return ports_; }
  OptionPanel* optionPanel() const { return optionPanel_; }
  // The owner of both serial-number counters.
  AutoIncrementPage* autoIncrementPage() const { return autoIncrement_; }
  // The owners of the encryption settings and user key, the passwords and the RS485 settings.
  EncryptionPage* encryptionPage() const { return encryption_; }
  PasswordPage* passwordPage() const { return password_; }
  Rs485Page* rs485Page() const { return rs485_; }
  OfflineBoardPage* offlinePage() const { return offline_; }
  UserFacePage* userFacePage() const { return userFace_; }
  SelfDefinePage* selfDefinePage() const { return selfDefine_; }
  // Tab positions by page number; -1 when the page has no tab now.
  int optionTabIndex(int page) const;
  int bufferTabIndex(int page) const;

 protected:
  // Closing during a download stops it and waits until its port is closed.
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // MainWindow.cpp
  void buildPages();
  void connectControls();
  void restoreSettings();
  void bufferTabChanged(int index);
  void resetCounter();
  void showTextViewer(bool releaseHelp);
  void later(const MessagePair& text);
  // MainWindowLook.cpp
  void buildStatusLine();
  void refreshStatus();
  // A first size that fits the screen's free area, or the geometry the user left it in.
  void placeOnScreen();
  // MainWindowModel.cpp
  void modelChanged(int index);
  void sizeChoiceChanged(int entry);
  void rebuildTree();
  void clearRecent();
  void showEepromTab(bool present);
  void applySizeChoiceTooltip();
  // MainWindowBuffers.cpp
  AreaLimits areaLimits() const;
  BufferSettings bufferSettings() const;
  void clampStartFields();
  void loadCode(bool silent);
  void loadEeprom(bool silent);
  void showMessages(const LoadResult& result);
  void pushToView(BufferPage* page, const DataBuffer& buffer);
  void refreshViews();
  void updateDisplays();
  void viewEdited(BufferPage* page);
  void chooseCodeFile();
  void chooseEepromFile();
  void fillBuffer(BufferPage* page);
  void clearBuffer(BufferPage* page);
  void saveBuffer(BufferPage* page);
  void showCodePath();
  void listenModifyToggled(bool on);
  // "Fill all EEPROM with 00/FF" on the option panel: the EEPROM buffer becomes the model's
  // EEPROM area in that value; nothing empties it.
  void fillEepromArea(std::optional<uint8_t> value);
  void watchTick();
  // Both files reloaded silently, their messages shown and their damage noted.
  void reloadBuffers();
  void noteDamage(const LoadResult& result, bool code, bool eeprom);
  DataBuffer& bufferOf(BufferPage* page);
  // MainWindowDownload.cpp
  void stopDownload();
  // The session's sources and what its signals change here.
  void connectSession();
  void feedSession();
  void runEnded(const RunSummary& run, long long detectedModelKey, bool closing);
  // MainWindowSerials.cpp
  void serialsModelChanged(const ModelRecord& row);
  std::array<SerialField, 2> serialFields(const ModelRecord& row) const;
  void previewSerials(int channel);
  // Pushes a copy of the buffer with the enabled counter's current bytes, highlighted.
  void pushWithOverlay(BufferPage* page, const DataBuffer& buffer);
  // The user edited the view: the buffer takes it, without what only the overlay showed.
  void takeViewEdit(BufferPage* page);
  // MainWindowProject.cpp
  void chooseProject();
  void chooseProjectToSave();
  void applyProject(ProjectReadResult& r);
  void forgetProjectPath();
  void showProjectFailure(const OwnedMessage& message, const std::string& detail);
  // MainWindowRelease.cpp
  void releaseProject();

  SettingsStore& settings_;
  UserPrompts& prompts_;
  const ModelTable& models_;
  DownloadRunner* runner_ = nullptr;
  WindowSession* session_ = nullptr;

  LeftColumn* left_ = nullptr;
  RightPart* right_ = nullptr;
  MainMenus* menus_ = nullptr;
  UpdateMenu* updates_ = nullptr;
  StatusLine* status_ = nullptr;
  PortSelector* ports_ = nullptr;
  OptionPanel* optionPanel_ = nullptr;
  AutoIncrementPage* autoIncrement_ = nullptr;
  EncryptionPage* encryption_ = nullptr;
  PasswordPage* password_ = nullptr;
  Rs485Page* rs485_ = nullptr;
  OfflineBoardPage* offline_ = nullptr;
  UserFacePage* userFace_ = nullptr;
  SelfDefinePage* selfDefine_ = nullptr;
  BufferPage* codePage_ = nullptr;
  BufferPage* eepromPage_ = nullptr;
  QWidget* eepromTabPage_ = nullptr;

  // The sample-code, header, selection and Keil pages (MainWindowTools.cpp).
  QWidget* makeSampleToolPage(int page);
  void takeHandedOverImage(DownloadSettings& s);
  void restoreAfterSpecialRun();
  std::optional<std::vector<uint8_t>> handedOver_;
  int rowBeforeSpecialRun_ = -1;  // the model before a download for a page's own model
  int current_ = -1;
  int previous_ = -1;
  SizeChoice sizeChoice_;
  ModelLimits limits_;
  bool busy_ = false;
  Operation operation_ = Operation::Download;
  int passTimes_ = 0;
  std::optional<RunSummary> lastRun_;
  bool debugMode_ = false;
  DebugVariables debug_;
  uint8_t fill_ = kDefaultFillByte;

  ImageBuffers buffers_;
  // Set just before the program pushes data into a view, so the view's echo is ignored once.
  std::array<bool, 2> ownUpdate_{};
  std::string lastCodePath_;
  std::string lastDataPath_;
  std::string lastProjectPath_;
  std::string projectPath_;
  bool loadingProject_ = false;  // the model change keeps the counters
  // What each view shows of the serial field beyond its buffer.
  struct Overlay {
    bool shown = false;
    size_t start = 0;
    size_t length = 0;
    size_t bufferLength = 0;
  };
  std::array<Overlay, 2> overlay_{};
  std::string saveName_;  // the last Save-Buffer file of this run
  bool openCodeUsed_ = false;
  bool ageNoticeShown_ = false;  // the window lives as long as the program: once per run

  QTimer watchTimer_;
  WatchState watch_;
  // The HEX file each buffer (code, EEPROM) was last loaded from when one of its records failed
  // its check; it counts while the buffer still holds that file.
  struct Damage {
    std::string path;
    size_t line = 0;
  };
  std::array<Damage, 2> damage_;
  DebugConsoleWindow* console_ = nullptr;
  RecentFilesMenu* recentFiles_ = nullptr;
};

}  // namespace vor
