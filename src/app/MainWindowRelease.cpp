// "Release Project": the current project made into a field upgrade tool, after the firmware
// notice, the data check, the user-key question, the Release Settings dialog and the save
// dialog.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>

#include "app/LeftColumn.h"
#include "app/MainTexts.h"
#include "app/MainWindow.h"
#include "app/ReleaseDialog.h"
#include "extensions/ui/AutoIncrementPage.h"
#include "gui/QtText.h"
#include "gui/UserPrompts.h"
#include "project/ProjectTexts.h"
#include "project/ReleaseExtras.h"
#include "project/ReleaseFile.h"
#include "project/ReleaseProgram.h"

namespace vor {

namespace {

constexpr MessagePair kSaveTitle{"Save Project Release File", "保存项目发布文件"};
// A release is a Linux program: no ".exe" in its name.
constexpr const char* kFilter = "VOR Project Release File (*)|*|All (*.*)|*.*||";
constexpr MessagePair kUserKeyQuestion{
    "The User-Key will be included in the release file. \r\n\r\nAre you sure to release the "
    "project ?",
    "用户的密钥数据将会包含在发布的\r\n项目文件中,这可能会导致用户的密钥泄露.\r\n\r\n确定要发布"
    "项目吗 ?"};
constexpr MessagePair kNoProgram{"This build carries no release program (vorisp-release).",
                                 "本程序中不含发布程序 (vorisp-release)。"};

}  // namespace

void MainWindow::releaseProject() {
  if (busy_) return;
  const ModelRecord* row = currentModel();
  const QString caption = uiText(main_texts::kReleaseProject);
  if (row && releaseFamilyNotice(*row))
    prompts_.message(this, UserPrompts::Icon::Information, caption, uiText(kReleaseFamilyNotice));
  ProjectData project = projectData();
  if (project.code.empty() && project.eeprom.empty()) {
    prompts_.message(this, UserPrompts::Icon::Warning, uiText(project_texts::kNoDataCaption),
                     uiText(project_texts::kNoData));
    return;
  }
  if (project.encryption.updateKey && !prompts_.ask(this, caption, uiText(kUserKeyQuestion)))
    return;
  const SerialNumberSettings& serials = autoIncrement_->fields();
  ReleaseDialog dialog(settings_, prompts_, row ? row->name : std::string(), serials.code.enabled,
                       serials.eeprom.enabled, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The project's own name without ".vor", beside it.
  const QFileInfo last(qs(lastProjectPath_));
  const QString suggested =
      lastProjectPath_.empty() ? QString() : last.dir().filePath(last.completeBaseName());
  const QString path = prompts_.saveFile(this, uiText(kSaveTitle), kFilter, QString(), suggested);
  if (path.isEmpty()) return;
  const std::string out = path.toStdString();

  ReleaseChoices choices = dialog.choices();
  ReleaseBlock& block = choices.block;
  block.minBaudIndex = left_->minBaud->currentIndex();
  block.maxBaudIndex = left_->maxBaud->currentIndex();
  block.repeatDelayIndex = left_->repeatDelay->currentIndex();
  block.releaseId = newReleaseId();
  block.series = serialSeries();
  const std::vector<uint8_t> program = releaseProgram();
  std::optional<ReleaseFailure> failed;
  if (program.empty())
    failed =
        ReleaseFailure{releaseFailedMessage(out), std::string(kNoProgram.in(currentLanguage()))};
  else
    failed = writeRelease(out, program, project, block, models_);
  std::string extrasWhy;
  if (!failed && choices.includeUdev && !writeReleaseExtras(out, currentLanguage(), extrasWhy))
    failed = ReleaseFailure{releaseFailedMessage(out), extrasWhy};
  if (failed) {
    showProjectFailure(failed->message, failed->detail);
    return;
  }
  prompts_.message(this, UserPrompts::Icon::Information, caption,
                   uiText(releaseDoneMessage(out).in(currentLanguage())));
}

}  // namespace vor
