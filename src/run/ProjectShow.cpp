// vorisp project show FILE.vor [--json]: what a project holds, secrets only as set/not set.
#include "run/ProjectShow.h"

#include <iostream>

#include "extensions/ExchangeRules.h"
#include "extensions/Rs485Pins.h"
#include "options/OptionItems.h"
#include "project/ProjectSettings.h"
#include "project/ReleaseBlock.h"
#include "run/MachineOutput.h"
#include "run/ProjectInputs.h"
#include "run/SerialSeries.h"
#include "support/Format.h"
#include "support/Json.h"
#include "support/Sha256.h"

namespace vor::run {

namespace {

namespace texts {
// One argument list serves either language, so both texts of a pair must take the same printf
// conversions in the same order. Changing a conversion here means changing both texts and the call
// in showText that passes the argument.
constexpr MessagePair kProject{"Project %s", "项目 %s"};
constexpr MessagePair kBinary{"  format: project records, version %s", "  格式: 项目记录, 版本 %s"};
constexpr MessagePair kLegacy{"  format: legacy text project", "  格式: 旧版文本项目"};
constexpr MessagePair kModel{"  model: %s", "  型号: %s"};
constexpr MessagePair kNoModel{"  model: none this program knows", "  型号: 无本程序认识的型号"};
constexpr MessagePair kFrequency{"  target frequency: %s MHz (%u Hz)",
                                 "  目标频率: %s MHz (%u Hz)"};
constexpr MessagePair kOptions{"  hardware options (bytes %s):", "  硬件选项 (字节 %s):"};
constexpr MessagePair kBuffer{"  %s: %zu bytes, SHA-256 %s", "  %s: %zu 字节, SHA-256 %s"};
constexpr MessagePair kCode{"code", "程序"};
constexpr MessagePair kEeprom{"EEPROM", "EEPROM"};
// The stored value is where a download's series starts at the least (it never goes back).
constexpr MessagePair kCounter{
    "  serial number, %s area: %s, %u bytes at %XH, first number %s (0x%s), step %s, format %s",
    "  序列号, %s区: %s, %u 字节, 地址 %XH, 起始号码 %s (0x%s), 增量 %s, 格式 %s"};
constexpr MessagePair kSeries{"  serial series: %s", "  序列号系列: %s"};
constexpr MessagePair kDefaultSeries{"the station's default series", "本工位的默认系列"};
constexpr MessagePair kRs485{
    "  RS485 control at next program: %s, RX pin %s (%02XH) %s, TX pin %s (%02XH) %s; "
    "program with RS485 now: %s",
    "  下次下载使能 RS485 控制: %s, 接收引脚 %s (%02XH) %s, 发送引脚 %s (%02XH) %s; "
    "本次使用 RS485 下载: %s"};
constexpr MessagePair kEncryption{"  encrypted code: %s; user key: %s",
                                  "  已加密的代码: %s; 用户密钥: %s"};
constexpr MessagePair kPasswords{"  current password: %s; next password: %s",
                                 "  本次下载口令: %s; 下次下载口令: %s"};
constexpr MessagePair kSelfDefine{"  custom command: %s, %s, %zu bytes: %s",
                                  "  自定义命令: %s, %s, %zu 字节: %s"};
constexpr MessagePair kLine{"%u baud, parity %s, stop bits %s", "%u 波特, 校验 %s, 停止位 %s"};
constexpr MessagePair kExchange{
    "  user exchange: %s, %s, %u bytes at %s%04XH..%04XH, read command: %s, reset command: %s",
    "  用户交互: %s, %s, %u 字节, 位于 %s%04XH..%04XH, 读命令: %s, 复位命令: %s"};
constexpr MessagePair kEepromOffset{"EEPROM offset ", "EEPROM 偏移 "};
constexpr MessagePair kNone{"none", "无"};
constexpr MessagePair kResetSequence{"  reset sequence: %s", "  复位序列: %s"};
constexpr MessagePair kLineCommands{
    "Programs (run only with the user's consent): chip data %s, on result %s, limit %d s",
    "程序 (须经用户同意才运行): 芯片数据 %s, 结果 %s, 时限 %d 秒"};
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
}  // namespace texts

// The format byte comes from the project as stored, so a value beyond the three known ones must
// still give printable text: 1 gives "DEC", 7 gives "?".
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

// Gives the digits without a "0x"; the callers put it in front. The low half is padded to 16
// digits only when the high half is printed, since its leading zeros count then: high 1 and low 2
// give "10000000000000002", while high 0 and low 2 give "2". The longest result is 32 digits and
// the closing null, which fits the buffer.
std::string hex128(const Uint128& v) {
  char buf[40];
  if (v.high != 0)
    std::snprintf(buf, sizeof buf, "%llX%016llX", static_cast<unsigned long long>(v.high),
                  static_cast<unsigned long long>(v.low));
  else
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v.low));
  return buf;
}

