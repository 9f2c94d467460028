// The code and EEPROM buffers on the window's side: start-address fields, open dialogs,
// loading with its messages, the hex views and their displays, fill, clear, save and the
// watch of the code file.
#include <chrono>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

#include "app/BufferPage.h"
#include "app/FillDialog.h"
#include "app/InputTexts.h"
#include "app/LeftColumn.h"
#include "app/MainTexts.h"
#include "app/MainWindow.h"
#include "app/PathCompaction.h"
#include "app/RecentFiles.h"
#include "app/RightPart.h"
#include "app/TabTables.h"
#include "gui/HexEdit.h"
#include "gui/QtText.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "image/FileWatch.h"
#include "image/ImageTexts.h"
#include "project/ReleaseFile.h"
#include "support/Format.h"

namespace vor {

namespace t = main_texts;
namespace s = settings;

namespace {

// The width of four is a minimum: 0x2A becomes "002A", while 0x12000 keeps its five digits as
// "12000".
QString hex4(uint32_t value) {
  return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// A project by its name, a release by the trailer at its end, whatever it is called (a Linux
// release program rarely ends in ".exe").
bool opensAsProject(const QString& path) {
  return QFileInfo(path).suffix().toLower() == QStringLiteral("vor") ||
         hasReleaseTrailer(path.toStdString());
}

}  // namespace

// The sizes come from the table row of the selected model, the two limits from limits_, which the
// window keeps apart from current_. With no model selected the sizes and the EEPROM base keep the
// defaults of AreaLimits.
AreaLimits MainWindow::areaLimits() const {
  AreaLimits a;
  if (const ModelRecord* row = currentModel()) {
    a.codeSize = row->codeSize;
    a.eepromSize = row->eepromSize;
    a.eepromBase = row->eepromBase;
  }
  a.codeLimit = limits_.codeLimit;
  a.eepromLimit = limits_.eepromLimit;
  return a;
}

// Reads the controls afresh on each call, so a load uses what they show now. The addresses are
// clamped here too, which covers callers such as reloadBuffers that do not rewrite the fields
// first.
BufferSettings MainWindow::bufferSettings() const {
  BufferSettings b;
  b.codeStart = clampCodeStart(hexFieldValue(left_->codeStart), areaLimits());
  b.eepromStart = clampEepromStart(hexFieldValue(left_->eepromStart), areaLimits());
  b.clearCode = left_->clearCode->isChecked();
  b.clearEeprom = left_->clearEeprom->isChecked();
  b.fill = fill_;
  return b;
}

// Writes the clamped addresses back, so the fields show what a load really uses. Both fields are
// rewritten, whichever buffer is about to be loaded.
void MainWindow::clampStartFields() {
  const BufferSettings b = bufferSettings();
  left_->codeStart->setText(hex4(b.codeStart));
  left_->eepromStart->setText(hex4(b.eepromStart));
}

// A page other than the code page counts as the EEPROM page. The casts to the shared base give
// both arms of the conditional one type, and the result refers to the window's own buffer, so
// changes through it stay.
DataBuffer& MainWindow::bufferOf(BufferPage* page) {
  return page == codePage_ ? static_cast<DataBuffer&>(buffers_.code)
                           : static_cast<DataBuffer&>(buffers_.eeprom);
}

void MainWindow::showMessages(const LoadResult& result) {
  const Language lang = currentLanguage();
  for (const ImageMessage& m : result.messages) {
    QString text = uiText(m.text.in(lang));
    // The detail goes on its own line in brackets, for the message boxes only. The log case below
    // appends the message text without it.
    if (!m.detail.empty()) text += QStringLiteral("\n(") + qs(m.detail) + QLatin1Char(')');
    switch (m.kind) {
      case MessageKind::Log:
        appendLog(m.text.in(lang));
        break;
      case MessageKind::Notice:
        prompts_.message(this, UserPrompts::Icon::Information, windowTitle(), text);
        break;
      case MessageKind::Error:
        prompts_.message(this, UserPrompts::Icon::Error, uiText(t::kErrorCaption), text);
        break;
    }
  }
}

void MainWindow::loadCode(bool silent) {
  clampStartFields();
  // A copy, because the loader is handed buffers_, which holds this same string, and a failed load
  // leaves sourcePath empty.
  const std::string path = buffers_.code.sourcePath;
  const LoadResult result = LoadCodeFile(buffers_, path, areaLimits(), bufferSettings(), silent);
  // A file that cannot be read is forgotten, with the folder the next dialog starts in.
  if (!result.loaded) lastCodePath_.clear();
  showMessages(result);
  // Has to follow the load, since the damaged path is compared with the sourcePath the buffer
  // holds afterwards. Only the code entry is judged anew; the EEPROM entry stays.
  noteDamage(result, true, false);
  showCodePath();
}

// Works like loadCode but hands over the EEPROM buffer alone, so the code buffer and the path
// field need no update. The path is copied for the same reason as there.
void MainWindow::loadEeprom(bool silent) {
  clampStartFields();
  const std::string path = buffers_.eeprom.sourcePath;
  const LoadResult result =
      LoadEepromFile(buffers_.eeprom, path, areaLimits(), bufferSettings(), silent);
  if (!result.loaded) lastDataPath_.clear();
  showMessages(result);
  noteDamage(result, false, true);
}

void MainWindow::pushToView(BufferPage* page, const DataBuffer& buffer) {
  // The flag must be up before setData: an echo that arrives during that call would otherwise pass
  // for a user's edit in viewEdited. One push counts on one echo, which takes the flag down again.
  ownUpdate_[page == codePage_ ? 0 : 1] = true;
  page->view->setData(buffer.bytes);
}

// Call this after each change to the buffers. The displays come last because they are computed
// from the views, not from the buffers.
void MainWindow::refreshViews() {
  pushWithOverlay(codePage_, buffers_.code);
  pushWithOverlay(eepromPage_, buffers_.eeprom);
  updateDisplays();
}

// Size and checksum are those of the bytes on view, so they include serial-number bytes that the
// overlay adds to the buffer's own.
void MainWindow::updateDisplays() {
  for (BufferPage* page : {codePage_, eepromPage_}) {
    page->showValues(qs(formatSizeValue(page->view->length())),
                     qs(formatChecksumValue(page->view->checksum())));
  }
}

void MainWindow::viewEdited(BufferPage* page) {
  // A reference, so that clearing it below resets the entry in ownUpdate_. An echo returns without
  // touching the buffer or the displays; refreshViews updates those itself after its pushes.
  bool& own = ownUpdate_[page == codePage_ ? 0 : 1];
  if (own) {
    own = false;
    return;
  }
  takeViewEdit(page);
  updateDisplays();
}

void MainWindow::chooseCodeFile() {
  if (!openCodeUsed_) {
    // The recommendation tab makes room for the user's own pages once a file is wanted.
    openCodeUsed_ = true;
    // Moves the tab only while it stands third: with five tabs it goes from position 2 to position
    // 4. A page without a tab gives -1 and nothing moves. The flag above is already set, so a
    // cancelled dialog uses up the one move too.
    if (bufferTabIndex(buffer_pages::kRecommendBook) == 2) {
      right_->bufferTabs->tabBar()->moveTab(2, right_->bufferTabs->count() - 1);
    }
  }
  const QString path = prompts_.openFile(this, uiText(image_texts::kOpenCodeTitle),
                                         input_texts::kOpenCodeFilter, qs(lastCodePath_));
  if (!path.isEmpty()) openCodeFile(path);
}

void MainWindow::openCodeFile(const QString& path) {
  // Tested before anything is stored, so opening a project here does not first put its path into
  // the code buffer.
  if (opensAsProject(path)) {
    openProject(path);
    return;
  }
  // loadCode takes the path from the buffer, so it is set first. lastCodePath_ is set before the
  // load as well, because a failed load clears it and a later assignment would bring the bad path
  // back.
  buffers_.code.sourcePath = path.toStdString();
  lastCodePath_ = buffers_.code.sourcePath;
  loadCode(false);
  recentFiles_->add(buffers_.code.sourcePath);  // empty when it failed
  refreshViews();
  // The watch begins anew with the file just opened, so nothing remembered of the previous file
  // reaches the next tick. After a failed load the path is empty and watchTick does nothing.
  watch_ = watchStateOf(buffers_.code.sourcePath);
  const bool watching = left_->listenModify->isChecked();
  settings_.write(s::kMainListenModify, watching ? 1 : 0);
  if (watching) watchTimer_.start();
  showBufferPage(buffer_pages::kCode);
}

void MainWindow::chooseEepromFile() {
  const QString path = prompts_.openFile(this, uiText(image_texts::kOpenEepromTitle),
                                         input_texts::kOpenEepromFilter, qs(lastDataPath_));
  if (!path.isEmpty()) openEepromFile(path);
}

void MainWindow::openEepromFile(const QString& path) {
  // Leaves before the path is stored, so a model without EEPROM keeps an empty request out of the
  // buffer and the next dialog's folder.
  if (!limits_.hasEeprom) return;
  buffers_.eeprom.sourcePath = path.toStdString();
  lastDataPath_ = buffers_.eeprom.sourcePath;
  loadEeprom(false);
  refreshViews();
  showBufferPage(buffer_pages::kEeprom);
}

void MainWindow::setFillByte(uint8_t fill) {
  if (fill == fill_) return;
  // Must change before the reload, because bufferSettings passes fill_ on to the loader.
  fill_ = fill;
  reloadBuffers();
  refreshViews();
}

void MainWindow::fillEepromArea(std::optional<uint8_t> value) {
  EepromBuffer& eeprom = buffers_.eeprom;
  if (value) {
    const ModelRecord* row = currentModel();
    // The smaller of the model's EEPROM and the limit counts: 4096 bytes with a limit of 2048 give
    // a buffer of 2048. Without a model the size is 0 and the buffer ends up empty.
    const uint32_t size = row ? std::min(row->eepromSize, limits_.eepromLimit) : 0;
    eeprom.bytes.assign(size, *value);
    // The buffer no longer holds the file: a reload before the download must not undo this.
    eeprom.sourcePath.clear();
  } else {
    ClearBuffer(eeprom);
  }
  showBufferPage(buffer_pages::kEeprom);
  refreshViews();
}

void MainWindow::fillBuffer(BufferPage* page) {
  FillDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The EEPROM view holds at most its limit, so the fill stops there too.
  const uint32_t limit = page == codePage_ ? limits_.codeLimit : limits_.eepromLimit;
  // Two values go in: the dialog's value for the chosen range, and fill_ as the window's value for
  // unused space.
  FillBuffer(bufferOf(page), dialog.start(), dialog.end(), dialog.value(), limit, fill_);
  refreshViews();
}

void MainWindow::clearBuffer(BufferPage* page) {
  ClearBuffer(bufferOf(page));
  refreshViews();
  // The path field speaks of the code buffer only, so clearing the EEPROM leaves it alone.
  if (page == codePage_) showCodePath();
}

void MainWindow::saveBuffer(BufferPage* page) {
  const QString path =
      prompts_.saveFile(this, uiText(image_texts::kSaveTitle), image_texts::kSaveFilter,
                        qs(image_texts::kSaveDefaultExtension), qs(saveName_));
  if (path.isEmpty()) return;
  saveName_ = path.toStdString();
  // Saves the bytes on view, so a shown serial number goes into the file. A failure is wrapped in
  // a LoadResult to be shown by showMessages, and the name is dropped so the next dialog does not
  // offer it again. Both pages share that name.
  if (const std::optional<ImageMessage> failed = SaveBuffer(saveName_, page->view->data())) {
    saveName_.clear();
    LoadResult result;
    result.messages.push_back(*failed);
    showMessages(result);
  }
}

void MainWindow::showCodePath() {
  QLineEdit* field = right_->pathField;
  // Code from a project has no file of its own: the field names the project.
  const std::string& path =
      buffers_.code.sourcePath.empty() ? projectPath_ : buffers_.code.sourcePath;
  const QFontMetrics metrics(field->font());
  // Twelve pixels are kept free, with a floor of 40 for a field that is very narrow: a width of
  // 300 leaves 288, a width of 45 gives 40 instead of 33. The width is measured in the field's own
  // font, and the tooltip keeps the full path.
  const int room = std::max(40, field->width() - 12);
  field->setText(qs(compactPath(path, room, [&metrics](std::string_view text) {
    return metrics.horizontalAdvance(qs(text));
  })));
  field->setToolTip(qs(path));
}

void MainWindow::listenModifyToggled(bool on) {
  settings_.write(s::kMainListenModify, on ? 1 : 0);
  if (on) {
    // Taken afresh when watching begins, so the ticks do not go on from a state kept since before
    // it was switched off.
    watch_ = watchStateOf(buffers_.code.sourcePath);
    watchTimer_.start();
  } else {
    watchTimer_.stop();
  }
}

void MainWindow::watchTick() {
  const std::string path = buffers_.code.sourcePath;
  // Without a code file there is nothing to look at. The timer runs on, so a file opened later is
  // picked up.
  if (path.empty()) return;
  const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
  // The qualifier is needed because the member of the same name hides the free function. The
  // steady clock keeps the timing independent of changes to the system time, and the parse is
  // passed as a callable so it runs only if the step asks for it.
  const WatchStep step = vor::watchTick(watch_, fileStamp(path), nowMs, busy_,
                                        [&path] { return fileParsesWhole(path); });
  // While a change settles the file is looked at more often, so the download follows soon.
  if (watchTimer_.interval() != step.nextTickMs) watchTimer_.setInterval(step.nextTickMs);
  if (step.incomplete) {
    appendLog(formatPair(input_texts::kWatchIncomplete, path.c_str()).in(currentLanguage()));
  }
  if (!step.reloadAndDownload) return;
  // Reload and refresh come before the start, because startDownload looks for data in the views,
  // not in the buffers.
  reloadBuffers();
  refreshViews();
  startDownload(Operation::Download, true);
}

// Leaves the views as they are: callers must run refreshViews afterwards, or the views go on
// showing the old bytes.
void MainWindow::reloadBuffers() {
  const LoadResult result = reloadFiles(buffers_, areaLimits(), bufferSettings());
  showMessages(result);
  noteDamage(result, true, true);
}

void MainWindow::noteDamage(const LoadResult& result, bool code, bool eeprom) {
  const std::array<bool, 2> loaded{code, eeprom};
  const std::array<const std::string*, 2> sources{&buffers_.code.sourcePath,
                                                  &buffers_.eeprom.sourcePath};
  for (size_t i = 0; i < 2; ++i) {
    if (!loaded[i]) continue;
    const bool hit = !result.damagedPath.empty() && result.damagedPath == *sources[i];
    damage_[i] = hit ? Damage{result.damagedPath, result.damagedLine} : Damage{};
  }
}

// Relies on damage_ being current, so it belongs after the reload in downloadSettings. The code
// buffer is looked at first; when both are damaged, the question or log line names the code file.
bool MainWindow::acceptDamagedImage(Operation operation) {
  if (operation == Operation::CheckOnly) return true;
  const std::array<const DataBuffer*, 2> buffers{&buffers_.code, &buffers_.eeprom};
  for (size_t i = 0; i < 2; ++i) {
    const Damage& d = damage_[i];
    // A buffer cleared, refilled or loaded from another file since no longer holds it.
    if (d.path.empty() || d.path != buffers[i]->sourcePath || buffers[i]->empty()) continue;
    const auto line = static_cast<unsigned>(d.line);
    if (operation == Operation::RepeatedDownload) {
      appendLog(
          formatPair(input_texts::kDamagedRefused, d.path.c_str(), line).in(currentLanguage()));
      return false;
    }
    const QString question = uiText(
        formatPair(input_texts::kDamagedQuestion, d.path.c_str(), line).in(currentLanguage()));
    // One answer covers both buffers.
    return prompts_.askDefaultNo(this, uiText(input_texts::kDamagedCaption), question);
  }
  return true;
}

}  // namespace vor
