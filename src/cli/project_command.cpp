// vorisp project show FILE.vor [--json]: what a project holds, secrets only as set/not set.
// vorisp project save OUT.vor -m MODEL CODEFILE [...]: a project made without a window.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

#include "cli/CliCommon.h"
#include "cli/DownloadInputs.h"
#include "cli/ProjectInputs.h"
#include "cli/SessionRunner.h"
#include "options/OptionItems.h"
#include "project/ProjectSettings.h"
#include "support/Format.h"
#include "support/Json.h"
#include "support/Sha256.h"

namespace vor::cli {

namespace {

namespace texts {
constexpr MessagePair kProject{"Project %s", "项目 %s"};
constexpr MessagePair kBinary{"  format: project records, version %s", "  格式: 项目记录, 版本 %s"};
constexpr MessagePair kLegacy{"  format: legacy text project", "  格式: 旧版文本项目"};
constexpr MessagePair kModel{"  model: %s", "  型号: %s"};
constexpr MessagePair kNoModel{"  model: none this program knows (key %04X)",
                               "  型号: 本程序不认识的型号 (键 %04X)"};
constexpr MessagePair kFrequency{"  target frequency: %s MHz (%u Hz)",
                                 "  目标频率: %s MHz (%u Hz)"};
constexpr MessagePair kOptions{"  hardware options (bytes %s):", "  硬件选项 (字节 %s):"};
constexpr MessagePair kBuffer{"  %s: %zu bytes, SHA-256 %s", "  %s: %zu 字节, SHA-256 %s"};
constexpr MessagePair kCode{"code", "程序"};
constexpr MessagePair kEeprom{"EEPROM", "EEPROM"};
constexpr MessagePair kCounter{
    "  serial number, %s area: %s, %u bytes at %XH, next 0x%s, step 0x%s, format %s",
    "  序列号, %s区: %s, %u 字节, 地址 %XH, 下一个 0x%s, 增量 0x%s, 格式 %s"};
constexpr MessagePair kRs485{
    "  RS485 control at next program: %s, RX pin %02XH %s, TX pin %02XH %s; "
    "program with RS485 now: %s",
    "  下次下载使能 RS485 控制: %s, 接收引脚 %02XH %s, 发送引脚 %02XH %s; "
    "本次使用 RS485 下载: %s"};
constexpr MessagePair kEncryption{"  encrypted code: %s; user key: %s",
                                  "  已加密的代码: %s; 用户密钥: %s"};
constexpr MessagePair kPasswords{"  current password: %s; next password: %s",
                                 "  本次下载口令: %s; 下次下载口令: %s"};
constexpr MessagePair kSelfDefine{
    "  custom command: %s, %u baud, parity %u, stop bits %u, %zu bytes",
    "  自定义命令: %s, %u 波特, 校验 %u, 停止位 %u, %zu 字节"};
constexpr MessagePair kExchange{
    "  user exchange: %s, %u baud, parity %u, stop bits %u, %u bytes up to %XH, "
    "read command %zu bytes, reset command %zu bytes",
    "  用户交互: %s, %u 波特, 校验 %u, 停止位 %u, %u 字节, 末地址 %XH, "
    "读命令 %zu 字节, 复位命令 %zu 字节"};
constexpr MessagePair kMisc{"  beep: %s; pins entry: %u", "  提示音: %s; 管脚数: %u"};
constexpr MessagePair kBoard{
    "  offline board: S-VCC %u, power-on delay %u, keep power on-line %s, off-line %s, "
    "highest baud %u, handshake time-out %u s",
    "  脱机板: S-VCC %u, 上电延时 %u, 在线编程后保持供电 %s, 脱机编程后 %s, "
    "最高波特率 %u, 握手超时 %u 秒"};
constexpr MessagePair kDebug{"  IspFrequency %u, IspBaudDelay %u, Isp7FSize %d",
                             "  IspFrequency %u, IspBaudDelay %u, Isp7FSize %d"};
constexpr MessagePair kOn{"on", "是"};
constexpr MessagePair kOff{"off", "否"};
constexpr MessagePair kSet{"set", "已设置"};
constexpr MessagePair kNotSet{"not set", "未设置"};
constexpr MessagePair kHigh{"High Enable", "高电平有效"};
constexpr MessagePair kLow{"Low Enable", "低电平有效"};
constexpr MessagePair kSaved{"Saved project %s (%s)", "已保存项目 %s (%s)"};
constexpr MessagePair kSecretUnreadable{"%s %s: cannot be read: %s", "%s %s: 无法读取: %s"};
constexpr MessagePair kKeySize{"--key-file %s: a key file holds exactly 256 bytes",
                               "--key-file %s: 密钥文件必须正好是 256 字节"};
}  // namespace texts

const char* formatName(uint8_t format) {
  switch (format) {
    case 0:
      return "HEX";
    case 1:
      return "DEC";
    case 2:
      return "ASCII";
    default:
      return "?";
  }
}

std::string hex128(const Uint128& v) {
  char buf[40];
  if (v.high != 0)
    std::snprintf(buf, sizeof buf, "%llX%016llX", static_cast<unsigned long long>(v.high),
                  static_cast<unsigned long long>(v.low));
  else
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v.low));
  return buf;
}

