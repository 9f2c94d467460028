// Project files on the window's side: Open Project and Save Project with their dialogs, a
// reading applied to the window (model change first, then the fields, then the legacy option
// lines), the remembered project path and the failure messages.
#include <QCheckBox>
#include <QComboBox>

#include "app/BufferPage.h"
#include "app/LeftColumn.h"
#include "app/MainTexts.h"
#include "app/MainWindow.h"
#include "app/ModelCombo.h"
#include "app/RightPart.h"
#include "app/TabTables.h"
#include "app/WindowProjectTexts.h"
#include "app/production/ProjectCommands.h"
#include "board/ui/OfflineBoardPage.h"
#include "extensions/ui/AutoIncrementPage.h"
#include "extensions/ui/EncryptionPage.h"
#include "extensions/ui/PasswordPage.h"
#include "extensions/ui/Rs485Page.h"
#include "extensions/ui/SelfDefinePage.h"
#include "extensions/ui/UserFacePage.h"
#include "gui/HexEdit.h"
#include "gui/QtText.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "options/OptionItems.h"
#include "options/PanelRules.h"
#include "options/ui/OptionPanel.h"
#include "project/ProjectFile.h"
#include "project/ProjectSettings.h"
#include "project/ProjectTexts.h"
#include "support/Format.h"

