/*
 * Runs a line's own programs around a chip: one supplies data to program into it, the other is
 * told how it ended. Both paths split the configured command line with commandWords, describe the
 * chip in VORISP_ environment variables and hand the run to runChild with a time limit and a stop
 * check. fetchChipData then turns the program's output into pieces through parseChipData, hashes
 * them and gives either data or a refusal; reportChipResult gives a warning at most. Messages are
 * built in English and Chinese together, and a program's standard error may be added to them.
 */
#include "run/LineCommands.h"

#include <cstdio>

#include "extensions/SerialNumbers.h"
#include "platform/ChildProcess.h"
#include "support/Format.h"
#include "support/HexBytes.h"
#include "support/Sha256.h"

namespace vor::run {

namespace {

constexpr MessagePair kOpenQuote{"the command line has an open quote", "命令行中的引号没有结束"};
constexpr MessagePair kNoWords{"the command line names no program", "命令行没有指定程序"};
constexpr MessagePair kBadLine{"line %d of its output: %s", "其输出第 %d 行: %s"};
constexpr MessagePair kBadArea{"expected code or eeprom first", "应以 code 或 eeprom 开头"};
constexpr MessagePair kBadFields{"expected AREA ADDR HEXBYTES", "应为 区域 地址 十六进制字节"};
constexpr MessagePair kBadAddress{"the address is no number", "地址不是数字"};
constexpr MessagePair kBadBytes{"the bytes are no pairs of hexadecimal digits",
                                "字节不是成对的十六进制数字"};

constexpr MessagePair kDataNotStarted{"the chip-data command could not be started: %s",
                                      "芯片数据命令无法启动: %s"};
constexpr MessagePair kDataFailed{"the chip-data command failed with exit status %d",
                                  "芯片数据命令失败, 退出状态 %d"};
constexpr MessagePair kDataTimedOut{"the chip-data command did not end within %d s",
                                    "芯片数据命令在 %d 秒内没有结束"};
constexpr MessagePair kDataTooLong{"the chip-data command wrote more than %u bytes",
                                   "芯片数据命令的输出超过 %u 字节"};
constexpr MessagePair kDataStopped{"stopped while the chip-data command ran",
                                   "芯片数据命令运行时被终止"};
constexpr MessagePair kDataUnreadable{"the chip-data command's %s", "芯片数据命令的%s"};
constexpr MessagePair kItSaid{" (it said: %s)", " (其错误输出: %s)"};

constexpr MessagePair kResultNotStarted{"Warning: the on-result command could not be started: %s",
                                        "警告: 结果命令无法启动: %s"};
constexpr MessagePair kResultFailed{"Warning: the on-result command failed with exit status %d",
                                    "警告: 结果命令失败, 退出状态 %d"};
constexpr MessagePair kResultTimedOut{"Warning: the on-result command did not end within %d s",
                                      "警告: 结果命令在 %d 秒内没有结束"};

// 65536 bytes of text; at two digits a byte, one run can give fewer than 32768 bytes of chip data.
constexpr size_t kOutputLimit = 64 * 1024;
// Of a program's standard error, in a message (which holds a log line of 1 KiB at most).
constexpr size_t kShownErrors = 600;

// The carriage return counts as blank so that a CRLF line end does not stick to the last field,
// where strictHexBytes would refuse it. A newline is not needed here: parseChipData has already
// cut the lines at it.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// What a program wrote on its standard error, fit for one log line: control characters as
// blanks, runs of blanks as one, lines parted by " / ", its last kShownErrors bytes.
std::string oneLine(std::string text) {
  std::string out;
  for (char c : text) {
    // Where char is signed, the bytes of a UTF-8 character are negative and would pass for control
    // characters without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      if (!out.empty() && !out.ends_with(" / ")) out += " / ";
    } else if (u < 0x20 || u == 0x7F) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (out.ends_with(" / ") || out.ends_with(' '))
    out.erase(out.size() - (out.ends_with(" / ") ? 3 : 1));
  if (out.size() > kShownErrors) {
    // The end is kept, not the start. A cut inside a UTF-8 character moves on past its
    // continuation bytes (10xxxxxx), so the text never opens with half a character; the ellipsis
    // comes on top of the 600 bytes.
    size_t from = out.size() - kShownErrors;
    while (from < out.size() && (static_cast<unsigned char>(out[from]) & 0xC0) == 0x80) ++from;
    out = "…" + out.substr(from);
  }
  return out;
}

OwnedMessage withErrors(OwnedMessage message, const std::string& errors) {
  const std::string said = oneLine(errors);
  if (said.empty()) return message;
  message.en += formatPrintf(kItSaid.en, said.c_str());
  message.zh += formatPrintf(kItSaid.zh, said.c_str());
  return message;
}

// Shared by both programs, so they see the same names for the same facts. An unknown fact is
// passed as an empty value, not left out.
std::vector<std::pair<std::string, std::string>> environmentOf(const ChipFacts& f) {
  return {{"VORISP_PORT", f.port},
          {"VORISP_MODEL", f.model},
          {"VORISP_CHIP_ID", f.chipId},
          {"VORISP_FIRMWARE", f.firmware},
          {"VORISP_STATION", f.station},
          {"VORISP_SERIALS", f.serials},
          {"VORISP_IMAGE_SHA256", f.imageSha256}};
}

// An offset as the command line writes numbers: decimal or "0x" hexadecimal, 32 bits.
std::optional<uint32_t> offsetOf(std::string_view text) {
  const std::optional<Uint128> value = parseUint128(text);
  // Parsed wide and then checked, so 0x100000000 is refused instead of being cut to offset 0.
  if (!value || value->high != 0 || value->low > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value->low);
}

// Pairs of hexadecimal digits, nothing else.
std::optional<std::vector<uint8_t>> strictHexBytes(std::string_view text) {
  // An odd digit count is refused instead of guessing a missing zero, and so is an empty field.
  // "0A1F" gives the bytes 0x0A and 0x1F.
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = hexValue(text[i]), low = hexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return bytes;
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
  // The fields are views into line and hold only as long as the text behind it.
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

}  // namespace

// Splits much as a shell does, but expands nothing: variables and wildcards stay as written.
// Quoted and bare parts that touch form one word, so a'b c'd gives "ab cd". On failure why holds
// the reason.
std::optional<std::vector<std::string>> commandWords(std::string_view line, OwnedMessage& why) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from word being empty, so that a pair of quotes with nothing between them still
  // counts as an argument.
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '\\') {
      // Outside quotes the next character is taken as it is, a blank or a quote included; a
      // backslash at the very end adds nothing.
      if (++i < line.size()) word += line[i];
    } else if (c == '\'') {
      const size_t end = line.find('\'', i + 1);
      if (end == std::string_view::npos) {
        why = owned(kOpenQuote);
        return std::nullopt;
      }
      word += line.substr(i + 1, end - i - 1);
      // Left on the closing quote; the loop's own ++i steps past it.
      i = end;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= line.size()) {
          why = owned(kOpenQuote);
          return std::nullopt;
        }
        if (line[i] == '"') break;
        // Within double quotes a backslash escapes only a quote or another backslash. Before
        // anything else it is kept, so "C:\new" stays whole.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
          ++i;
        word += line[i];
      }
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  if (words.empty()) {
    why = owned(kNoWords);
    return std::nullopt;
  }
  return words;
}

