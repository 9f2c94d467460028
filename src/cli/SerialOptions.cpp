/*
 * Registers a command's serial-number options with CLI11, in two layers that write into one
 * SerialArgs. addSerialFieldOptions binds the code-area and EEPROM fields with their first values
 * and steps; addSerialOptions calls it and adds the series name and the state file. Nothing is
 * parsed here: CLI11 fills the bound fields later, so the SerialArgs must outlive the parse.
 */
#include "cli/SerialOptions.h"

namespace vor::cli {

void addSerialFieldOptions(CLI::App& cmd, SerialArgs& a, Language lang) {
  const bool zh = lang == Language::Chinese;
  // No validator is attached, so the ADDR:LEN form and the length limits named in the help are not
  // checked at this point.
  cmd.add_option("--serial", a.code,
                 zh ? "在程序区写入序列号: 地址:长度[:hex|dec|ascii], 地址十六进制, 长度 1..16"
                    : "Serial number in the code area: ADDR:LEN[:hex|dec|ascii], ADDR "
                      "hexadecimal, LEN 1..16 bytes");
  cmd.add_option("--serial-value", a.codeValue,
                 zh ? "序列号系列的第一个号码 (默认 0; 系列记住下一个号码)"
                    : "First number of the series (default 0; the series remembers the next)");
  cmd.add_option("--serial-step", a.codeStep,
                 zh ? "每片芯片的序列号增量 (默认 1)" : "Added after each chip (default 1)");
  cmd.add_option("--eeprom-serial", a.eeprom,
                 zh ? "在 EEPROM 写入序列号: 偏移:长度[:hex|dec|ascii], 长度 1..8"
                    : "Serial number in the EEPROM: OFFSET:LEN[:hex|dec|ascii], LEN 1..8 bytes");
  cmd.add_option("--eeprom-serial-value", a.eepromValue,
                 zh ? "EEPROM 序列号的第一个号码" : "First number of the EEPROM series");
  cmd.add_option("--eeprom-serial-step", a.eepromStep,
                 zh ? "EEPROM 序列号的增量" : "Step of the EEPROM series");
}

void addSerialOptions(CLI::App& cmd, SerialArgs& a, Language lang) {
  const bool zh = lang == Language::Chinese;
  // CLI11 throws on an option name added twice, so a command calls either this function or
  // addSerialFieldOptions, not both.
  addSerialFieldOptions(cmd, a, lang);
  cmd.add_option("--series", a.series,
                 zh ? "序列号系列名 (默认: 项目文件名, 无项目时为本工位的默认系列); "
                      "同一系列的号码在生产记录中只发放一次"
                    : "The serial series to number from (default: the project's file name, or "
                      "the station's default series); a series never issues a number twice");
  cmd.add_option("--serial-state", a.statePath,
                 zh ? "用此文件而不是生产记录保存下一个序列号 (用于没有生产记录的产线); "
                      "锁定后使用, 多个 vorisp 可共用"
                    : "Keep the next serial numbers in this file instead of the production "
                      "store (for a line without one); locked while used, so several vorisp may "
                      "share it. A --serial-value below its next number is refused");
}

}  // namespace vor::cli
