/*
 * Numbers chips in the code area, the EEPROM or both, from counters kept in a locked state file or
 * a shared store. prepareSerialNumbers checks the options and creates one Numbering, which the
 * three hooks it installs share. reserveSerials has to run before a chip is written and afterChip
 * once its outcome is known, while serialValues reports the numbers held in between. The next
 * number is stored before writing, so a run that breaks off leaves a gap instead of handing the
 * same number out again. Numbers return to the counter only if no block was sent.
 */
#include "cli/SerialOptions.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "extensions/SerialNumbers.h"
#include "support/AtomicFile.h"
#include "support/DataFolder.h"
#include "support/Format.h"

namespace vor::cli {

namespace {

constexpr MessagePair kFieldSyntax{
    "expected ADDR:LEN[:hex|dec|ascii] (ADDR hexadecimal, LEN 1..%u)",
    "应为 地址:长度[:hex|dec|ascii] (地址为十六进制, 长度 1..%u)"};
constexpr MessagePair kBadNumber{"is not a number (decimal, or hexadecimal after 0x)",
                                 "不是数字 (十进制, 或 0x 开头的十六进制)"};
constexpr MessagePair kNeedsField{"needs %s", "需要 %s"};
constexpr MessagePair kOutsideCode{
    "the field 0x%04X..0x%04X lies outside the code area of %s (0x0000..0x%04X)",
    "字段 0x%04X..0x%04X 超出 %s 的程序区 (0x0000..0x%04X)"};
constexpr MessagePair kNoEeprom{"%s has no EEPROM", "%s 没有 EEPROM"};
constexpr MessagePair kOutsideEeprom{
    "the field 0x%04X..0x%04X lies outside the EEPROM of %s (offsets 0x0000..0x%04X)",
    "字段 0x%04X..0x%04X 超出 %s 的 EEPROM (偏移 0x0000..0x%04X)"};
constexpr MessagePair kStateUnreadable{"%s: line %d is not KEY=NUMBER; nothing was downloaded",
                                       "%s: 第 %d 行不是 键=数字; 未下载任何内容"};
constexpr MessagePair kStateOpen{"%s: %s; nothing was downloaded", "%s: %s; 未下载任何内容"};
constexpr MessagePair kWouldRepeat{
    "%s %s would issue numbers again: %s has issued %s up to %s; give %s or more, or another %s",
    "%s %s 会重复发放号码: %s 已发放 %s 到 %s; 请给出 %s 或更大的值, 或换一个 %s"};
constexpr MessagePair kWrapped{
    "serial number %s no longer fits its %u-byte %s field: the chip would show the bytes of a "
    "number issued before",
    "序列号 %s 已超出 %u 字节的 %s 字段: 芯片中的字节会与之前发放的号码相同"};
constexpr MessagePair kWrapWarning{"warning: %s", "警告: %s"};
constexpr MessagePair kIssued{"serial number %s at %s0x%04X", "序列号 %s 位于 %s0x%04X"};
constexpr MessagePair kSpent{
    "serial number %s at %s0x%04X is spent: the download failed after writing began, the chip "
    "may hold it; the next chip gets the next number",
    "序列号 %s (%s0x%04X) 已作废: 写入开始后下载失败, 芯片可能已含此号码; 下一片使用下一个号码"};

constexpr MessagePair kStoreFailed{
    "the serial numbers could not be reserved (%s); nothing was written to the chip",
    "无法预留序列号 (%s); 未向芯片写入任何内容"};
constexpr MessagePair kStoreUnreadable{
    "the shared counter \"%s\" holds \"%s\", which is no number; nothing was written to the chip",
    "共享计数器 \"%s\" 的值 \"%s\" 不是数字; 未向芯片写入任何内容"};

// Index 0 is the code channel and 1 the EEPROM, as in Numbering::channels. The names are also the
// keys in the state file and the shared store, so renaming one would lose sight of the series
// saved under it.
constexpr const char* kChannelKey[2] = {"code", "eeprom"};
// The position is the CounterFormat number: parseField stores the index it finds here, and
// reserveIn uses the stored number to get the name back.
constexpr const char* kFormatName[3] = {"hex", "dec", "ascii"};

// The state file: for each channel the first number of its series and the next one to issue.
struct Series {
  // start is kept so that a later run giving the same first value is recognised as continuing the
  // series, not restarting it.
  Uint128 start{}, next{};
};
using State = std::map<std::string, Series>;

std::string text(Uint128 v) {
  return toText(v, 10);
}

// Reads ADDR:LEN[:format] without knowing the model. "1FF0:4:dec" gives address 0x1FF0, length 4
// and format 1; without a third part the format is hex. The length is decimal unless it starts
// with 0x. After false, out may be partly filled.
bool parseField(const std::string& spec, uint32_t maxLength, IncrementCounter& out) {
  std::vector<std::string> parts;
  std::stringstream in(spec);
  for (std::string part; std::getline(in, part, ':');) parts.push_back(part);
  if (parts.size() < 2 || parts.size() > 3 || parts[0].empty() || parts[1].empty()) return false;
  std::string addr = parts[0];
  // An optional 0x is removed and then put back below, so "1FF0" and "0x1FF0" both parse as
  // hexadecimal.
  if (addr.size() > 2 && addr[0] == '0' && (addr[1] == 'x' || addr[1] == 'X')) addr.erase(0, 2);
  auto a = parseUint128("0x" + addr);
  auto n = parseUint128(parts[1]);
  // Besides refusing a zero length, these limits keep the later sum of address and length far from
  // overflowing 32 bits.
  if (!a || !n || a->high != 0 || a->low > 0xFFFFFF || n->high != 0 || n->low == 0 ||
      n->low > maxLength)
    return false;
  out.address = static_cast<uint32_t>(a->low);
  out.length = static_cast<uint32_t>(n->low);
  out.format = static_cast<uint8_t>(CounterFormat::Hex);
  if (parts.size() == 3) {
    int found = -1;
    for (int f = 0; f < 3; ++f)
      if (parts[2] == kFormatName[f]) found = f;
    if (found < 0) return false;
    out.format = static_cast<uint8_t>(found);
  }
  out.enabled = true;
  return true;
}

// Holds an exclusive lock on FILE.lock while it lives. The state file itself is replaced by a
// rename at every save, so a lock on it would not be seen by the next reader.
class StateLock {
 public:
  // Waits until no other process holds the lock. The constructor does not throw: a failure is left
  // in error(), which has to be checked before the state is touched.
  explicit StateLock(const std::string& statePath) {
    fd_ = ::open((statePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      error_ = std::strerror(errno);
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      // A signal can interrupt the wait with EINTR; that is no failure, so the lock is asked for
      // again.
      if (errno != EINTR) {
        error_ = std::strerror(errno);
        break;
      }
    }
  }
  ~StateLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  // A copy would hold the same descriptor, and the first of the two destroyed would release the
  // lock while the other still relied on it.
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

// Reads the state; a missing file is an empty state. False with the reason otherwise.
bool loadState(const std::string& path, State& state, OwnedMessage& why) {
  state.clear();
  std::ifstream in(path);
  if (!in) {
    // Before the first save there is no file yet, and each channel then begins a new series.
    if (errno == ENOENT) return true;
    why = formatPair(kStateOpen, path.c_str(), std::strerror(errno));
    return false;
  }
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    auto eq = line.find('=');
    auto dot = line.find('.');
    std::optional<Uint128> v;
    if (eq != std::string::npos) v = parseUint128(line.substr(eq + 1));
    // In "code.next=1234" the dot is at 4 and the equals sign at 9, which gives the field "next"
    // and the channel "code". A line with no dot before the equals sign gives an empty field and
    // is refused below.
    std::string field = dot < eq ? line.substr(dot + 1, eq - dot - 1) : "";
    // One bad line refuses the whole file. Skipping it could lose a "next" and start that series
    // over with numbers already on chips.
    if (!v || (field != "start" && field != "next")) {
      why = formatPair(kStateUnreadable, path.c_str(), lineNo);
      return false;
    }
    // The start and next lines of a channel may come in either order; each fills its half of the
    // same entry.
    Series& s = state[line.substr(0, dot)];
    (field == "start" ? s.start : s.next) = *v;
  }
  return true;
}

// Writes the whole map, so the entry of a channel that this run does not use is kept. Numbers are
// written in decimal, which loadState reads back.
bool saveState(const std::string& path, const State& state, OwnedMessage& why) {
  std::string out =
      "# vorisp serial numbers: for each channel the first number of its series and the next "
      "number to issue\n";
  for (const auto& [channel, s] : state)
    out += channel + ".start=" + text(s.start) + "\n" + channel + ".next=" + text(s.next) + "\n";
  AtomicWriteError failed;
  if (atomicWriteFile(path, out, &failed)) return true;
  why = formatPair(kStateOpen, path.c_str(), failed.message.c_str());
  return false;
}

// One of the two number series. counter.value is not taken from the options: reserveIn sets it
// from the stored state for each chip, and firstValue only decides where a series begins.
struct Channel {
  IncrementCounter counter;           // address: code address (EEPROM: offset plus code size)
  std::optional<Uint128> firstValue;  // --serial-value
  std::string option;                 // "--serial" or "--eeprom-serial", for messages
  uint32_t shownOffset = 0;           // the code size for the EEPROM channel
  const char* area = "";              // "EEPROM " before an EEPROM offset
  // Active from a successful reservation until afterChip has dealt with the chip.
  Reservation reserved;
};

// One run's numbering: reserves a number per chip, gives it back or marks it spent.
struct Numbering {
  // The state file, or with a shared store only the name that messages give it.
  std::string path;
  Channel channels[2];
  // When set, a number that outgrows its field stops the download; otherwise it only causes a
  // warning.
  bool repeat = false;
  bool quiet = false;
  Language lang = Language::English;
  // Shared by both channels, so the wrap warning appears once for this object and not for each
  // chip.
  bool warned = false;
  SharedCounters shared;
  std::function<void(std::FILE*, const std::string&)> printLine;

