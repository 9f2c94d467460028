/*
 * Binds the code file and the input options to the fields of one DownloadInputArgs. CLI11 writes
 * those fields when it parses, after this function has returned, so args must outlive the parsing.
 */
#include "cli/DownloadInputs.h"

namespace vor::cli {

void addDownloadInputOptions(CLI::App& cmd, DownloadInputArgs& args, const CommandContext& ctx,
                             bool codeRequired, const MessagePair& optionHelp) {
  CLI::Option* code =
      cmd.add_option("CODEFILE", args.codeFile,
                     ctx.help({"Intel HEX or binary code file", "Intel HEX 或二进制程序文件"}));
  if (codeRequired) code->required();
  cmd.add_option(
      "--code-addr", args.codeAddr,
      ctx.help({"Where the code file goes, hexadecimal", "程序文件的起始地址, 十六进制"}));
  cmd.add_option("--eeprom", args.eepromFile,
                 ctx.help({"EEPROM data file (HEX or binary)", "EEPROM 数据文件 (HEX 或二进制)"}));
  // Both addresses are bound as given; no check on them is attached here.
  cmd.add_option(
      "--eeprom-addr", args.eepromAddr,
      ctx.help({"Where the EEPROM file goes, hexadecimal", "EEPROM 文件的起始地址, 十六进制"}));
  // The default in the help is the value args.freqMHz holds at this call, so set it beforehand.
  cmd.add_option("--freq", args.freqMHz,
                 ctx.help({"Internal oscillator frequency to trim to, in MHz",
                           "内部振荡器要调节到的频率, MHz"}))
      ->capture_default_str()
      ->check(CLI::Range(0.001, 100.0));
  cmd.add_option("--option", args.options, ctx.help(optionHelp))
      // One value each time, so that the code file after it is not taken for another.
      ->allow_extra_args(false);
}

}  // namespace vor::cli
