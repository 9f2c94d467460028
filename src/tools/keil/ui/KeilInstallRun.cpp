/*
 * Asks for a Keil folder, runs the install on it and turns the result into one message box. The
 * folder dialog comes in as a callable, so the same run works with a chooser other than Qt's
 * dialog. Paths cross between QString and the install code as std::string in both directions.
 */
#include "tools/keil/ui/KeilInstallRun.h"

#include <QFileDialog>

#include "gui/QtText.h"
#include "gui/UserPrompts.h"
#include "tools/keil/KeilInstall.h"
#include "tools/keil/MakerFolder.h"

namespace vor {

namespace {

// The folder must be Keil's own (the one with C51 and UV2, UV3 or UV4), or its C51 folder.
constexpr MessagePair kChooseKeil{
    "Choose the Keil installation folder (for example C:\\Keil under Wine's drive_c); it must "
    "hold the C51 and UVx folders",
    "请选择Keil的安装目录 (例如 C:\\Keil), 该目录下必须有C51和UVx目录"};
constexpr MessagePair kSucceeded{"Add VOR MCU type successed !", "VOR MCU型号添加成功 !"};
constexpr MessagePair kFailed{"Add VOR MCU type failed !", "VOR MCU型号添加失败 !"};
constexpr MessagePair kError{"ERROR", "错误"};
constexpr MessagePair kInfo{"Keil", "Keil"};

}  // namespace

FolderChooser dialogFolderChooser() {
  return [](QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
  };
}

QString makerFolderOrDefault(const QString& chosen) {
  return chosen.isEmpty() ? QString::fromStdString(defaultMakerFolder().string()) : chosen;
}

int runKeilInstall(QWidget* parent, UserPrompts& prompts, const FolderChooser& chooseFolder,
                   const QString& makerFolder) {
  const QString start = QString::fromStdString(keil::keilFolderDialogStart().string());
  const QString folder = chooseFolder(parent, uiText(kChooseKeil), start);
  // Cancelling ends the run before anything is installed, and no message is shown.
  if (folder.isEmpty()) return -1;
  // headerText stays unset here, which selects the header texts from the program's own archive.
  keil::KeilInstallInputs inputs;
  inputs.keilFolder = folder.toStdString();
  inputs.makerFolder = makerFolderOrDefault(makerFolder).toStdString();
  const keil::KeilInstallResult result = keil::installIntoKeil(inputs);
  // Incomplete also has code() 0, so it gets the failure text and the error icon; the problems
  // appended below tell it apart from a full failure.
  QString text = uiText(result.code() == 1 ? kSucceeded : kFailed);
  for (const OwnedMessage& problem : result.problems) {
    text += QStringLiteral("\n\n") + uiText(problem.in(currentLanguage()));
  }
  // An incomplete install still names its header folder, under the failure text; a failed one
  // leaves it out.
  if (!result.headerFolder.empty() && result.outcome != keil::KeilInstallResult::Outcome::Failed) {
    text += QStringLiteral("\n\n") + QString::fromStdString(result.headerFolder.string());
  }
  prompts.message(parent,
                  result.code() == 1 ? UserPrompts::Icon::Information : UserPrompts::Icon::Error,
                  uiText(result.code() == 1 ? kInfo : kError), text);
  return result.code();
}

}  // namespace vor
