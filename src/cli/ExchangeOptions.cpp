/*
 * Turns the texts of --exchange, --self-define and --reset into download settings.
 * addExchangeOptions() binds the texts, parseExchangeArgs() parses those that are not empty and
 * prints the first error, and prepareExchange() puts the results into the settings once all have
 * parsed. The two list parsers work on a map of NAME=VALUE items and erase each one they
 * understand, so what remains is unknown. They build a local value and assign it to the output on
 * success alone, leaving the reason for a failure in why.
 */
#include "cli/ExchangeOptions.h"

#include <charconv>
#include <iostream>
#include <map>

#include "engine/ResetSequence.h"
#include "extensions/ExchangeRules.h"
#include "support/Format.h"

namespace vor::cli {

namespace {

constexpr MessagePair kExchangeHelp{
    "Before the handshake, read SIZE bytes from the user's running firmware into the image: "
    "read=HEX,size=1..8,addr=HEX[,area=code|eeprom][,reset=HEX][,baud=9600]"
    "[,parity=none|odd|even|mark|space][,stop=1|1.5|2]; addr is the first byte's code address "
    "or EEPROM offset",
    "握手前从运行中的用户程序读取 SIZE 个字节写入映像: read=HEX,size=1..8,addr=HEX[,area=code|"
    "eeprom][,reset=HEX][,baud=9600][,parity=none|odd|even|mark|space][,stop=1|1.5|2]; addr 为"
    "首字节的程序地址或 EEPROM 偏移"};
constexpr MessagePair kSelfDefineHelp{
    "Before the handshake, send this command (hexadecimal bytes) so that the user's firmware "
    "jumps into the boot loader: HEX[,baud=9600][,parity=…][,stop=…]",
    "握手前发送此命令 (十六进制字节), 使用户程序跳转到ISP监控程序: HEX[,baud=9600][,parity=…]"
    "[,stop=…]"};
constexpr MessagePair kResetHelp{
    "Enter the boot loader by the port's modem lines before the handshake: steps dtr:0|1, "
    "rts:0|1, wait:MS, e.g. dtr:0,rts:1,wait:100,rts:0, or a preset: rts-power (RTS switches "
    "the power on), rts-power-inverted, dtr-reset (DTR holds reset), dtr-reset-inverted",
    "握手前通过串口控制线进入ISP监控程序: 步骤 dtr:0|1, rts:0|1, wait:毫秒, 例如 "
    "dtr:0,rts:1,wait:100,rts:0, 或预设: rts-power (RTS 接通电源), rts-power-inverted, "
    "dtr-reset (DTR 保持复位), dtr-reset-inverted"};

constexpr MessagePair kBadItem{"\"%s\" is not NAME=VALUE", "\"%s\" 不是 名称=值"};
constexpr MessagePair kUnknownItem{"unknown item \"%s\" (%s)", "未知项 \"%s\" (%s)"};
constexpr MessagePair kBadHex{"%s=%s: expected hexadecimal bytes, two digits each",
                              "%s=%s: 应为十六进制字节, 每字节两位"};
constexpr MessagePair kBadValue{"%s=%s: expected %s", "%s=%s: 应为 %s"};
constexpr MessagePair kMissing{"needs %s", "需要 %s"};
constexpr MessagePair kOutsideCode{
    "the data 0x%04X..0x%04X lie outside the code area of %s (0x0000..0x%04X)",
    "数据 0x%04X..0x%04X 超出 %s 的程序区 (0x0000..0x%04X)"};
constexpr MessagePair kNoEeprom{"%s has no EEPROM", "%s 没有 EEPROM"};
constexpr MessagePair kOutsideEeprom{
    "the data 0x%04X..0x%04X lie outside the EEPROM of %s (offsets 0x0000..0x%04X)",
    "数据 0x%04X..0x%04X 超出 %s 的 EEPROM (偏移 0x0000..0x%04X)"};

// Splits from position from on: "size=2,addr=10" gives size → 2 and addr → 10. The first '='
// divides an item, so later ones belong to the value, and a repeated name keeps its last value. An
// empty item between two commas is an error, while a comma at the very end is accepted. An empty
// map is also a valid result, so callers must look at why to detect a failure.
std::map<std::string, std::string> items(const std::string& text, size_t from, OwnedMessage& why) {
  std::map<std::string, std::string> out;
  size_t at = from;
  while (at < text.size()) {
    size_t comma = text.find(',', at);
    std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    at = comma == std::string::npos ? text.size() : comma + 1;
    size_t eq = item.find('=');
    if (eq == std::string::npos) {
      why = formatPair(kBadItem, item.c_str());
      return {};
    }
    out[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return out;
}

// Empty text gives an empty list, not a failure; a caller that needs at least one byte checks for
// it.
std::optional<std::vector<uint8_t>> hexBytes(const std::string& s) {
  // The even length also ensures that each pair read below lies inside the string.
  if (s.size() % 2 != 0 || s.size() / 2 > kMaxCommandBytes) return std::nullopt;
  std::vector<uint8_t> out;
  for (size_t i = 0; i < s.size(); i += 2) {
    uint8_t b = 0;
    auto [end, ec] = std::from_chars(s.data() + i, s.data() + i + 2, b, 16);
    // from_chars stops without an error at the first character that is no digit: "1G" yields 1 but
    // ends one character early, and the end check rejects it.
    if (ec != std::errc() || end != s.data() + i + 2) return std::nullopt;
    out.push_back(b);
  }
  return out;
}

// The whole text must be a number that fits 32 bits; leftover characters, overflow and empty text
// give none.
std::optional<uint32_t> number(const std::string& s, int base) {
  uint32_t v = 0;
  const char* first = s.data();
  // from_chars does not know the 0x prefix, so it is skipped here. A bare "0x" is not skipped and
  // fails, because parsing stops at the x.
  if (base == 16 && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) first += 2;
  auto [end, ec] = std::from_chars(first, s.data() + s.size(), v, base);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// baud, parity and stop items into a line; the others are left to the caller.
bool lineItems(std::map<std::string, std::string>& m, ExchangeLine& line, OwnedMessage& why) {
  // A missing item leaves the line's present value as it is.
  if (auto it = m.find("baud"); it != m.end()) {
    auto v = number(it->second, 10);
    if (!v || *v < 300 || *v > 4000000) {
      why = formatPair(kBadValue, "baud", it->second.c_str(), "a rate from 300 to 4000000");
      return false;
    }
    line.baud = *v;
    // Erasing marks the item as understood; the caller reports what is left as unknown.
    m.erase(it);
  }
  // The index of the matching word is the stored value, so the order of the word tables matters.
  auto position = [&](const char* key, auto words, uint8_t& out, const char* expected) {
    auto it = m.find(key);
    if (it == m.end()) return true;
    for (size_t i = 0; i < words.size(); ++i) {
      if (words[i] == it->second) {
        out = static_cast<uint8_t>(i);
        m.erase(it);
        return true;
      }
    }
    why = formatPair(kBadValue, key, it->second.c_str(), expected);
    return false;
  };
  return position("parity", kParityWords, line.parity, "none, odd, even, mark or space") &&
         position("stop", kStopWords, line.stopBits, "1, 1.5 or 2");
}

// The exchange as the User-Face page keeps it: the last byte's address as the page shows it
// (in the EEPROM area counted from the model's EEPROM base), from which exchangeRequestOf
// derives the download's image address.
bool parseExchange(const std::string& text, const ModelRecord& model, UserExchange& out,
                   OwnedMessage& why) {
  // Cleared first because an empty text is the sign, after items(), that nothing went wrong.
  why = {};
  auto m = items(text, 0, why);
  if (!why.en.empty()) return false;
  UserExchange x;
  x.enabled = true;
  if (!lineItems(m, x.line, why)) return false;
  // Both commands are optional here; one that is not given stays empty.
  for (const char* key : {"read", "reset"}) {
    auto it = m.find(key);
    if (it == m.end()) continue;
    auto bytes = hexBytes(it->second);
    if (!bytes) {
      why = formatPair(kBadHex, key, it->second.c_str());
      return false;
    }
    (std::string(key) == "read" ? x.readCommand : x.resetCommand) = *bytes;
    m.erase(it);
  }
  // These two items are required; when both are missing, size is the one named.
  auto sizeIt = m.find("size");
  auto addrIt = m.find("addr");
  if (sizeIt == m.end() || addrIt == m.end()) {
    why = formatPair(kMissing, sizeIt == m.end() ? "size=1..8" : "addr=HEX");
    return false;
  }
  auto size = number(sizeIt->second, 10);
  if (!size || *size < kMinExchangeSize || *size > kMaxExchangeSize) {
    why = formatPair(kBadValue, "size", sizeIt->second.c_str(), "1 to 8");
    return false;
  }
  auto addr = number(addrIt->second, 16);
  if (!addr) {
    why = formatPair(kBadValue, "addr", addrIt->second.c_str(), "a hexadecimal address");
    return false;
  }
  bool eeprom = false;
  if (auto it = m.find("area"); it != m.end()) {
    if (it->second != "code" && it->second != "eeprom") {
      why = formatPair(kBadValue, "area", it->second.c_str(), "code or eeprom");
      return false;
    }
    eeprom = it->second == "eeprom";
    m.erase(it);
  }
  // Erased this late because the iterators into these two items are used up to here; erasing other
  // items from a map leaves them valid.
  m.erase("size");
  m.erase("addr");
  // The map is sorted by name, so the first unknown name in that order is reported, not the first
  // one typed.
  if (!m.empty()) {
    why = formatPair(kUnknownItem, m.begin()->first.c_str(),
                     "read, size, addr, area, reset, baud, parity, stop");
    return false;
  }
  x.size = static_cast<uint8_t>(*size);
  // The last byte's address, inclusive, in 64 bits: addr=FFFFFFFF with size=8 gives 0x100000006,
  // which 32 bits would wrap to 6 and let through the range checks.
  const uint64_t last = uint64_t{*addr} + *size - 1;
  if (!eeprom && last >= model.usableCodeSize()) {
    why = formatPair(kOutsideCode, *addr, static_cast<unsigned>(last), model.name.c_str(),
                     model.usableCodeSize() - 1);
    return false;
  }
  // Comes before the range check, whose message subtracts 1 from eepromSize and would wrap at 0.
  if (eeprom && model.eepromSize == 0) {
    why = formatPair(kNoEeprom, model.name.c_str());
    return false;
  }
  if (eeprom && last >= model.eepromSize) {
    why = formatPair(kOutsideEeprom, *addr, static_cast<unsigned>(last), model.name.c_str(),
                     model.eepromSize - 1);
    return false;
  }
  x.area = eeprom ? ExchangeArea::Eeprom : ExchangeArea::Code;
  // For area=eeprom, addr=10 and size=4, the last offset is 0x13 and the stored address is
  // eepromBase + 0x13. In the code area nothing is added.
  x.address = static_cast<uint32_t>(last) + (eeprom ? model.eepromBase : 0);
  out = x;
  return true;
}

// The text up to the first comma is the command, and the rest holds the line items:
// "A55A,baud=9600" sends A5 5A at 9600 baud. Without a comma, substr() takes the whole text. An
// empty command is refused.
bool parseSelfDefine(const std::string& text, SelfDefineCommand& out, OwnedMessage& why) {
  why = {};
  const size_t comma = text.find(',');
  const std::string hex = text.substr(0, comma);
  auto bytes = hexBytes(hex);
  if (!bytes || bytes->empty()) {
    why = formatPair(kBadHex, "command", hex.c_str());
    return false;
  }
  auto m = comma == std::string::npos ? std::map<std::string, std::string>{}
                                      : items(text, comma + 1, why);
  if (!why.en.empty()) return false;
  SelfDefineCommand s;
  s.enabled = true;
  s.command = *bytes;
  if (!lineItems(m, s.line, why)) return false;
  if (!m.empty()) {
    why = formatPair(kUnknownItem, m.begin()->first.c_str(), "baud, parity, stop");
    return false;
  }
  out = s;
  return true;
}

}  // namespace

// The fields of args are filled when the command line is parsed, so args must live until then. An
// empty string later counts as an option not given.
void addExchangeOptions(CLI::App& command, ExchangeArgs& args, Language helpLanguage) {
  command.add_option("--exchange", args.exchange, std::string(kExchangeHelp.in(helpLanguage)));
  command.add_option("--self-define", args.selfDefine,
                     std::string(kSelfDefineHelp.in(helpLanguage)));
  command.add_option("--reset", args.reset, std::string(kResetHelp.in(helpLanguage)));
}

// Stops at the first option that fails, so out may then hold the earlier ones and should be used
// only after true.
bool parseExchangeArgs(const ExchangeArgs& args, const ModelRecord& model, Language lang,
                       ExchangeInputs& out) {
  out = {};
  OwnedMessage why;
  // Captures why by reference, so it prints the reason the parser has just set, and returns false
  // for the caller to pass on.
  auto fail = [&](const char* option) {
    std::cerr << "vorisp: " << option << ": " << why.in(lang) << "\n";
    return false;
  };
  if (!args.exchange.empty()) {
    UserExchange exchange;
    if (!parseExchange(args.exchange, model, exchange, why)) return fail("--exchange");
    out.exchange = std::move(exchange);
  }
  if (!args.selfDefine.empty()) {
    SelfDefineCommand selfDefine;
    if (!parseSelfDefine(args.selfDefine, selfDefine, why)) return fail("--self-define");
    out.selfDefine = std::move(selfDefine);
  }
  if (!args.reset.empty()) {
    auto seq = parseResetSequence(args.reset, &why);
    if (!seq) return fail("--reset");
    out.reset = std::move(*seq);
  }
  return true;
}

// Everything is parsed before settings is touched, so a failure leaves it unchanged. Options that
// were not given keep their present settings.
bool prepareExchange(const ExchangeArgs& args, const ModelRecord& model, Language lang,
                     DownloadSettings& settings) {
  ExchangeInputs in;
  if (!parseExchangeArgs(args, model, lang, in)) return false;
  // The request a project's page form gives too: one conversion for both.
  if (in.exchange) settings.userExchange = exchangeRequestOf(*in.exchange, exchangeLimitsOf(model));
  if (in.selfDefine) {
    // The assignment replaces the whole command, including a reset sequence that --self-define
    // cannot express, so the existing one is carried over. It is a separate field from
    // settings.resetSequence, which --reset sets.
    const std::string kept = settings.selfDefine.resetSequence;
    settings.selfDefine = *in.selfDefine;
    settings.selfDefine.resetSequence = kept;
  }
  if (in.reset) settings.resetSequence = *in.reset;
  return true;
}

}  // namespace vor::cli