std::string hexBytes(std::span<const uint8_t> bytes, const char* gap = "") {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    if (i) out += gap;
    out += buf;
  }
  return out;
}

// MHz as the option panel's box shows it, without a bare decimal point.
std::string megahertz(uint32_t hz) {
  std::string text = formatPrintf("%f", hz / 1e6);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string versionText(uint32_t version) {
  return formatPrintf("%X.%02X", version >> 8, version & 0xFF);
}

std::string oneLine(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

std::string_view onOff(bool on, Language lang) {
  return (on ? texts::kOn : texts::kOff).in(lang);
}
std::string_view setNotSet(bool set, Language lang) {
  return (set ? texts::kSet : texts::kNotSet).in(lang);
}
std::string_view level(uint8_t index, Language lang) {
  return (index == 0 ? texts::kHigh : texts::kLow).in(lang);
}

struct Shown {
  const ProjectReadResult& r;
  const ModelRecord* model;  // null: the project names none the table knows
  HardwareOptions options;   // bytes 0..15 as a download takes them
};

std::string jsonCounter(const IncrementCounter& c) {
  JsonObject o;
  o.add("enabled", c.enabled).add("length", static_cast<long long>(c.length));
  o.add("address", static_cast<long long>(c.address));
  o.add("value", "0x" + hex128(c.value)).add("increment", "0x" + hex128(c.increment));
  o.add("format", formatName(c.format));
  return o.str();
}

std::string jsonLine(const ExchangeLine& line) {
  JsonObject o;
  o.add("baud", static_cast<long long>(line.baud)).add("parity", int{line.parity});
  o.add("stopBits", int{line.stopBits});
  return o.str();
}

std::string showJson(const std::string& path, const Shown& s, Language lang) {
  const ProjectData& p = s.r.data;
  std::string j = "{\"path\":" + jsonString(path);
  j += ",\"format\":" + jsonString(s.r.format == ProjectFormat::Legacy ? "legacy" : "binary");
  if (s.r.format == ProjectFormat::Binary)
    j += ",\"version\":" + jsonString(versionText(s.r.version));
  j += ",\"model\":" + (s.model ? jsonString(s.model->name) : std::string("null"));
  j += ",\"modelKey\":" + jsonString(formatPrintf("%04X", p.modelKey));
  j += ",\"frequencyHz\":" + std::to_string(p.frequencyHz);
  j += ",\"options\":{\"bytes\":" +
       jsonString(hexBytes(std::span(s.options.bytes).first(HardwareOptions::kPanelBytes)));
  j += ",\"items\":[";
  if (s.model) {
    const OptionModel m = optionModelOf(*s.model);
    bool first = true;
    for (const OptionItem* item : itemsFor(m)) {
      if (!item->storedFor(m)) continue;
      j += first ? "" : ",";
      first = false;
      j += "{\"key\":" + jsonString(item->key) +
           ",\"label\":" + jsonString(oneLine(item->label.in(lang))) +
           ",\"value\":" + jsonString(itemValueText(*item, m, itemValue(*item, s.options))) + "}";
    }
  }
  j += "]}";
  auto buffer = [](const DataBuffer& b) {
    return "{\"size\":" + std::to_string(b.bytes.size()) +
           ",\"sha256\":" + jsonString(sha256Hex(b.bytes)) + "}";
  };
  j += ",\"code\":" + buffer(p.code) + ",\"eeprom\":" + buffer(p.eeprom);
  j += ",\"serialNumbers\":{\"code\":" + jsonCounter(p.serialNumbers.code) +
       ",\"eeprom\":" + jsonCounter(p.serialNumbers.eeprom) + "}";
  JsonObject rs;
  rs.add("enableAtNextProgram", p.rs485.enableAtNextProgram);
  rs.add("receivePin", hexBytes(std::span(&p.rs485.receivePin, 1)));
  rs.add("receiveLevel", int{p.rs485.receiveLevel});
  rs.add("transmitPin", hexBytes(std::span(&p.rs485.transmitPin, 1)));
  rs.add("transmitLevel", int{p.rs485.transmitLevel});
  rs.add("programWithRs485", p.rs485.programWithRs485);
  j += ",\"rs485\":" + rs.str();
  const bool key = p.encryption.updateKey && p.encryption.keyPresent;
  j += ",\"encryptedCode\":" + std::string(p.encryption.encryptedCode ? "true" : "false");
  j += ",\"userKey\":" + jsonString(key ? "set" : "not set");
  j += ",\"currentPassword\":" + jsonString(p.passwords.current.empty() ? "not set" : "set");
  j += ",\"nextPassword\":" + jsonString(p.passwords.next.empty() ? "not set" : "set");
  j += ",\"customCommand\":{\"enabled\":" + std::string(p.selfDefine.enabled ? "true" : "false") +
       ",\"line\":" + jsonLine(p.selfDefine.line) +
       ",\"command\":" + jsonString(hexBytes(p.selfDefine.command)) + "}";
  const UserExchange& ux = p.userExchange;
  j += ",\"userExchange\":{\"enabled\":" + std::string(ux.enabled ? "true" : "false") +
       ",\"line\":" + jsonLine(ux.line) + ",\"size\":" + std::to_string(ux.size) +
       ",\"lastAddress\":" + std::to_string(ux.address) +
       ",\"readCommand\":" + jsonString(hexBytes(ux.readCommand)) +
       ",\"resetCommand\":" + jsonString(hexBytes(ux.resetCommand)) + "}";
  j += ",\"beep\":" + std::string(p.beep ? "true" : "false");
  j += ",\"pins\":" + std::to_string(p.pins);
  JsonObject board;
  board.add("svccVoltage", int{p.board.svccVoltage}).add("powerOnDelay", int{p.board.powerOnDelay});
  board.add("keepPowerOnline", p.board.keepPowerOnline);
  board.add("keepPowerOffline", p.board.keepPowerOffline);
  board.add("highestBaud", int{p.board.highestBaud});
  board.add("handshakeTimeout", int{p.board.handshakeTimeout});
  j += ",\"board\":" + board.str();
  JsonObject debug;
  debug.add("ispFrequency", static_cast<long long>(p.debug.ispFrequency));
  debug.add("ispBaudDelay", static_cast<long long>(p.debug.ispBaudDelay));
  debug.add("isp7FSize", p.debug.isp7FSize);
  j += ",\"debug\":" + debug.str() + "}";
  return j;
}

void showText(const std::string& path, const Shown& s, Language lang) {
  namespace t = texts;
  const ProjectData& p = s.r.data;
  auto say = [lang](const MessagePair& text, auto... args) {
    std::cout << formatPrintf(text.in(lang), args...) << "\n";
  };
  say(t::kProject, path.c_str());
  if (s.r.format == ProjectFormat::Legacy)
    say(t::kLegacy);
  else
    say(t::kBinary, versionText(s.r.version).c_str());
  if (s.model)
    say(t::kModel, s.model->name.c_str());
  else
    say(t::kNoModel, p.modelKey);
  say(t::kFrequency, megahertz(p.frequencyHz).c_str(), p.frequencyHz);
  say(t::kOptions,
      hexBytes(std::span(s.options.bytes).first(HardwareOptions::kPanelBytes), " ").c_str());
  if (s.model) {
    const OptionModel m = optionModelOf(*s.model);
    for (const OptionItem* item : itemsFor(m)) {
      if (!item->storedFor(m)) continue;
      std::cout << "    " << item->key << "  " << oneLine(item->label.in(lang)) << ": "
                << itemValueText(*item, m, itemValue(*item, s.options)) << "\n";
    }
  }
  say(t::kBuffer, std::string(t::kCode.in(lang)).c_str(), p.code.bytes.size(),
      sha256Hex(p.code.bytes).c_str());
  say(t::kBuffer, std::string(t::kEeprom.in(lang)).c_str(), p.eeprom.bytes.size(),
      sha256Hex(p.eeprom.bytes).c_str());
  auto counter = [&](const MessagePair& area, const IncrementCounter& c) {
    say(t::kCounter, std::string(area.in(lang)).c_str(),
        std::string(onOff(c.enabled, lang)).c_str(), c.length, c.address, hex128(c.value).c_str(),
        hex128(c.increment).c_str(), formatName(c.format));
  };
  counter(t::kCode, p.serialNumbers.code);
  counter(t::kEeprom, p.serialNumbers.eeprom);
  const Rs485Control& rs = p.rs485;
  say(t::kRs485, std::string(onOff(rs.enableAtNextProgram, lang)).c_str(), unsigned{rs.receivePin},
      std::string(level(rs.receiveLevel, lang)).c_str(), unsigned{rs.transmitPin},
      std::string(level(rs.transmitLevel, lang)).c_str(),
      std::string(onOff(rs.programWithRs485, lang)).c_str());
  say(t::kEncryption, std::string(onOff(p.encryption.encryptedCode, lang)).c_str(),
      std::string(setNotSet(p.encryption.updateKey && p.encryption.keyPresent, lang)).c_str());
  say(t::kPasswords, std::string(setNotSet(!p.passwords.current.empty(), lang)).c_str(),
      std::string(setNotSet(!p.passwords.next.empty(), lang)).c_str());
  const SelfDefineCommand& sd = p.selfDefine;
  say(t::kSelfDefine, std::string(onOff(sd.enabled, lang)).c_str(), sd.line.baud,
      unsigned{sd.line.parity}, unsigned{sd.line.stopBits}, sd.command.size());
  const UserExchange& ux = p.userExchange;
  say(t::kExchange, std::string(onOff(ux.enabled, lang)).c_str(), ux.line.baud,
      unsigned{ux.line.parity}, unsigned{ux.line.stopBits}, unsigned{ux.size}, ux.address,
      ux.readCommand.size(), ux.resetCommand.size());
  say(t::kMisc, std::string(onOff(p.beep, lang)).c_str(), unsigned{p.pins});
  const BoardSettings& b = p.board;
  say(t::kBoard, unsigned{b.svccVoltage}, unsigned{b.powerOnDelay},
      std::string(onOff(b.keepPowerOnline, lang)).c_str(),
      std::string(onOff(b.keepPowerOffline, lang)).c_str(), unsigned{b.highestBaud},
      unsigned{b.handshakeTimeout});
  say(t::kDebug, p.debug.ispFrequency, p.debug.ispBaudDelay, p.debug.isp7FSize);
}

int show(const std::string& path, const CommandContext& ctx) {
  const Language lang = ctx.global.language();
  ProjectInput project;
  if (!loadProjectInput(path, lang, project)) return kExitBadInput;
  const ProjectReadResult& r = project.reading;
  const ModelRecord* model = r.fields.has(ProjectField::Model)
                                 ? ModelTable::shipped().findByKey(r.data.modelKey)
                                 : nullptr;
  Shown s{r, model, r.data.options};
  if (model) s.options = projectOptions(r, *model);
  if (ctx.global.json)
    std::cout << showJson(path, s, lang) << "\n";
  else
    showText(path, s, lang);
  return kExitSuccess;
}

struct SaveArgs : DownloadInputArgs {
  std::string out, model, passwordFile, nextPasswordFile, keyFile;
  bool encryptedCode = false;
};

// A small secret file read whole: a regular file of at most limit bytes.
bool readSecretFile(const std::string& flag, const std::string& path, size_t limit,
                    std::vector<uint8_t>& bytes, Language lang) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  const char* why = nullptr;
  if (fd < 0 || ::fstat(fd, &st) != 0)
    why = std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    why = "not a regular file";
  bytes.assign(limit + 1, 0);
  ssize_t n = why ? -1 : ::read(fd, bytes.data(), bytes.size());
  if (!why && n < 0) why = std::strerror(errno);
  if (fd >= 0) ::close(fd);
  if (why) {
    std::cerr << "vorisp: "
              << formatPrintf(texts::kSecretUnreadable.in(lang), flag.c_str(), path.c_str(), why)
              << "\n";
    return false;
  }
  bytes.resize(static_cast<size_t>(n));
  return true;
}

// A password file as the password page opens one: its first 63 bytes up to the first zero
// byte; a line end at its end (as an editor or echo leaves it) is not part of the password.
bool readPassword(const std::string& flag, const std::string& path, std::string& out,
                  Language lang) {
  std::vector<uint8_t> bytes;
  if (!readSecretFile(flag, path, 4096, bytes, lang)) return false;
  std::string text(bytes.begin(), bytes.end());
  text = text.substr(0, text.find('\0'));
  if (text.ends_with("\r\n"))
    text.resize(text.size() - 2);
  else if (text.ends_with("\n"))
    text.pop_back();
  out = text.substr(0, kMaxPasswordLength);
  return true;
}

int save(const SaveArgs& args, const CommandContext& ctx) {
  const Language lang = ctx.global.language();
  const ModelTable& table = ModelTable::shipped();
  const ModelRecord* model = findModelOrSuggest(table, args.model, lang);
  if (!model) return kExitBadInput;
  DownloadSettings edits;
  if (!applyOptionArguments(*model, args.options, edits, lang)) return kExitBadInput;
  ProjectData data = newProjectFor(*model);
  data.options = edits.options;
  ImageBuffers buffers;
  if (!loadInputFiles(args, *model, data.options.codeFillValue(), lang, ctx.global.quiet,
                      buffers) ||
      !checkNotEmpty(buffers, lang))
    return kExitBadInput;
  data.code = buffers.code;
  data.eeprom = buffers.eeprom;
  // Not stored: the project's data comes from it, not from the files.
  data.code.sourcePath.clear();
  data.eeprom.sourcePath.clear();
  data.frequencyHz = static_cast<uint32_t>(args.freqMHz * 1e6);
  data.encryption.encryptedCode = args.encryptedCode;
  if (!args.passwordFile.empty()) {
    if (!readPassword("--password-file", args.passwordFile, data.passwords.current, lang))
      return kExitBadInput;
    // As on the password page: the chip keeps its password unless another is given.
    data.passwords.next = data.passwords.current;
  }
  if (!args.nextPasswordFile.empty() &&
      !readPassword("--next-password-file", args.nextPasswordFile, data.passwords.next, lang))
    return kExitBadInput;
  if (!args.keyFile.empty()) {
    std::vector<uint8_t> key;
    if (!readSecretFile("--key-file", args.keyFile, kUserKeySize, key, lang)) return kExitBadInput;
    if (key.size() != kUserKeySize) {
      std::cerr << "vorisp: " << formatPrintf(texts::kKeySize.in(lang), args.keyFile.c_str())
                << "\n";
      return kExitBadInput;
    }
    std::copy(key.begin(), key.end(), data.encryption.key.begin());
    data.encryption.keyPresent = true;
    data.encryption.updateKey = true;
  }
  if (auto error = saveProjectGuarded(args.out, data, table)) {
    std::string message = error->message.in(lang);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
      message.pop_back();
    std::cerr << "vorisp: " << message << " (" << error->detail << ")\n";
    return kExitFailed;
  }
  if (!ctx.global.quiet)
    std::cout << formatPrintf(texts::kSaved.in(lang), args.out.c_str(), model->name.c_str())
              << "\n";
  return kExitSuccess;
}

}  // namespace

void registerProjectCommand(CLI::App& app, CommandContext& ctx) {
  const std::string helpFlag = ctx.help({"Print this help message and exit", "显示帮助并退出"});
  CLI::App* cmd = app.add_subcommand(
      "project", ctx.help({"Show or make project files (.vor)", "查看或生成项目文件 (.vor)"}));
  cmd->require_subcommand(1);
  cmd->fallthrough();

  auto path = std::make_shared<std::string>();
  CLI::App* showCmd = cmd->add_subcommand(
      "show",
      ctx.help({"What a project holds: model, options, data sizes and SHA-256, settings "
                "(passwords and keys only as set or not set)",
                "项目的内容: 型号, 选项, 数据长度和 SHA-256, 设置 (口令和密钥只显示是否已设置)"}));
  showCmd->set_help_flag("-h,--help", helpFlag);
  showCmd->fallthrough();
  showCmd->add_option("FILE", *path, ctx.help({"The project file", "项目文件"}))->required();
  showCmd->callback([path, &ctx] { ctx.exitStatus = show(*path, ctx); });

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
  saveCmd->callback([args, &ctx] { ctx.exitStatus = save(*args, ctx); });
}

}  // namespace vor::cli
