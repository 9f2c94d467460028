// vorisp project show FILE.vor [--json] (in ProjectShow.cpp) and
// vorisp project save OUT.vor -m MODEL CODEFILE [...]: a project made without a window.

#include <charconv>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "cli/CliCommon.h"
#include "cli/DownloadInputs.h"
#include "cli/ExchangeOptions.h"
#include "cli/LineCommandOptions.h"
#include "cli/SecretOptions.h"
#include "cli/SerialOptions.h"
#include "cli/SessionRunner.h"
#include "engine/DebugVariables.h"
#include "extensions/PasswordFiles.h"
#include "options/OptionItems.h"
#include "project/ProjectSettings.h"
#include "run/ProjectInputs.h"
#include "run/ProjectShow.h"
#include "support/Format.h"
#include "support/SmallFile.h"

namespace vor::cli {

namespace {

namespace texts {
constexpr MessagePair kSaved{"Saved project %s (%s)", "已保存项目 %s (%s)"};
// Flag, file and reason come in this order in both languages, because one argument list feeds
// either text.
constexpr MessagePair kSecretUnreadable{"%s %s: cannot be read: %s", "%s %s: 无法读取: %s"};
constexpr MessagePair kPasswordRefused{"%s %s: %s", "%s %s: %s"};
constexpr MessagePair kBothFromStdin{
    "only one of --password-file and --next-password-file can read standard input (-)",
    "--password-file 和 --next-password-file 只能有一个读取标准输入 (-)"};
constexpr MessagePair kBadDebugValue{"%s %s: %s takes %s", "%s %s: %s 的取值为 %s"};
constexpr MessagePair kKeySize{"--key-file %s: a key file holds exactly 256 bytes",
                               "--key-file %s: 密钥文件必须正好是 256 字节"};
}  // namespace texts

// The stored debug variables, each with its option.
struct DebugOption {
  const char* option;
  DebugVariable variable;
};
// The order is shared: SaveArgs::debug and the help texts in registerProjectCommand are read with
// the same index, so a new entry needs its help text at the same place.
constexpr DebugOption kDebugOptions[] = {{"--isp-frequency", DebugVariable::Frequency},
                                         {"--isp-baud-delay", DebugVariable::BaudDelay},
                                         {"--isp-7f-size", DebugVariable::SyncBurst}};

// What the parser collects for "project save". The paths and debug values stay as typed text here;
// save() checks them and turns them into project data, so a refusal can name the option in the
// user's language.
struct SaveArgs : DownloadInputArgs {
  std::string out, model, passwordFile, nextPasswordFile, keyFile;
  bool encryptedCode = false;
  SerialArgs serial;
  std::string rs485;
  bool rs485Now = false;
  ExchangeArgs exchange;
  std::string debug[std::size(kDebugOptions)];  // empty: the variable's reset value
  LineCommandArgs commands;
};

// A debug variable's value by the range every way into it checks (engine/DebugVariables).
bool parseDebugValue(const DebugOption& o, const std::string& text, DebugVariables& vars,
                     Language lang) {
  // from_chars reads plain decimal without leading blanks or a plus sign and stops at the first
  // other character. The end test therefore refuses "24000000Hz" and "1e6", which would otherwise
  // pass as 24000000 and 1. A number too big for 64 bits is caught through ec.
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  const DebugRange& range = debugRange(o.variable);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
      !range.allows(value)) {
    std::cerr << "vorisp: "
              << formatPrintf(texts::kBadDebugValue.in(lang), o.option, text.c_str(),
                              std::string(range.name).c_str(), std::string(range.text).c_str())
              << "\n";
    return false;
  }
  // Reached only with a value inside the range, so a refused text leaves vars as it was.
  setDebugValue(vars, o.variable, value);
  return true;
}

// The settings of the extension pages a download takes from the command line, in the form the
// pages (and so the project) keep them. False after the download's message for a bad value.
bool applyPageArguments(const SaveArgs& args, const ModelRecord& model, Language lang,
                        ProjectData& data) {
  // Each group is parsed and stored before the next one is looked at, so a false return can leave
  // data partly filled. save() then gives the whole project up without writing it.
  SerialFields serial;
  if (!parseSerialFields(args.serial, model, lang, serial)) return false;
  data.serialNumbers = storedCounters(serial);
  // An optional still empty after its parser succeeded leaves the value that newProjectFor put
  // into data.
  std::optional<Rs485Control> rs485;
  if (!parseRs485Args(args.rs485, args.rs485Now, lang, rs485)) return false;
  if (rs485) data.rs485 = *rs485;
  ExchangeInputs exchange;
  if (!parseExchangeArgs(args.exchange, model, lang, exchange)) return false;
  if (exchange.exchange) data.userExchange = *exchange.exchange;
  // This assigns the whole self-define record, so it has to come before the reset sequence is set
  // on it; the other way round it would overwrite the text.
  if (exchange.selfDefine) data.selfDefine = *exchange.selfDefine;
  // The project keeps the sequence's text beside the self-define command.
  if (exchange.reset) data.selfDefine.resetSequence = exchange.reset->text;
  // An option that was not given is skipped, which keeps the variable's value in data.debug.
  for (size_t i = 0; i < std::size(kDebugOptions); ++i)
    if (!args.debug[i].empty() &&
        !parseDebugValue(kDebugOptions[i], args.debug[i], data.debug, lang))
      return false;
  return true;
}

// A small secret file read whole: a regular file of at most limit bytes.
bool readSecretFile(const std::string& flag, const std::string& path, size_t limit,
                    std::vector<uint8_t>& bytes, Language lang) {
  // The caller's bytes are replaced only after a successful read; on failure the reader's reason
  // goes into the message.
  std::string why;
  std::optional<std::vector<uint8_t>> read = readSmallFile(path, limit, &why);
  if (!read) {
    std::cerr << "vorisp: "
              << formatPrintf(texts::kSecretUnreadable.in(lang), flag.c_str(), path.c_str(),
                              why.c_str())
              << "\n";
    return false;
  }
  bytes = std::move(*read);
  return true;
}

// A password file by the rule every front end shares (extensions/PasswordFiles).
bool readPassword(const std::string& flag, const std::string& path, std::string& out,
                  Language lang) {
  // The path "-" stands for standard input, which is why the message shows a readable name for it.
  // On refusal out is left alone.
  PasswordRead read = readPasswordFile(path, PasswordSources::FilesAndPipes);
  if (!read) {
    std::cerr << "vorisp: "
              << formatPrintf(texts::kPasswordRefused.in(lang), flag.c_str(),
                              path == "-" ? "(standard input)" : path.c_str(),
                              read.why.in(lang).c_str())
              << "\n";
    return false;
  }
  out = std::move(*read.password);
  return true;
}

// Builds the project in memory, step by step, and writes it with saveProjectGuarded as the last
// step, so a refused argument leaves no new project file behind. Input that is refused ends in
// kExitBadInput, a failed write in kExitFailed. The helpers called here print their own messages,
// so most early returns print nothing more.
int save(const SaveArgs& args, const CLI::App& saveCmd, const CommandContext& ctx) {
  const Language lang = ctx.global.language();
  // The option's range check lets NaN through, and the conversion to whole hertz below is
  // undefined for it.
  if (!checkFrequency(args.freqMHz, lang)) return kExitBadInput;
  const ModelTable& table = ModelTable::shipped();
  const ModelRecord* model = findModelOrSuggest(table, args.model, lang);
  if (!model) return kExitBadInput;
  // The options come before the files because loadInputFiles needs the fill value that they decide
  // through codeFillValue().
  DownloadSettings edits;
  if (!applyOptionArguments(*model, args.options, edits, lang)) return kExitBadInput;
  ProjectData data = newProjectFor(*model);
  data.options = edits.options;
  ImageBuffers buffers;
  // The emptiness check runs only after the files were loaded, as the || stops at the first
  // failure and so gives a single message.
  if (!loadInputFiles(args, *model, data.options.codeFillValue(), lang, ctx.global.quiet,
                      buffers) ||
      !checkNotEmpty(buffers, lang))
    return kExitBadInput;
  // Both buffers are copied with their source paths, which are then cleared on the copies; the
  // loaded buffers keep theirs.
  data.code = buffers.code;
  data.eeprom = buffers.eeprom;
  // Not stored: the project's data comes from it, not from the files.
  data.code.sourcePath.clear();
  data.eeprom.sourcePath.clear();
  // Megahertz become whole hertz, so 24 is stored as 24000000. The cast drops a fraction of a
  // hertz, and it relies on checkFrequency having passed above.
  data.frequencyHz = static_cast<uint32_t>(args.freqMHz * 1e6);
  if (!applyPageArguments(args, *model, lang, data)) return kExitBadInput;
  data.encryption.encryptedCode = args.encryptedCode;
  // The project keeps the programs as given; a download runs them only with the user's consent.
  if (!chooseLineCommands(args.commands, saveCmd, nullptr, lang, data.commands))
    return kExitBadInput;
  // Standard input can be read to its end only once, so the second password would find nothing.
  // The clash is refused before either password is read.
  if (args.passwordFile == "-" && args.nextPasswordFile == "-") {
    std::cerr << "vorisp: " << texts::kBothFromStdin.in(lang) << "\n";
    return kExitBadInput;
  }
  if (!args.passwordFile.empty()) {
    if (!readPassword("--password-file", args.passwordFile, data.passwords.current, lang))
      return kExitBadInput;
    // As on the password page: the chip keeps its password unless another is given.
    data.passwords.next = data.passwords.current;
  }
  // This must follow the block above, which copies the current password into next and would
  // overwrite the one read here. With both options given each field gets its own password; with
  // only this one, current stays as the new project has it.
  if (!args.nextPasswordFile.empty() &&
      !readPassword("--next-password-file", args.nextPasswordFile, data.passwords.next, lang))
    return kExitBadInput;
  if (!args.keyFile.empty()) {
    std::vector<uint8_t> key;
    if (!readSecretFile("--key-file", args.keyFile, kUserKeySize, key, lang)) return kExitBadInput;
    // readSecretFile only takes an upper limit, so a short file gets this far. The length must be
    // exact before the copy below, which writes as many bytes as the file gave into the project's
    // key.
    if (key.size() != kUserKeySize) {
      std::cerr << "vorisp: " << formatPrintf(texts::kKeySize.in(lang), args.keyFile.c_str())
                << "\n";
      return kExitBadInput;
    }
    std::copy(key.begin(), key.end(), data.encryption.key.begin());
    // The two flags go together: one says that a key is stored, the other that it is to be
    // updated. The release command prints its note about an included key only when both are set.
    data.encryption.keyPresent = true;
    data.encryption.updateKey = true;
  }
  if (auto error = saveProjectGuarded(args.out, data, table)) {
    // The message can end in line breaks, which are taken off so that the detail in brackets
    // follows on the same line. From "text\r\n" the loop removes the \n first and then the \r.
    std::string message = error->message.in(lang);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
      message.pop_back();
    std::cerr << "vorisp: " << message << " (" << error->detail << ")\n";
    return kExitFailed;
  }
  // The confirmation is the only output on standard output here; --quiet drops it, while the error
  // messages are printed regardless.
  if (!ctx.global.quiet)
    std::cout << formatPrintf(texts::kSaved.in(lang), args.out.c_str(), model->name.c_str())
              << "\n";
  return kExitSuccess;
}

}  // namespace