  void emit(std::FILE* stream, const std::string& line) const {
    if (printLine) return printLine(stream, line);
    std::fputs((line + "\n").c_str(), stream);
    std::fflush(stream);
  }

  // Runs change on the counters under the lock of the place they live in (the state file, or the
  // shared store) and keeps what change leaves when it returns true.
  bool transact(const std::function<bool(State&, OwnedMessage&)>& change, OwnedMessage& why) {
    // With a shared store, locking and saving are its business; the callback only converts its
    // text counters to a State, applies change and converts back.
    if (shared) {
      // Becomes true only after the changed counters have been handed back, so success means both
      // that the store reported success and that the change went through.
      bool accepted = false;
      std::string error;
      const bool ok = shared(
          {kChannelKey[0], kChannelKey[1]},
          [&](CounterMap& counters) {
            State state;
            for (const auto& [name, series] : counters) {
              auto start = parseUint128(series.start), next = parseUint128(series.next);
              if (!start || !next) {
                why = formatPair(kStoreUnreadable, name.c_str(), series.next.c_str());
                return false;
              }
              state[name] = {*start, *next};
            }
            // On a refusal the store's counters are still as they came, because they are rewritten
            // only below this point.
            if (!change(state, why)) return false;
            counters.clear();
            for (const auto& [name, series] : state)
              counters[name] = {text(series.start), text(series.next)};
            accepted = true;
            return true;
          },
          error);
      // Reached with ok true but accepted false, why keeps the reason set inside the callback.
      if (!ok) why = formatPair(kStoreFailed, error.c_str());
      return ok && accepted;
    }
    std::error_code ignored;
    // A failure here needs no message of its own: opening the lock file in the missing folder
    // fails next and reports the reason.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // Held until return, so reading, changing and saving form one step. Without it two runs could
    // read the same next number and give it to two chips.
    StateLock lock(path);
    if (!lock.error().empty()) {
      why = formatPair(kStateOpen, (path + ".lock").c_str(), lock.error().c_str());
      return false;
    }
    State state;
    // A state that cannot be read or a refused change leaves the file as it was.
    if (!loadState(path, state, why) || !change(state, why)) return false;
    return saveState(path, state, why);
  }

