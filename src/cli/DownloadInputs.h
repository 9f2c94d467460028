#pragma once
// The command-line options of the inputs a download and a saved project share (the files with
// their addresses, the frequency, the option edits); the run layer loads and checks them.
#include "cli/CliCommon.h"
#include "run/DownloadInputs.h"

namespace vor::cli {

// The help of --option for a download: the chip's options are the start.
inline constexpr MessagePair kOptionOnChipHelp{
    "Hardware option KEY=VALUE on top of the chip's (repeatable; see 'vorisp options -m MODEL')",
    "在芯片现有选项上修改硬件选项 键=值 (可重复; 见 'vorisp options -m 型号')"};

// CODEFILE (required unless a project may bring the code), --code-addr, --eeprom,
// --eeprom-addr, --freq and --option.
void addDownloadInputOptions(CLI::App& command, DownloadInputArgs& args, const CommandContext& ctx,
                             bool codeRequired, const MessagePair& optionHelp = kOptionOnChipHelp);

}  // namespace vor::cli