std::optional<std::vector<ChipData>> parseChipData(std::string_view output, OwnedMessage& why) {
  std::vector<ChipData> data;
  int number = 0;
  while (!output.empty()) {
    const size_t end = output.find('\n');
    // Without a final newline end is npos, and substr then takes the rest.
    std::string_view line = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    ++number;
    const std::vector<std::string_view> fields = fieldsOf(line);
    if (fields.empty() || fields[0].starts_with('#')) continue;
    auto refuse = [&](const MessagePair& reason) {
      why = OwnedMessage{formatPrintf(kBadLine.en, number, std::string(reason.en).c_str()),
                         formatPrintf(kBadLine.zh, number, std::string(reason.zh).c_str())};
      return std::nullopt;
    };
    ChipData piece;
    if (fields[0] == "code")
      piece.area = ChipDataArea::Code;
    else if (fields[0] == "eeprom")
      piece.area = ChipDataArea::Eeprom;
    else
      return refuse(kBadArea);
    // A # opens a comment only at the start of a line; a note after the bytes makes extra fields
    // and is refused here.
    if (fields.size() != 3) return refuse(kBadFields);
    const std::optional<uint32_t> offset = offsetOf(fields[1]);
    if (!offset) return refuse(kBadAddress);
    piece.offset = *offset;
    std::optional<std::vector<uint8_t>> bytes = strictHexBytes(fields[2]);
    if (!bytes) return refuse(kBadBytes);
    piece.bytes = std::move(*bytes);
    data.push_back(std::move(piece));
  }
  return data;
}