  // Both channels go through one transaction, so a chip gets all its numbers or none. On failure
  // the reservations are cleared, since reserveIn may have made one before the other channel was
  // refused or the save failed.
  bool reserveAll(std::array<SerialField, 2>& fields, OwnedMessage& why) {
    for (Channel& c : channels) c.reserved = {};
    const bool ok = transact(
        [&](State& state, OwnedMessage& refusal) { return reserveIn(state, fields, refusal); },
        why);
    if (!ok)
      for (Channel& c : channels) c.reserved = {};
    return ok;
  }

  bool reserveIn(State& state, std::array<SerialField, 2>& fields, OwnedMessage& why) {
    for (int i = 0; i < 2; ++i) {
      Channel& c = channels[i];
      c.reserved = {};
      if (!c.counter.enabled) continue;
      // Has to be asked before the next line, because operator[] creates a missing entry and the
      // channel would then look known.
      const bool known = state.count(kChannelKey[i]) != 0;
      Series& s = state[kChannelKey[i]];
      // Say the stored series has start 100 and next 105. No first value, or 100 again, continues
      // with 105; 103 is refused, since 104 was the last issued; 200 begins a new series at 200. A
      // channel not yet stored begins at the first value, or at 0.
      if (!known) {
        s.start = s.next = c.firstValue.value_or(Uint128{});
      } else if (c.firstValue && *c.firstValue != s.start) {
        // A new series is welcome where it cannot meet the numbers already issued.
        if (*c.firstValue < s.next) {
          const std::string option = c.option + "-value";
          // Cannot go below zero: this branch is reached only when next is greater than the given
          // value.
          const std::string given = text(*c.firstValue), last = text(subtract(s.next, {1, 0}));
          // The text is made in both languages because an OwnedMessage carries both and its reader
          // picks one later.
          auto say = [&](Language l) {
            return formatPrintf(kWouldRepeat.in(l), option.c_str(), given.c_str(), path.c_str(),
                                text(s.start).c_str(), last.c_str(), text(s.next).c_str(),
                                shared ? "--db" : "--serial-state");
          };
          why = {say(Language::English), say(Language::Chinese)};
          return false;
        }
        s.start = s.next = *c.firstValue;
      }
      c.counter.value = s.next;
      const auto format = static_cast<CounterFormat>(c.counter.format);
      if (!fitsField(c.counter.value, c.counter.length, format)) {
        const std::string v = text(c.counter.value);
        auto say = [&](Language l) {
          return formatPrintf(kWrapped.in(l), v.c_str(), c.counter.length,
                              kFormatName[c.counter.format]);
        };
        // In a repeated run the refusal comes before anything is reserved for this channel, and
        // the false result keeps the whole transaction from being saved.
        if (repeat) {
          why = {say(Language::English), say(Language::Chinese)};
          return false;
        }
        if (!warned)
          emit(stderr, "vorisp: " + formatPrintf(kWrapWarning.in(lang), say(lang).c_str()));
        warned = true;
      }
      // The field must be built while the counter still holds the number to issue. reserve then
      // moves the counter on, and that value is saved as next: from 105 with step 1 the chip gets
      // 105 and 106 is stored.
      fields[i] = serialFieldOf(c.counter, 0);
      c.reserved = reserve(c.counter);
      s.next = c.counter.value;
    }
    return true;
  }