// The gap goes between bytes only, never at either end: 0A and FF with a gap of one space give "0A
// FF". An empty span gives an empty string, which showText replaces by its word for none.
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
  // Six decimals show a whole number of Hz exactly: 11059200 becomes "11.059200", then "11.0592"
  // once the zeros are cut.
  std::string text = formatPrintf("%f", hz / 1e6);
  while (!text.empty() && text.back() == '0') text.pop_back();
  // The cutting of zeros stops at the point, which keeps the zeros of the whole part: 10000000
  // goes from "10.000000" to "10." and here to "10".
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// The part above the low byte goes before the point and the low byte after it, both in
// hexadecimal. The padding to two digits keeps 0x701 ("7.01") apart from 0x710 ("7.10").
std::string versionText(uint32_t version) {
  return formatPrintf("%X.%02X", version >> 8, version & 0xFF);
}

// Keeps an option label that holds line breaks on one output row. Dropping the carriage return and
// turning only the line feed into a space makes a "\r\n" pair one space, not two.
std::string oneLine(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

// Returns a view, which need not end in a null. Callers that pass it to a %s conversion copy it
// into a std::string first and take c_str() of the copy.
std::string_view onOff(bool on, Language lang) {
  return (on ? texts::kOn : texts::kOff).in(lang);
}
std::string_view setNotSet(bool set, Language lang) {
  return (set ? texts::kSet : texts::kNotSet).in(lang);
}
// Index 0 is the high level and every other value counts as low. rs485Spec applies the same rule,
// so the readable row and the option text agree on a stored level.
std::string_view level(uint8_t index, Language lang) {
  return (index == 0 ? texts::kHigh : texts::kLow).in(lang);
}

// A pin by its name on the RS485 page, or its code for one the page does not list.
std::string pinName(uint8_t code) {
  // The index refers to the list rs485Pins() returns. A code without an index is still shown, as
  // two hexadecimal digits and an H, so that an unlisted pin in a project stays visible.
  if (auto i = rs485PinIndex(code)) return std::string(rs485Pins()[*i].name);
  return formatPrintf("%02XH", unsigned{code});
}

// The page as --rs485 takes it: "rx=P3.4:low,tx=P3.5:high".
std::string rs485Spec(const Rs485Control& rs) {
  // Writes one direction as name=pin:level. Both directions go through it, so the receive and the
  // transmit half cannot drift apart in syntax.
  auto side = [](const char* name, uint8_t pin, uint8_t level) {
    return std::string(name) + "=" + pinName(pin) + ":" + (level == 0 ? "high" : "low");
  };
  return side("rx", rs.receivePin, rs.receiveLevel) + "," +
         side("tx", rs.transmitPin, rs.transmitLevel);
}

// A counter as --serial and --eeprom-serial take it: "0x17F0:4:dec".
std::string lineWords(const ExchangeLine& line, Language lang) {
  // Parity and stop bits are stored as indexes into the word tables. The bounds check turns an
  // index beyond a table into "?" instead of reading past its end; jsonLine gives the raw numbers,
  // so the stored value can still be seen there.
  const std::string parity(line.parity < kParityWords.size() ? kParityWords[line.parity] : "?");
  const std::string stop(line.stopBits < kStopWords.size() ? kStopWords[line.stopBits] : "?");
  return formatPrintf(texts::kLine.in(lang), line.baud, parity.c_str(), stop.c_str());
}

// Where the exchange's first byte goes, as --exchange's addr= takes it (a code address or an
// EEPROM offset), with the download's corrections; without a model, as stored.
uint32_t exchangeFirst(const UserExchange& ux, const ModelRecord* model) {
  // The stored address is that of the last byte, hence the step back by size less one: last
  // address 0x1003 with 4 bytes starts at 0x1000.
  if (!model) return ux.address - ux.size + 1;
  const UserExchangeRequest r = exchangeRequestOf(ux, exchangeLimitsOf(*model));
  // Image addresses count the EEPROM from the end of the code area. Taking off the code size turns
  // such an address back into an EEPROM offset: with 0x10000 bytes of code, image address 0x10200
  // is offset 0x200.
  return ux.area == ExchangeArea::Eeprom ? r.imageAddress - model->codeSize : r.imageAddress;
}

// What both output forms draw on, worked out once by showProject so that they cannot disagree. It
// refers to the reading instead of copying it, so it must not outlive the ProjectInput that owns
// the reading.
struct Shown {
  const ProjectReadResult& r;
  const ModelRecord* model;  // null: the project names none the table knows
  HardwareOptions options;   // bytes 0..15 as a download takes them
  std::string series;        // the series its chips are numbered from; empty: the default one
};

std::string jsonCounter(const IncrementCounter& c) {
  JsonObject o;
  o.add("enabled", c.enabled).add("length", static_cast<long long>(c.length));
  o.add("address", static_cast<long long>(c.address));
  // Both numbers go out as hexadecimal strings, because 128 bits exceed what many JSON readers
  // keep exact in a number.
  o.add("value", "0x" + hex128(c.value)).add("increment", "0x" + hex128(c.increment));
  o.add("format", formatName(c.format));
  // The same counter in option syntax, for example "0x17F0:4:dec". The format name is in lower
  // case here and in upper case under "format".
  o.add("spec", counterSpec(c));
  return o.str();
}

std::string jsonLine(const ExchangeLine& line) {
  JsonObject o;
  o.add("baud", static_cast<long long>(line.baud)).add("parity", int{line.parity});
  o.add("stopBits", int{line.stopBits});
  return o.str();
}

// Builds the object by appending text in a fixed order, with JsonObject for the flat inner
// objects. The brace opened here is closed only after the debug member, so a new member belongs
// before that point and starts with its own comma. Of the values, only the option labels follow
// the language; the member names stay the same for programs that read them.
std::string showJson(const std::string& path, const Shown& s, Language lang) {
  const ProjectData& p = s.r.data;
  std::string j = "{\"path\":" + jsonString(path);
  j += ",\"format\":" + jsonString(s.r.format == ProjectFormat::Legacy ? "legacy" : "binary");
  // A legacy project gets no version member at all, unlike the model, which is present as null
  // when unknown.
  if (s.r.format == ProjectFormat::Binary)
    j += ",\"version\":" + jsonString(versionText(s.r.version));
  j += ",\"model\":" + (s.model ? jsonString(s.model->name) : std::string("null"));
  if (s.model) j += ",\"modelKey\":" + jsonString(formatPrintf("%04X", p.modelKey));
  j += ",\"frequencyHz\":" + std::to_string(p.frequencyHz);
  // Takes the bytes from s.options, not from the project data, because showProject may have
  // replaced them by what a download would use. The view is cut to the panel's bytes.
  j += ",\"options\":{\"bytes\":" +
       jsonString(hexBytes(std::span(s.options.bytes).first(HardwareOptions::kPanelBytes)));
  j += ",\"items\":[";
  // The items depend on the model's layout, so without a model the array stays empty; it is still
  // written, and readers can rely on its presence.
  if (s.model) {
    const OptionModel m = optionModelOf(*s.model);
    bool first = true;
    for (const OptionItem* item : itemsFor(m)) {
      if (!item->storedFor(m)) continue;
      // The comma goes before each item but the first one written. The flag is needed because
      // skipped items make the position in the list useless for this: if the first two are
      // skipped, the third must still come without a comma.
      j += first ? "" : ",";
      first = false;
      j += "{\"key\":" + jsonString(item->key) +
           ",\"label\":" + jsonString(oneLine(item->label.in(lang))) +
           ",\"value\":" + jsonString(itemValueText(*item, m, itemValue(*item, s.options))) + "}";
    }
  }
  j += "]}";
  // Describes a buffer by size and hash only, which lets two projects be compared without printing
  // their contents. An empty buffer gives size 0 and the hash of no bytes.
  auto buffer = [](const DataBuffer& b) {
    return "{\"size\":" + std::to_string(b.bytes.size()) +
           ",\"sha256\":" + jsonString(sha256Hex(b.bytes)) + "}";
  };
  j += ",\"code\":" + buffer(p.code) + ",\"eeprom\":" + buffer(p.eeprom);
  // An empty "series" string stands for the default series; showText writes that out in words.
  j += ",\"serialNumbers\":{\"code\":" + jsonCounter(p.serialNumbers.code) +
       ",\"eeprom\":" + jsonCounter(p.serialNumbers.eeprom) +
       ",\"series\":" + jsonString(s.series) + "}";
  JsonObject rs;
  rs.add("enableAtNextProgram", p.rs485.enableAtNextProgram);
  rs.add("receivePin", hexBytes(std::span(&p.rs485.receivePin, 1)));
  rs.add("receiveLevel", int{p.rs485.receiveLevel});
  rs.add("transmitPin", hexBytes(std::span(&p.rs485.transmitPin, 1)));
  rs.add("transmitLevel", int{p.rs485.transmitLevel});
  rs.add("programWithRs485", p.rs485.programWithRs485);
  rs.add("spec", rs485Spec(p.rs485));
  j += ",\"rs485\":" + rs.str();
  // Both flags must hold: a key that is present but not marked for update is reported as not set.
  // showText uses the same condition, so change the two together.
  const bool key = p.encryption.updateKey && p.encryption.keyPresent;
  j += ",\"encryptedCode\":" + std::string(p.encryption.encryptedCode ? "true" : "false");
  j += ",\"userKey\":" + jsonString(key ? "set" : "not set");
  // Only whether a password is empty leaves this function. Keep the password text itself out of
  // the output here and in showText.
  j += ",\"currentPassword\":" + jsonString(p.passwords.current.empty() ? "not set" : "set");
  j += ",\"nextPassword\":" + jsonString(p.passwords.next.empty() ? "not set" : "set");
  j += ",\"customCommand\":{\"enabled\":" + std::string(p.selfDefine.enabled ? "true" : "false") +
       ",\"line\":" + jsonLine(p.selfDefine.line) +
       ",\"command\":" + jsonString(hexBytes(p.selfDefine.command)) +
       ",\"resetSequence\":" + jsonString(p.selfDefine.resetSequence) + "}";
  const UserExchange& ux = p.userExchange;
  // "lastAddress" is the stored value, while "firstAddress" has gone through exchangeFirst with
  // the download's corrections. The two therefore need not lie size less one apart.
  j += ",\"userExchange\":{\"enabled\":" + std::string(ux.enabled ? "true" : "false") +
       ",\"line\":" + jsonLine(ux.line) + ",\"size\":" + std::to_string(ux.size) +
       ",\"area\":" + jsonString(ux.area == ExchangeArea::Eeprom ? "eeprom" : "code") +
       ",\"lastAddress\":" + std::to_string(ux.address) +
       ",\"firstAddress\":" + std::to_string(exchangeFirst(ux, s.model)) +
       ",\"readCommand\":" + jsonString(hexBytes(ux.readCommand)) +
       ",\"resetCommand\":" + jsonString(hexBytes(ux.resetCommand)) + "}";
  j += ",\"beep\":" + std::string(p.beep ? "true" : "false");
  j += ",\"pins\":" + std::to_string(p.pins);
  JsonObject board;
  // The braces in int{} widen the small fields and refuse to compile if a field is ever given a
  // type that int cannot hold.
  board.add("svccVoltage", int{p.board.svccVoltage}).add("powerOnDelay", int{p.board.powerOnDelay});
  board.add("keepPowerOnline", p.board.keepPowerOnline);
  board.add("keepPowerOffline", p.board.keepPowerOffline);
  board.add("highestBaud", int{p.board.highestBaud});
  board.add("handshakeTimeout", int{p.board.handshakeTimeout});
  j += ",\"board\":" + board.str();
  JsonObject commands;
  commands.add("chipData", p.commands.chipData).add("onResult", p.commands.onResult);
  commands.add("timeoutSeconds", p.commands.timeoutSeconds);
  j += ",\"commands\":" + commands.str();
  JsonObject debug;
  debug.add("ispFrequency", static_cast<long long>(p.debug.ispFrequency));
  debug.add("ispBaudDelay", static_cast<long long>(p.debug.ispBaudDelay));
  debug.add("isp7FSize", p.debug.isp7FSize);
  j += ",\"debug\":" + debug.str() + "}";
  return j;
}

// Writes the same facts as showJson, row by row to standard output. Unlike there, the reset
// sequence and the user's programs get a row only when there is something to show.
void showText(const std::string& path, const Shown& s, Language lang) {
  namespace t = texts;
  const ProjectData& p = s.r.data;
  // The arguments reach a printf pattern unchecked by their type, so each call must pass exactly
  // what the pattern names: c_str() for %s, unsigned for %u and %X. The temporary strings behind
  // those pointers live until the end of the whole call statement, which is long enough for the
  // formatting.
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
    say(t::kNoModel);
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
  // Shows the value in decimal and again in hexadecimal, so 255 reads "255 (0xFF)"; the step is
  // decimal only.
  auto counter = [&](const MessagePair& area, const IncrementCounter& c) {
    say(t::kCounter, std::string(area.in(lang)).c_str(),
        std::string(onOff(c.enabled, lang)).c_str(), c.length, c.address,
        toText(c.value, 10).c_str(), hex128(c.value).c_str(), toText(c.increment, 10).c_str(),
        formatName(c.format));
  };
  counter(t::kCode, p.serialNumbers.code);
  counter(t::kEeprom, p.serialNumbers.eeprom);
  // The temporary string made in the first branch lives until the full statement ends, so its
  // pointer is still valid inside say. Storing the pointer in a variable first would leave it
  // dangling.
  say(t::kSeries,
      s.series.empty() ? std::string(t::kDefaultSeries.in(lang)).c_str() : s.series.c_str());
  const Rs485Control& rs = p.rs485;
  // Each pin appears by name and by code. For a pin the page does not list, pinName already gives
  // the code, so it shows twice, as in "B5H (B5H)".
  say(t::kRs485, std::string(onOff(rs.enableAtNextProgram, lang)).c_str(),
      pinName(rs.receivePin).c_str(), unsigned{rs.receivePin},
      std::string(level(rs.receiveLevel, lang)).c_str(), pinName(rs.transmitPin).c_str(),
      unsigned{rs.transmitPin}, std::string(level(rs.transmitLevel, lang)).c_str(),
      std::string(onOff(rs.programWithRs485, lang)).c_str());
  say(t::kEncryption, std::string(onOff(p.encryption.encryptedCode, lang)).c_str(),
      std::string(setNotSet(p.encryption.updateKey && p.encryption.keyPresent, lang)).c_str());
  say(t::kPasswords, std::string(setNotSet(!p.passwords.current.empty(), lang)).c_str(),
      std::string(setNotSet(!p.passwords.next.empty(), lang)).c_str());
  auto bytes = [lang](const std::vector<uint8_t>& b) {
    return b.empty() ? std::string(t::kNone.in(lang)) : hexBytes(b, " ");
  };
  const SelfDefineCommand& sd = p.selfDefine;
  say(t::kSelfDefine, std::string(onOff(sd.enabled, lang)).c_str(),
      lineWords(sd.line, lang).c_str(), sd.command.size(), bytes(sd.command).c_str());
  if (!sd.resetSequence.empty()) say(t::kResetSequence, sd.resetSequence.c_str());
  const UserExchange& ux = p.userExchange;
  // The end of the range is counted from this corrected start, not taken from the stored last
  // address: start 0x0200 with 16 bytes prints 0200H..020FH.
  const uint32_t first = exchangeFirst(ux, s.model);
  const std::string area =
      ux.area == ExchangeArea::Eeprom ? std::string(t::kEepromOffset.in(lang)) : std::string();
  say(t::kExchange, std::string(onOff(ux.enabled, lang)).c_str(), lineWords(ux.line, lang).c_str(),
      unsigned{ux.size}, area.c_str(), first, first + ux.size - 1, bytes(ux.readCommand).c_str(),
      bytes(ux.resetCommand).c_str());
  say(t::kMisc, std::string(onOff(p.beep, lang)).c_str(), unsigned{p.pins});
  const BoardSettings& b = p.board;
  say(t::kBoard, unsigned{b.svccVoltage}, unsigned{b.powerOnDelay},
      std::string(onOff(b.keepPowerOnline, lang)).c_str(),
      std::string(onOff(b.keepPowerOffline, lang)).c_str(), unsigned{b.highestBaud},
      unsigned{b.handshakeTimeout});
  say(t::kDebug, p.debug.ispFrequency, p.debug.ispBaudDelay, p.debug.isp7FSize);
  // With only one of the two programs given, the other shows as "-".
  if (!p.commands.empty())
    say(t::kLineCommands, p.commands.chipData.empty() ? "-" : p.commands.chipData.c_str(),
        p.commands.onResult.empty() ? "-" : p.commands.onResult.c_str(), p.commands.timeoutSeconds);
}

}  // namespace

// Loads the project, finds its model, settles the options and hands all of it to one of the two
// writers. A failed load ends with the bad-input status before any of the project is printed. A
// model the table does not know is no failure: the rest is still shown and the status is success.
int showProject(const std::string& path, const GlobalOptions& global) {
  const Language lang = global.language();
  ProjectInput project;
  if (!loadProjectInput(path, lang, project)) return kExitBadInput;
  const ProjectReadResult& r = project.reading;
  // The key is looked up only if the project carried the model field; otherwise modelKey says
  // nothing about this project and could match a row by accident.
  const ModelRecord* model = r.fields.has(ProjectField::Model)
                                 ? ModelTable::shipped().findByKey(r.data.modelKey)
                                 : nullptr;
  Shown s{r, model, r.data.options, projectSeries(path, r)};
  // Until here the options are the stored ones. Working out what a download takes needs the model,
  // so without one the stored bytes are what is shown.
  if (model) s.options = projectOptions(r, *model);
  if (global.json)
    machineOutput().resultObject(showJson(path, s, lang), kExitSuccess);
  else
    showText(path, s, lang);
  return kExitSuccess;
}

}  // namespace vor::run
