/*
 * Declares the options for the programs run around each chip and decides which programs a run
 * really uses. chooseLineCommands merges the command line with a loaded project, asks for consent
 * where the project's programs would run, and checks the resulting command lines before anything
 * starts.
 */
#include "cli/LineCommandOptions.h"

#include <iostream>

#include "support/Format.h"

namespace vor::cli {

namespace {

constexpr MessagePair kBadCommand{"%s: %s", "%s: %s"};
constexpr MessagePair kProjectCommands{
    "the project %s runs programs of its own (%s); run them with --allow-project-commands, or "
    "name yours with --chip-data / --on-result",
    "项目 %s 带有要运行的程序 (%s); 如要运行请加 --allow-project-commands, 或用 --chip-data / "
    "--on-result 指定自己的程序"};

// Lists just the programs that are set, for the consent message: "chip data: a; on result: b", or
// one part without the separator.
std::string named(const LineCommands& c) {
  std::string out;
  if (!c.chipData.empty()) out += "chip data: " + c.chipData;
  if (!c.onResult.empty()) out += std::string(out.empty() ? "" : "; ") + "on result: " + c.onResult;
  return out;
}

}  // namespace

void addLineCommandOptions(CLI::App& cmd, LineCommandArgs& args, Language lang, bool withConsent) {
  const bool zh = lang == Language::Chinese;
  cmd.add_option("--chip-data", args.chipData,
                 zh ? "每片芯片识别后, 擦除前运行的程序 (不经 shell); 其输出行 'code|eeprom 地址 "
                      "十六进制字节' 写入该芯片"
                    : "A program run for each chip after identification and before the erase "
                      "(no shell); its output lines 'code|eeprom ADDR HEXBYTES' go into that chip");
  cmd.add_option("--on-result", args.onResult,
                 zh ? "每片芯片结束后运行的程序, 通过 VORISP_* 环境变量得知结果 (失败只是警告)"
                    : "A program run after each chip, told the outcome in VORISP_* variables (its "
                      "failure is a warning)");
  // CLI11 itself refuses values outside 1 to kMaxCommandTimeoutS; the default shown in the help is
  // the value args holds at this moment.
  cmd.add_option(
         "--chip-data-timeout", args.timeoutSeconds,
         zh ? "上述程序每次运行的时限 (秒)" : "Time limit of each run of those programs, in s")
      ->capture_default_str()
      ->check(CLI::Range(1, kMaxCommandTimeoutS));
  if (withConsent)
    cmd.add_flag("--allow-project-commands", args.allowProjectCommands,
                 zh ? "运行项目文件带有的程序" : "Run the programs a project file names");
}

bool chooseLineCommands(const LineCommandArgs& args, const CLI::App& cmd,
                        const ProjectInput* project, Language lang, LineCommands& out) {
  // Starts from nothing, so a refusal for lack of consent leaves no program behind in out.
  out = {};
  if (project && project->loaded) {
    const LineCommands& theirs = project->reading.data.commands;
    // Only the programs the command line does not name itself need the consent.
    LineCommands wanted;
    if (args.chipData.empty()) wanted.chipData = theirs.chipData;
    if (args.onResult.empty()) wanted.onResult = theirs.onResult;
    // A project whose programs are both replaced on the command line needs no consent, as wanted
    // is then empty.
    if (!wanted.empty() && !args.allowProjectCommands) {
      std::cerr << "vorisp: "
                << formatPrintf(kProjectCommands.in(lang),
                                project->reading.data.projectPath.c_str(), named(wanted).c_str())
                << "\n";
      return false;
    }
    out = wanted;
    out.timeoutSeconds = theirs.timeoutSeconds;
  }
  if (!args.chipData.empty()) out.chipData = args.chipData;
  if (!args.onResult.empty()) out.onResult = args.onResult;
  // The value alone cannot tell a typed limit from the default, hence the count. Without the flag
  // a loaded project's limit also holds for programs named on the command line: with 30 in the
  // project the limit is 30, and --chip-data-timeout 10 makes it 10.
  if (cmd.count("--chip-data-timeout") > 0 || !project || !project->loaded)
    out.timeoutSeconds = args.timeoutSeconds;
  // Checks the merged result, so a project's command lines are held to the same rule as typed
  // ones. The words themselves are not kept here.
  for (const auto& [flag, line] :
       {std::pair{"--chip-data", out.chipData}, std::pair{"--on-result", out.onResult}}) {
    OwnedMessage why;
    if (!line.empty() && !commandWords(line, why)) {
      std::cerr << "vorisp: " << formatPrintf(kBadCommand.in(lang), flag, why.in(lang).c_str())
                << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace vor::cli