  // The values the chip at hand was given: "code=1234 eeprom=256".
  std::string values() const {
    std::string out;
    for (int i = 0; i < 2; ++i)
      if (channels[i].reserved.active)
        out += std::string(out.empty() ? "" : " ") + kChannelKey[i] + "=" +
               text(channels[i].reserved.value);
    return out;
  }

  // Each reserved number ends in one of three ways: reported as issued, reported as spent because
  // the chip may hold it, or given back because nothing was sent. Quiet silences only the first
  // report.
  void afterChip(bool succeeded, bool blocksSent) {
    bool giveBack = false;
    for (Channel& c : channels) {
      if (!c.reserved.active) continue;
      const std::string v = text(c.reserved.value);
      // Turns the EEPROM address back into the offset the user typed: with a code size of 0x2000,
      // address 0x2010 is shown as 0x0010. For the code area the offset is 0.
      const uint32_t at = c.counter.address - c.shownOffset;
      if (succeeded) {
        if (!quiet) emit(stdout, formatPrintf(kIssued.in(lang), v.c_str(), c.area, at));
      } else if (blocksSent) {
        emit(stderr, "vorisp: " + formatPrintf(kSpent.in(lang), v.c_str(), c.area, at));
      } else {
        giveBack = true;
      }
    }
    std::fflush(stdout);
    // Needs the reservations, so they are cleared only afterwards; clearing them keeps a later
    // call from reporting or returning the same numbers again.
    if (giveBack) releaseAll();
    for (Channel& c : channels) c.reserved = {};
  }