namespace vor {

namespace t = main_texts;
namespace pt = project_texts;
namespace wt = window_project_texts;
namespace s = settings;

// The dialog starts at the last project path. A cancelled dialog gives an empty path and leaves
// the window and the remembered paths as they were.
void MainWindow::chooseProject() {
  const QString path =
      prompts_.openFile(this, uiText(pt::kOpenTitle), pt::kFilter.en.data(), qs(lastProjectPath_));
  if (!path.isEmpty()) openProject(path);
}

// One area with data is enough to save. The check asks the views for their lengths, while
// projectData takes the bytes from buffers_.
void MainWindow::chooseProjectToSave() {
  if (codePage_->view->length() == 0 && eepromPage_->view->length() == 0) {
    prompts_.message(this, UserPrompts::Icon::Warning, uiText(pt::kNoDataCaption),
                     uiText(pt::kNoData));
    return;
  }
  const QString path = prompts_.saveFile(this, uiText(pt::kSaveTitle), pt::kFilter.en.data(),
                                         qs(wt::kDefaultExtension), qs(lastProjectPath_));
  if (!path.isEmpty()) saveProjectFile(path);
}

// Two paths are dropped together: projectPath_ is the one written into project data, and
// lastProjectPath_ is where the file dialogs start.
void MainWindow::forgetProjectPath() {
  projectPath_.clear();
  lastProjectPath_.clear();
}

// A detail goes on a line of its own in parentheses below the message; an empty detail adds
// nothing.
void MainWindow::showProjectFailure(const OwnedMessage& message, const std::string& detail) {
  QString text = uiText(message.in(currentLanguage()));
  if (!detail.empty()) text += QStringLiteral("\n(") + qs(detail) + QLatin1Char(')');
  prompts_.message(this, UserPrompts::Icon::Error, uiText(t::kErrorCaption), text);
}

// Collects the state of the window for both saving and releasing. The buffers are copied, so later
// edits in the window do not reach the returned data. Without a model, the key and name keep their
// defaults.
ProjectData MainWindow::projectData() const {
  ProjectData p;
  if (const ModelRecord* row = currentModel()) {
    p.modelKey = row->key();
    p.modelName = row->name;
  }
  p.options = optionPanel_->storeOptions();
  // What the box shows; the checks of a download do not run for a save.
  p.frequencyHz = frequencyHzOf(parseFrequencyText(optionPanel_->frequencyText().toStdString()));
  p.serialNumbers = autoIncrement_->fields();
  p.rs485 = rs485_->settings();
  p.encryption = encryption_->settings();
  p.pins = static_cast<uint8_t>(pinCount());
  p.selfDefine = selfDefine_->settings();
  p.userExchange = userFace_->settings();
  p.beep = right_->beep->isChecked();
  p.passwords = password_->passwords();
  p.board = offline_->settings();
  p.debug = debug_;
  p.code.bytes = buffers_.code.bytes;
  p.eeprom.bytes = buffers_.eeprom.bytes;
  // Callers that write a new file must set projectPath_ first, or the data carries the former
  // path.
  p.projectPath = projectPath_;
  return p;
}

// Returns true only when the file was written. The path is stored before the save because
// projectData puts it into the data; after a failure both paths are forgotten again. During a run
// nothing is saved and the paths stay unchanged.
bool MainWindow::saveProjectFile(const QString& path) {
  if (busy_) return false;
  projectPath_ = path.toStdString();
  lastProjectPath_ = projectPath_;
  // A new file that holds a password or the key is readable by its owner only.
  if (const std::optional<ProjectSaveError> failed =
          saveProjectGuarded(projectPath_, projectData(), models_)) {
    showProjectFailure(failed->message, failed->detail);
    forgetProjectPath();
    showCodePath();
    return false;
  }
  showCodePath();
  return true;
}

void MainWindow::openProject(const QString& path) {
  // The worker reads the window while it runs: a project dropped meanwhile is ignored.
  if (busy_) return;
  projectPath_ = path.toStdString();
  lastProjectPath_ = projectPath_;
  const ModelRecord* row = currentModel();
  ProjectReadResult r = loadProjectFile(projectPath_, models_, row ? row->key() : 0);
  if (r.error && r.error->kind == ProjectErrorKind::NotAProject) {
    refreshViews();  // nothing to apply
    return;
  }
  if (r.error && r.error->kind == ProjectErrorKind::FileUnreadable) {
    forgetProjectPath();
    showProjectFailure(openProjectFailedMessage(path.toStdString()),
                       r.error->reason.in(currentLanguage()));
    return;
  }
  applyProject(r);
  for (const OwnedMessage& note : r.notes) appendLog(note.in(currentLanguage()));
  offerProjectCommands(this, prompts_, settings_, projectPath_, r.data.commands);
  if (r.error) {
    // What came before the damage stays applied.
    forgetProjectPath();
    showProjectFailure(openProjectFailedMessage(path.toStdString()),
                       r.error->reason.in(currentLanguage()));
  }
  refreshViews();
  showBufferPage(buffer_pages::kCode);
  showCodePath();
}

// Applies only the fields the reading marks as present; the others keep what the window shows. The
// model has to come first, because a model change clears the passwords, resets the pages and
// empties the buffers, and would wipe out anything applied before it.
void MainWindow::applyProject(ProjectReadResult& r) {
  ProjectData& p = r.data;
  const ProjectFields f = r.fields;
  using F = ProjectField;
  if (f.has(F::Model)) {
    const int row = models_.indexOfKey(p.modelKey);
    // A legacy project's model line always runs the model change.
    if (row != current_ || r.format == ProjectFormat::Legacy) {
      loadingProject_ = true;  // the project's counters, not the model's defaults
      // Setting the index the box already has would send no signal, so the model change is then
      // called directly.
      if (left_->model->currentIndex() == row) {
        modelChanged(row);
      } else {
        left_->model->setCurrentIndex(row);  // runs the model change
      }
      loadingProject_ = false;
    }
  }
  if (f.has(F::Options)) {
    optionPanel_->loadOptions(p.options);
    setFillByte(optionPanel_->codeFillValue());  // loading does not report the fill value
  }
  if (f.has(F::Frequency)) optionPanel_->setFrequencyHz(p.frequencyHz);
  if (f.has(F::SerialNumbers)) autoIncrement_->writePage(p.serialNumbers);
  if (f.has(F::Rs485)) rs485_->setSettings(p.rs485);
  if (f.has(F::EncryptedCode) || f.has(F::UserKey)) {
    // Starts from the page's present settings, so a project with only the flag or only the key
    // leaves the other as it was.
    EncryptionSettings encryption = encryption_->settings();
    if (f.has(F::EncryptedCode)) encryption.encryptedCode = p.encryption.encryptedCode;
    if (f.has(F::UserKey)) {
      encryption.key = p.encryption.key;
      encryption.keyPresent = true;
      // A key from a project is marked for update as well as present; releaseProject checks this
      // mark before it asks about including the key.
      encryption.updateKey = true;
    }
    encryption_->setSettings(encryption);
  }
  if (f.has(F::Pins)) {
    // A pin count the current model does not offer gives -1. The selection made by the model
    // change then stays, and nothing is stored.
    const int entry = left_->pins->findData(int{p.pins});
    if (entry >= 0) {
      left_->pins->setCurrentIndex(entry);
      settings_.write(s::kMainMcuPins, entry);
    }
  }
  if (f.has(F::SelfDefine)) {
    p.selfDefine.reload = selfDefine_->settings().reload;  // not kept in a project
    selfDefine_->setSettings(p.selfDefine);
  }
  if (f.has(F::UserExchange)) userFace_->setSettings(p.userExchange);
  if (f.has(F::Beep)) right_->beep->setChecked(p.beep);
  if (f.has(F::CurrentPassword) || f.has(F::NextPassword)) {
    DownloadPassword passwords = password_->passwords();
    // As typed into the boxes: the current password is also the next one unless one follows.
    if (f.has(F::CurrentPassword)) passwords.current = passwords.next = p.passwords.current;
    // With only a next password in the project, the current one stays as the page holds it.
    if (f.has(F::NextPassword)) passwords.next = p.passwords.next;
    password_->setPasswords(passwords);
  }
  if (f.has(F::Board)) offline_->setSettings(p.board);
  // The debug values are taken one by one. One that the project lacks keeps its reset value after
  // a model change, or its earlier value when the model stayed the same.
  if (f.has(F::DebugFrequency)) debug_.ispFrequency = p.debug.ispFrequency;
  if (f.has(F::DebugBaudDelay)) debug_.ispBaudDelay = p.debug.ispBaudDelay;
  if (f.has(F::Debug7FSize)) debug_.isp7FSize = p.debug.isp7FSize;
  if (f.has(F::Code) || f.has(F::Eeprom)) {
    // This must run before the buffers are moved out of p below, and the sizes in the log line are
    // those p has after it.
    if (fitBuffersToLimits(p, areaLimits())) {
      const ModelRecord* row = currentModel();
      appendLog(formatPair(wt::kBuffersCut, row ? row->name.c_str() : "",
                           static_cast<unsigned>(p.code.bytes.size()),
                           static_cast<unsigned>(p.eeprom.bytes.size()))
                    .in(currentLanguage()));
    }
  }
  if (f.has(F::Eeprom)) buffers_.eeprom = std::move(p.eeprom);
  if (f.has(F::Code)) buffers_.code = std::move(p.code);
  // Legacy option lines are single edits and not a full option set, so they are laid over what the
  // panel holds by now and loaded back in one go. They come last to build on the options and
  // frequency applied above.
  if (!r.legacyOptions.empty()) {
    HardwareOptions options = optionPanel_->storeOptions();
    const std::vector<const OptionItem*> items = optionPanel_->items();
    for (const OptionEdit& edit : r.legacyOptions) {
      for (const OptionItem* item : items) {
        // An edit whose id matches no item of the current panel is dropped, and so is one for an
        // item that owns no bits.
        if (static_cast<uint16_t>(item->id) == edit.itemId && item->ownsBits()) {
          setItemValue(*item, edit.value, options);
        }
      }
    }
    optionPanel_->loadOptions(options);
    setFillByte(optionPanel_->codeFillValue());
  }
}

}  // namespace vor
