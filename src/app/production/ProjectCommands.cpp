/*
 * Builds the question from the project's commands, asks it, and on Yes hands the whole command set
 * to ProductionSettings. The early returns keep the order strict: an empty set never reaches the
 * prompt, and a No never reaches the settings. After a write, the SettingsPanels under the window
 * are loaded again, which replaces whatever their boxes held.
 */
#include "app/production/ProjectCommands.h"

#include <QWidget>

#include "app/production/ProductionSettings.h"
#include "app/production/SettingsPanel.h"
#include "gui/Language.h"
#include "gui/QtText.h"
#include "gui/UserPrompts.h"
#include "support/Format.h"

namespace vor {

namespace {

constexpr MessagePair kCaption{"Programs in the project", "项目中的程序"};
constexpr MessagePair kQuestion{
    "The project %s names programs to run on this computer for each chip of the Production "
    "page:\n\n%s\nRun them? Yes puts them into the production settings; No leaves the settings "
    "as they are.",
    "项目 %s 指定了在本机上为生产页面的每片芯片运行的程序:\n\n%s\n要运行它们吗? 是: 写入生产设置; "
    "否: 设置保持不变."};
constexpr MessagePair kChipData{"chip data: %s\n", "芯片数据: %s\n"};
constexpr MessagePair kOnResult{"on result: %s\n", "结果: %s\n"};

}  // namespace

bool offerProjectCommands(QWidget* window, UserPrompts& prompts, SettingsStore& settings,
                          const std::string& projectPath, const LineCommands& commands) {
  if (commands.empty()) return false;
  const Language lang = currentLanguage();
  std::string named;
  // Each program's line brings its own newline and is skipped when its command is empty, so the
  // list reads the same with one program or two. At least one is expected here, as an empty set
  // has returned above.
  if (!commands.chipData.empty())
    named += formatPrintf(kChipData.in(lang), commands.chipData.c_str());
  if (!commands.onResult.empty())
    named += formatPrintf(kOnResult.in(lang), commands.onResult.c_str());
  const std::string text = formatPrintf(kQuestion.in(lang), projectPath.c_str(), named.c_str());
  if (!prompts.askDefaultNo(window, uiText(kCaption), uiText(text))) return false;
  ProductionSettings(settings).setCommands(commands);
  // The Production page, if it is open already, shows what it will run.
  for (SettingsPanel* panel : window->findChildren<SettingsPanel*>()) panel->load();
  return true;
}

}  // namespace vor