  // Nothing reached the chip: its numbers go back, unless another chip has taken a later one.
  void releaseAll() {
    OwnedMessage why;  // a failure leaves a gap, never a repeat
    transact(
        [&](State& state, OwnedMessage&) {
          for (int i = 0; i < 2; ++i) {
            Channel& c = channels[i];
            // Skips a channel whose entry has gone from the state, which operator[] would
            // otherwise create anew at zero.
            if (!c.reserved.active || !state.count(kChannelKey[i])) continue;
            // Works on a copy that holds the stored next number, not this run's own, since another
            // run may have moved it meanwhile. release compares it with the reservation, and the
            // result is stored whether it changed or not.
            IncrementCounter now = c.counter;
            now.value = state[kChannelKey[i]].next;
            release(now, c.reserved);
            state[kChannelKey[i]].next = now.value;
          }
          return true;
        },
        why);
  }
};

// Returns false so that a check can print its message and leave in one statement.
bool fail(const std::string& option, const std::string& value, const std::string& message) {
  std::cerr << "vorisp: " << option << " " << value << ": " << message << "\n";
  return false;
}

}  // namespace

// Writes a project's counters as the text a user would type, so they pass the same parsing and
// range checks as the options. A counter that is not enabled leaves its strings empty, which
// counts as not given.
SerialArgs serialArgsFromProject(const ProjectData& project) {
  static const char* const kFormats[] = {"hex", "dec", "ascii"};
  auto spec = [](const IncrementCounter& c) {
    // The remainder keeps the index inside the array whatever format byte the project holds.
    return formatPrintf("0x%X:%u:%s", c.address, c.length, kFormats[c.format % 3]);
  };
  SerialArgs a;
  const IncrementCounter& code = project.serialNumbers.code;
  const IncrementCounter& eeprom = project.serialNumbers.eeprom;
  if (code.enabled) {
    a.code = spec(code);
    // The project's current value becomes the first number of the series, so reserveIn weighs it
    // against the stored state like a typed --serial-value.
    a.codeValue = toText(code.value, 10);
    a.codeStep = toText(code.increment, 10);
  }
  if (eeprom.enabled) {
    a.eeprom = spec(eeprom);
    a.eepromValue = toText(eeprom.value, 10);
    a.eepromStep = toText(eeprom.increment, 10);
  }
  return a;
}

std::string defaultSerialStatePath() {
  return (userDataFolder() / "serial-numbers").string();
}

// The options write into a while the command line is parsed, so a has to live at least that long.
// The help language is fixed here, before any parsing.
void addSerialOptions(CLI::App& cmd, SerialArgs& a, Language lang) {
  const bool zh = lang == Language::Chinese;
  cmd.add_option("--serial", a.code,
                 zh ? "在程序区写入序列号: 地址:长度[:hex|dec|ascii], 地址十六进制, 长度 1..16"
                    : "Serial number in the code area: ADDR:LEN[:hex|dec|ascii], ADDR "
                      "hexadecimal, LEN 1..16 bytes");
  cmd.add_option("--serial-value", a.codeValue,
                 zh ? "序列号系列的第一个号码 (默认 0; 状态文件记住下一个号码)"
                    : "First number of the series (default 0; the state file remembers the next)");
  cmd.add_option("--serial-step", a.codeStep,
                 zh ? "每片芯片的序列号增量 (默认 1)" : "Added after each chip (default 1)");
  cmd.add_option("--eeprom-serial", a.eeprom,
                 zh ? "在 EEPROM 写入序列号: 偏移:长度[:hex|dec|ascii], 长度 1..8"
                    : "Serial number in the EEPROM: OFFSET:LEN[:hex|dec|ascii], LEN 1..8 bytes");
  cmd.add_option("--eeprom-serial-value", a.eepromValue,
                 zh ? "EEPROM 序列号的第一个号码" : "First number of the EEPROM series");
  cmd.add_option("--eeprom-serial-step", a.eepromStep,
                 zh ? "EEPROM 序列号的增量" : "Step of the EEPROM series");
  cmd.add_option("--serial-state", a.statePath,
                 zh ? "记住下一个序列号的文件 (默认 $XDG_DATA_HOME/vorisp/serial-numbers); "
                      "锁定后使用, 多个 vorisp 可共用"
                    : "File that remembers the next serial numbers (default "
                      "$XDG_DATA_HOME/vorisp/serial-numbers); locked while used, so several "
                      "vorisp may share it. A --serial-value below its next number is refused");
}

// Checks both channels and installs the hooks only if at least one field is given; with none it
// succeeds and leaves hooks alone. False follows a message on stderr, and settings may by then
// hold the code channel's field.
bool prepareSerialNumbers(const SerialArgs& args, const ModelRecord& model, bool repeat,
                          const GlobalOptions& global, DownloadSettings& settings,
                          ChipHooks& hooks) {
  const Language lang = global.language();
  // Shared ownership, because the hooks keep using the object after this function has returned and
  // must all see the same reservations.
  auto numbering = std::make_shared<Numbering>();
  numbering->repeat = repeat;
  numbering->quiet = global.quiet;
  numbering->lang = lang;
  numbering->shared = args.sharedCounters;
  numbering->printLine = args.printLine;
  const std::string* specs[2] = {&args.code, &args.eeprom};
  const std::string* values[2] = {&args.codeValue, &args.eepromValue};
  const std::string* steps[2] = {&args.codeStep, &args.eepromStep};
  const char* options[2] = {"--serial", "--eeprom-serial"};
  const uint32_t maxLength[2] = {kCodeCounterMaxLength, kEepromCounterMaxLength};
  bool any = false;
  for (int i = 0; i < 2; ++i) {
    Channel& c = numbering->channels[i];
    c.option = options[i];
    if (specs[i]->empty()) {
      // A value or step without its field is refused, not ignored, or the user would believe the
      // chip is being numbered.
      for (const std::string* extra : {values[i], steps[i]})
        if (!extra->empty())
          return fail(c.option + (extra == values[i] ? "-value" : "-step"), *extra,
                      formatPrintf(kNeedsField.in(lang), options[i]));
      continue;
    }
    if (!parseField(*specs[i], maxLength[i], c.counter))
      return fail(c.option, *specs[i], formatPrintf(kFieldSyntax.in(lang), maxLength[i]));
    for (const std::string* number : {values[i], steps[i]}) {
      if (number->empty()) continue;
      auto v = parseUint128(*number);
      if (!v)
        return fail(c.option + (number == values[i] ? "-value" : "-step"), *number,
                    std::string(kBadNumber.in(lang)));
      // Compares addresses, not contents: it tells which of the two strings is at hand even when
      // both hold the same text.
      if (number == values[i])
        c.firstValue = *v;
      else
        c.counter.increment = *v;
    }
    // The last byte of the field, inclusive: address 0x1FF0 and length 4 give 0x1FF3. parseField
    // allows no zero length, so the subtraction cannot go below the address.
    const uint32_t last = c.counter.address + c.counter.length - 1;
    if (i == 0 && last >= model.usableCodeSize())
      return fail(c.option, *specs[i],
                  formatPrintf(kOutsideCode.in(lang), c.counter.address, last, model.name.c_str(),
                               model.usableCodeSize() - 1));
    // Has to precede the range check, whose message subtracts 1 from the EEPROM size and would
    // wrap around at zero.
    if (i == 1 && model.eepromSize == 0)
      return fail(c.option, *specs[i], formatPrintf(kNoEeprom.in(lang), model.name.c_str()));
    if (i == 1 && last >= model.eepromSize)
      return fail(c.option, *specs[i],
                  formatPrintf(kOutsideEeprom.in(lang), c.counter.address, last, model.name.c_str(),
                               model.eepromSize - 1));
    if (i == 1) {
      // The image lays the EEPROM after the code.
      c.shownOffset = model.codeSize;
      c.area = "EEPROM ";
      // Done only after the range checks, which compare the plain offset with the EEPROM size.
      // Offset 0x10 with a code size of 0x2000 becomes 0x2010.
      c.counter.address += model.codeSize;
    }
    // Sets place, length and format; the number to issue is not known until reserveIn fills the
    // field again for a chip.
    settings.serials[i] = serialFieldOf(c.counter, 0);
    any = true;
  }
  if (!any) return true;
  numbering->path = args.sharedCounters      ? args.sharedName
                    : args.statePath.empty() ? defaultSerialStatePath()
                                             : args.statePath;
  hooks.reserveSerials = [numbering](const ModelRecord& m, const HardwareOptions& chosen,
                                     std::array<SerialField, 2>& fields, OwnedMessage& why) {
    // Checked before reserveAll, so a field that overlaps something it must not touch is refused
    // without using up a number. The model and options are those passed with the call, not the
    // ones seen during preparation.
    for (const SerialField& f : fields) {
      if (auto refusal = overlapRefusal(f, m.codeSize, chosen)) {
        why = *refusal;
        return false;
      }
    }
    return numbering->reserveAll(fields, why);
  };
  hooks.serialValues = [numbering] { return numbering->values(); };
  hooks.afterChip = [numbering](bool succeeded, bool blocksSent) {
    numbering->afterChip(succeeded, blocksSent);
  };
  return true;
}

}  // namespace vor::cli