// Hashes a fixed spelling of the pieces, not the program's raw output, so comments, spacing and
// digit case do not change the result while the order and split of the pieces do. Two bytes 0A FF
// at code offset 16 enter as "code 0x000010 0AFF" and a newline. Changing this format changes the
// hash recorded for the same data.
std::string chipDataSha256(const std::vector<ChipData>& data) {
  std::string text;
  for (const ChipData& d : data) {
    char head[32];
    std::snprintf(head, sizeof head, "%s 0x%06X ", d.area == ChipDataArea::Code ? "code" : "eeprom",
                  d.offset);
    text += head;
    for (uint8_t b : d.bytes) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", b);
      text += hex;
    }
    text += '\n';
  }
  return sha256Hex({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// outcome.ok is set on one path only: the program started, ended by itself with status 0 and wrote
// output that parses. The other paths leave a refusal for the caller to show.
ChipDataOutcome fetchChipData(const LineCommands& commands, const ChipFacts& facts,
                              const std::function<bool()>& stop) {
  ChipDataOutcome outcome;
  std::optional<std::vector<std::string>> words = commandWords(commands.chipData, outcome.refusal);
  if (!words) {
    outcome.refusal = formatPair(kDataNotStarted, outcome.refusal.en.c_str());
    return outcome;
  }
  ChildRun run;
  run.words = std::move(*words);
  run.environment = environmentOf(facts);
  run.timeoutMs = commands.timeoutSeconds * 1000;
  run.outputLimit = kOutputLimit;
  run.stopRequested = stop;
  const ChildOutcome child = runChild(run);
  // Taken over before the outcome is judged, because PortRun records the status of a failed
  // command too.
  if (child.started) outcome.exitStatus = child.exitStatus;
  // The order chooses the reason: a stop, a timeout or too much output is named before the exit
  // status, which says little about a program that did not end by itself.
  if (!child.started) {
    outcome.refusal = formatPair(kDataNotStarted, child.startError.c_str());
  } else if (child.stopped) {
    outcome.stopped = true;
    outcome.refusal = owned(kDataStopped);
  } else if (child.timedOut) {
    outcome.refusal = withErrors(formatPair(kDataTimedOut, commands.timeoutSeconds), child.errors);
  } else if (child.outputTooLong) {
    outcome.refusal =
        withErrors(formatPair(kDataTooLong, static_cast<unsigned>(kOutputLimit)), child.errors);
  } else if (child.exitStatus != 0) {
    outcome.refusal = withErrors(formatPair(kDataFailed, child.exitStatus), child.errors);
  } else {
    OwnedMessage why;
    std::optional<std::vector<ChipData>> data = parseChipData(child.output, why);
    if (!data) {
      outcome.refusal = OwnedMessage{formatPrintf(kDataUnreadable.en, why.en.c_str()),
                                     formatPrintf(kDataUnreadable.zh, why.zh.c_str())};
      outcome.refusal = withErrors(outcome.refusal, child.errors);
      return outcome;
    }
    outcome.ok = true;
    // Hashed before the move below, which leaves the vector without its pieces.
    outcome.sha256 = chipDataSha256(*data);
    outcome.data = std::move(*data);
  }
  return outcome;
}

// Gives nullopt when there is nothing to warn of. The chip's result is settled by then, so a
// failure here becomes a text for the log and does not alter it.
std::optional<OwnedMessage> reportChipResult(const LineCommands& commands,
                                             const ChipResultFacts& facts,
                                             const std::function<bool()>& stop) {
  OwnedMessage why;
  std::optional<std::vector<std::string>> words = commandWords(commands.onResult, why);
  if (!words) return formatPair(kResultNotStarted, why.en.c_str());
  ChildRun run;
  run.words = std::move(*words);
  run.environment = environmentOf(facts.chip);
  char seconds[32];
  // Seconds with three decimals: 12.5 is passed as "12.500".
  std::snprintf(seconds, sizeof seconds, "%.3f", facts.seconds);
  run.environment.insert(run.environment.end(),
                         {{"VORISP_RESULT", facts.succeeded ? "ok" : "failed"},
                          {"VORISP_STAGE", facts.stage},
                          {"VORISP_CAUSE", facts.cause},
                          {"VORISP_DURATION", seconds},
                          {"VORISP_DATA_SHA256", facts.dataSha256}});
  run.timeoutMs = commands.timeoutSeconds * 1000;
  run.stopRequested = stop;
  const ChildOutcome child = runChild(run);
  if (!child.started) return formatPair(kResultNotStarted, child.startError.c_str());
  if (child.timedOut)
    return withErrors(formatPair(kResultTimedOut, commands.timeoutSeconds), child.errors);
  // A program ended by a stop request gives no warning, whatever its status.
  if (child.exitStatus != 0 && !child.stopped)
    return withErrors(formatPair(kResultFailed, child.exitStatus), child.errors);
  return std::nullopt;
}

}  // namespace vor::run