// Adds "project" with its two subcommands. Nothing is checked or read here: CLI11 fills the bound
// variables while it parses and then runs the chosen callback, which leaves its result in
// ctx.exitStatus. The callbacks hold ctx by reference, so it must outlive the parse.
void registerProjectCommand(CLI::App& app, CommandContext& ctx) {
  const std::string helpFlag = ctx.help({"Print this help message and exit", "显示帮助并退出"});
  CLI::App* cmd = app.add_subcommand(
      "project", ctx.help({"Show or make project files (.vor)", "查看或生成项目文件 (.vor)"}));
  // Exactly one subcommand has to follow, so a bare "vorisp project" is a usage error.
  cmd->require_subcommand(1);
  // Options a subcommand does not know are handed up to its parent, which lets global ones such as
  // --json stand after the subcommand's name.
  cmd->fallthrough();

  // The parser writes into this string after this function has returned, so it lives on the heap
  // and the callback's copy of the pointer keeps it alive. The arguments of save are held in the
  // same way.
  auto path = std::make_shared<std::string>();
  CLI::App* showCmd = cmd->add_subcommand(
      "show",
      ctx.help({"What a project holds: model, options, data sizes and SHA-256, settings "
                "(passwords and keys only as set or not set)",
                "项目的内容: 型号, 选项, 数据长度和 SHA-256, 设置 (口令和密钥只显示是否已设置)"}));
  showCmd->set_help_flag("-h,--help", helpFlag);
  showCmd->fallthrough();
  showCmd->add_option("FILE", *path, ctx.help({"The project file", "项目文件"}))->required();
  showCmd->callback([path, &ctx] { ctx.exitStatus = showProject(*path, ctx.global); });

  auto args = std::make_shared<SaveArgs>();
  CLI::App* saveCmd = cmd->add_subcommand(
      "save", ctx.help({"Make a project from a model, code and the download options",
                        "用型号, 程序文件和下载选项生成项目文件"}));
  saveCmd->set_help_flag("-h,--help", helpFlag);
  saveCmd->fallthrough();
  saveCmd->add_option("OUT", args->out, ctx.help({"The project file to write", "要写入的项目文件"}))
      ->required();
  saveCmd
      ->add_option(
          "-m,--model", args->model,
          ctx.help({"The chip model (see 'vorisp models')", "芯片型号 (见 'vorisp models')"}))
      ->required();
  addDownloadInputOptions(
      *saveCmd, *args, ctx, true,
      {"Hardware option KEY=VALUE on top of the model's defaults (repeatable; see 'vorisp "
       "options -m MODEL')",
       "在型号默认选项上修改硬件选项 键=值 (可重复; 见 'vorisp options -m 型号')"});
  saveCmd->add_option(
      "--password-file", args->passwordFile,
      ctx.help({"File with the chip's current download password (also kept for "
                "the next download unless --next-password-file is given)",
                "含本次下载口令的文件 (除非给出 --next-password-file, 也作为下次口令)"}));
  saveCmd->add_option("--next-password-file", args->nextPasswordFile,
                      ctx.help({"File with the password the chip asks for from the next download",
                                "含下次下载口令的文件"}));
  saveCmd->add_option("--key-file", args->keyFile,
                      ctx.help({"User key file (.k, 256 bytes) to write before the code",
                                "下载代码前更新的用户密钥文件 (.k, 256 字节)"}));
  saveCmd->add_flag("--encrypted-code", args->encryptedCode,
                    ctx.help({"The code file is encrypted code", "程序文件是已加密的代码"}));
  // As a download takes them; the series is the project's file name, as for every project.
  addSerialFieldOptions(*saveCmd, args->serial, ctx.helpLanguage);
  addRs485Options(*saveCmd, args->rs485, args->rs485Now, ctx.helpLanguage);
  addExchangeOptions(*saveCmd, args->exchange, ctx.helpLanguage);
  // One help text for each entry of kDebugOptions, in the same order. The loop below is bounded by
  // kDebugOptions, so a missing text would be read past the end of this array.
  const MessagePair debugHelp[] = {
      {"IspFrequency: the chip's clock in Hz, taken instead of the one the handshake measures "
       "(0: measured; 1000000..100000000)",
       "IspFrequency: 芯片时钟 (Hz), 代替握手时测得的时钟 (0: 测量; 1000000..100000000)"},
      {"IspBaudDelay: the pause in ms before a baud-rate change (0: chosen by the rate; ..5000)",
       "IspBaudDelay: 切换波特率前的停顿, 毫秒 (0: 按波特率选择; 最大 5000)"},
      {"Isp7FSize: how many 0x7F bytes the handshake writes at a time (1..8)",
       "Isp7FSize: 握手时每次发送的 0x7F 字节数 (1..8)"}};
  // The options are bound as strings, not numbers: an empty string then tells "not given" apart
  // from a given 0, and parseDebugValue does the range check with its own message.
  for (size_t i = 0; i < std::size(kDebugOptions); ++i)
    saveCmd->add_option(kDebugOptions[i].option, args->debug[i], ctx.help(debugHelp[i]));
  addLineCommandOptions(*saveCmd, args->commands, ctx.helpLanguage, false);
  // saveCmd is a plain pointer into the app, which owns its subcommands, so it is valid for as
  // long as the callback can run.
  saveCmd->callback([args, saveCmd, &ctx] { ctx.exitStatus = save(*args, *saveCmd, ctx); });
}

}  // namespace vor::cli
