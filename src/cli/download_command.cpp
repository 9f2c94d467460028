#include <cmath>
#include <cstdio>
#include <iostream>

#include "cli/CliCommon.h"
#include "cli/SessionRunner.h"
#include "cli/TerminalSinks.h"
#include "image/ImageLoader.h"
#include "image/ImageTexts.h"
#include "image/ModelLimits.h"
#include "support/Format.h"

namespace vor::cli {

namespace {

constexpr MessagePair kBadAddress{"--code-addr and --eeprom-addr take hexadecimal addresses",
                                  "--code-addr 和 --eeprom-addr 需要十六进制地址"};
constexpr MessagePair kDamaged{
    "a HEX record fails its check; the file is damaged, nothing was downloaded",
    "HEX 记录校验失败; 文件已损坏, 未下载任何内容"};
constexpr MessagePair kTooMuch{
    "the files hold more than %s takes; the excess would be cut off, "
    "nothing was downloaded",
    "文件内容超出 %s 的容量; 超出部分会被截掉, 未下载任何内容"};
constexpr MessagePair kNothing{"nothing to download: the files hold no data for this model",
                               "没有可下载的内容: 文件中没有此型号的数据"};

struct DownloadArgs : SessionArgs {
  std::string codeFile, eepromFile, codeAddr = "0", eepromAddr = "0";
  double freqMHz = kDefaultTargetFrequencyHz / 1e6;
  std::vector<std::string> options;
  bool defaultOptions = false;
  bool repeat = false;
  int delayS = 1;
};

bool parseHex(const std::string& text, uint32_t& out) {
  try {
    size_t used = 0;
    unsigned long v = std::stoul(text, &used, 16);
    if (text.empty() || text[0] == '-' || used != text.size() || v > 0xFFFFFFFFul) return false;
    out = static_cast<uint32_t>(v);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

void registerDownloadCommand(CLI::App& app, CommandContext& ctx) {
  auto args = std::make_shared<DownloadArgs>();
  CLI::App* cmd = app.add_subcommand(
      "download",
      ctx.help({"Program a chip with a HEX or binary file", "用 HEX 或二进制文件烧录芯片"}));
  addSessionOptions(*cmd, *args, ctx.helpLanguage);
  cmd->add_option("CODEFILE", args->codeFile,
                  ctx.help({"Intel HEX or binary code file", "Intel HEX 或二进制程序文件"}))
      ->required();
  cmd->add_option(
      "--code-addr", args->codeAddr,
      ctx.help({"Where the code file goes, hexadecimal", "程序文件的起始地址, 十六进制"}));
  cmd->add_option("--eeprom", args->eepromFile,
                  ctx.help({"EEPROM data file (HEX or binary)", "EEPROM 数据文件 (HEX 或二进制)"}));
  cmd->add_option(
      "--eeprom-addr", args->eepromAddr,
      ctx.help({"Where the EEPROM file goes, hexadecimal", "EEPROM 文件的起始地址, 十六进制"}));
  cmd->add_option("--freq", args->freqMHz,
                  ctx.help({"Internal oscillator frequency to trim to, in MHz",
                            "内部振荡器要调节到的频率, MHz"}))
      ->capture_default_str()
      ->check(CLI::Range(0.001, 100.0));
  cmd->add_option(
      "--option", args->options,
      ctx.help({"Hardware option KEY=VALUE on top of the chip's (repeatable; see "
                "'vorisp options -m MODEL')",
                "在芯片现有选项上修改硬件选项 键=值 (可重复; 见 'vorisp options -m 型号')"}));
  cmd->add_flag("--default-options", args->defaultOptions,
                ctx.help({"Start from the option panel's defaults instead of the chip's options",
                          "从选项面板的默认值开始, 而不是芯片现有的选项"}));
  cmd->add_flag(
      "--repeat", args->repeat,
      ctx.help({"Wait for the next chip after each success", "每次成功后等待下一片芯片"}));
  cmd->add_option("--delay", args->delayS,
                  ctx.help({"Seconds between repeated downloads", "重复下载之间的秒数"}))
      ->capture_default_str()
      ->check(CLI::Range(1, 60));

  cmd->callback([args, &ctx] {
    Language lang = ctx.global.language();
    const ModelTable& table = ModelTable::shipped();
    const ModelRecord* model = findModelOrSuggest(table, args->model, lang);
    if (!model) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    DownloadFiles files;
    files.codePath = args->codeFile;
    files.eepromPath = args->eepromFile;
    if (!parseHex(args->codeAddr, files.codeStart) ||
        !parseHex(args->eepromAddr, files.eepromStart)) {
      std::cerr << "vorisp: " << kBadAddress.in(lang) << "\n";
      ctx.exitStatus = kExitBadInput;
      return;
    }
    DownloadSettings settings;
    if (!applyOptionArguments(*model, args->options, settings, lang)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    settings.optionBase = args->defaultOptions ? OptionBase::Given : OptionBase::Chip;
    settings.logOptionChanges = true;
    ImageBuffers buffers;
    AreaLimits limits = areaLimitsFor(*model);
    uint8_t fill = settings.options.codeFillValue();
    LoadResult loaded = loadDownloadFiles(buffers, files, limits, fill);
    // The damaged-file line is said below, in the chosen language.
    std::vector<ImageMessage> shown;
    for (const ImageMessage& m : loaded.messages)
      if (m.text.en != image_texts::kHexDamaged.en) shown.push_back(m);
    printImageMessages(shown, lang, ctx.global.quiet);
    if (!loaded.loaded) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    // The window lets a user look at such data; a production line must not program it.
    if (!loaded.damagedPath.empty()) {
      std::cerr << "vorisp: " << loaded.damagedPath << ":" << loaded.damagedLine << ": "
                << kDamaged.in(lang) << "\n";
      ctx.exitStatus = kExitBadInput;
      return;
    }
    for (const ImageMessage& m : loaded.messages) {
      if (m.text.en == image_texts::kExcessCleared.en) {
        std::cerr << "vorisp: " << formatPrintf(kTooMuch.in(lang), model->name.c_str()) << "\n";
        ctx.exitStatus = kExitBadInput;
        return;
      }
    }
    if (buffers.code.empty() && buffers.eeprom.empty()) {
      std::cerr << "vorisp: " << kNothing.in(lang) << "\n";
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
