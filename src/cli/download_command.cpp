#include <cmath>
#include <cstdio>
#include <iostream>

#include "cli/CliCommon.h"
#include "cli/SessionRunner.h"
#include "cli/TerminalSinks.h"
#include "image/ImageLoader.h"
#include "image/ImageTexts.h"
#include "image/ModelLimits.h"

namespace vor::cli {

namespace {

struct DownloadArgs : SessionArgs {
  std::string codeFile, eepromFile, codeAddr = "0", eepromAddr = "0";
  double freqMHz = kDefaultTargetFrequencyHz / 1e6;
  std::vector<std::string> options;
  bool repeat = false;
  int delayS = 1;
};

bool parseHex(const std::string& text, uint32_t& out) {
  try {
    size_t used = 0;
    unsigned long v = std::stoul(text, &used, 16);
    if (used != text.size() || v > 0xFFFFFFFFul) return false;
    out = static_cast<uint32_t>(v);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

void registerDownloadCommand(CLI::App& app, CommandContext& ctx) {
  auto args = std::make_shared<DownloadArgs>();
  CLI::App* cmd = app.add_subcommand("download", "Program a chip with a HEX or binary file");
  addSessionOptions(*cmd, *args);
  cmd->add_option("CODEFILE", args->codeFile, "Intel HEX or binary code file")->required();
  cmd->add_option("--code-addr", args->codeAddr, "Where the code file goes, hexadecimal");
  cmd->add_option("--eeprom", args->eepromFile, "EEPROM data file (HEX or binary)");
  cmd->add_option("--eeprom-addr", args->eepromAddr, "Where the EEPROM file goes, hexadecimal");
  cmd->add_option("--freq", args->freqMHz, "Internal oscillator frequency to trim to, in MHz")
      ->capture_default_str()
      ->check(CLI::Range(0.001, 100.0));
  cmd->add_option("--option", args->options, "Hardware option NAME=VALUE (repeatable)");
  cmd->add_flag("--repeat", args->repeat, "Wait for the next chip after each success");
  cmd->add_option("--delay", args->delayS, "Seconds between repeated downloads")
      ->capture_default_str()
      ->check(CLI::Range(1, 60));

  cmd->callback([args, &ctx] {
    Language lang = ctx.global.language();
    const ModelTable& table = ModelTable::shipped();
    const ModelRecord* model = findModelOrSuggest(table, args->model);
    if (!model) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    DownloadFiles files;
    files.codePath = args->codeFile;
    files.eepromPath = args->eepromFile;
    if (!parseHex(args->codeAddr, files.codeStart) ||
        !parseHex(args->eepromAddr, files.eepromStart)) {
      std::cerr << "vorisp: --code-addr and --eeprom-addr take hexadecimal addresses\n";
      ctx.exitStatus = kExitBadInput;
      return;
    }
    DownloadSettings settings;
    if (!applyOptionArguments(*model, args->options, settings.options)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    ImageBuffers buffers;
    AreaLimits limits = areaLimitsFor(*model);
    uint8_t fill = settings.options.codeFillValue();
    LoadResult loaded = loadDownloadFiles(buffers, files, limits, fill);
    printImageMessages(loaded.messages, lang, false);
    if (!loaded.loaded) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    // The window lets a user look at such data; a production line must not program it.
    if (!loaded.damagedPath.empty()) {
      std::cerr << "vorisp: " << loaded.damagedPath << ":" << loaded.damagedLine
                << ": a HEX record fails its check; the file is damaged, nothing was downloaded\n";
      ctx.exitStatus = kExitBadInput;
      return;
    }
    for (const ImageMessage& m : loaded.messages) {
      if (m.text.en == image_texts::kExcessCleared.en) {
        std::cerr << "vorisp: the files hold more than " << model->name
                  << " takes; the excess would be cut off, nothing was downloaded\n";
        ctx.exitStatus = kExitBadInput;
        return;
      }
    }
    if (buffers.code.empty() && buffers.eeprom.empty()) {
      std::cerr << "vorisp: nothing to download: the files hold no data for this model\n";
      ctx.exitStatus = kExitBadInput;
      return;
    }
    settings.codeImage =
        joinDownloadImage(buffers.code.bytes, buffers.eeprom.bytes, model->codeSize, fill);
    settings.operation = args->repeat ? Operation::RepeatedDownload : Operation::Download;
    settings.minBaud = args->minBaud;
    settings.maxBaud = args->maxBaud;
    settings.targetFrequencyHz = static_cast<uint32_t>(args->freqMHz * 1e6);
    if (!prepareSettings(ctx, table, *model, args->port, settings)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    ctx.exitStatus = runSessionOnTerminal(ctx, table, settings, args->repeat, args->delayS - 1);
  });
}

}  // namespace vor::cli
