#include "run/SerialSeries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "extensions/SerialNumbers.h"
#include "support/AtomicFile.h"
#include "support/DataFolder.h"
#include "support/Format.h"
#include "support/SmallFile.h"

namespace vor::run {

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
constexpr MessagePair kWrappedRefused{
    "%s; nothing was written to the chip: give a new value or a longer field",
    "%s; 未向芯片写入任何内容: 请给出新的值或更长的字段"};
constexpr MessagePair kBlockWraps{
    "the board's %u chips would reach a number that does not fit: %s; give fewer chips (--chips) "
    "or a longer field",
    "下载板的 %u 片芯片会用到放不下的号码: %s; 请减少芯片数 (--chips) 或加长字段"};
constexpr MessagePair kZeroStep{"every chip would get the same number; give a step of 1 or more",
                                "每片芯片会得到相同的号码; 请给出 1 或更大的增量"};
constexpr MessagePair kBadSeries{
    "a series name takes letters, digits and . _ - (at most 64 characters)",
    "系列名只能包含字母, 数字和 . _ - (最多 64 个字符)"};
constexpr MessagePair kIssued{"serial number %s at %s0x%04X", "序列号 %s 位于 %s0x%04X"};
constexpr MessagePair kSpent{
    "serial number %s at %s0x%04X is spent: the download failed after writing began, the chip "
    "may hold it; the next chip gets the next number",
    "序列号 %s (%s0x%04X) 已作废: 写入开始后下载失败, 芯片可能已含此号码; 下一片使用下一个号码"};
constexpr MessagePair kNotReturned{
    "serial number %s at %s0x%04X is spent: nothing was written to the chip, but another chip "
    "has taken a later number meanwhile; the record's row of this chip names it",
    "序列号 %s (%s0x%04X) 已作废: 未向芯片写入, 但其间另一片已取得更大的号码; "
    "此芯片的记录行注明了它"};

constexpr MessagePair kStoreFailed{
    "the serial numbers could not be reserved (%s); nothing was written to the chip",
    "无法预留序列号 (%s); 未向芯片写入任何内容"};
constexpr MessagePair kStoreUnreadable{
    "the shared counter \"%s\" holds \"%s\", which is no number; nothing was written to the chip",
    "共享计数器 \"%s\" 的值 \"%s\" 不是数字; 未向芯片写入任何内容"};

constexpr const char* kChannelKey[2] = {"code", "eeprom"};
// A state file holds a few lines per series; anything far larger is no state file.
constexpr size_t kMaxStateFileBytes = 1 << 20;
constexpr const char* kFormatName[3] = {"hex", "dec", "ascii"};

// The state file: for each channel the first number of its series and the next one to issue.
struct Series {
  Uint128 start{}, next{};
};
using State = std::map<std::string, Series>;

std::string text(Uint128 v) {
  return toText(v, 10);
}

bool parseField(const std::string& spec, uint32_t maxLength, IncrementCounter& out) {
  std::vector<std::string> parts;
  std::stringstream in(spec);
  for (std::string part; std::getline(in, part, ':');) parts.push_back(part);
  if (parts.size() < 2 || parts.size() > 3 || parts[0].empty() || parts[1].empty()) return false;
  std::string addr = parts[0];
  if (addr.size() > 2 && addr[0] == '0' && (addr[1] == 'x' || addr[1] == 'X')) addr.erase(0, 2);
  auto a = parseUint128("0x" + addr);
  auto n = parseUint128(parts[1]);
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
  explicit StateLock(const std::string& statePath) {
    fd_ = ::open((statePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      error_ = std::strerror(errno);
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = std::strerror(errno);
        break;
      }
    }
  }
  ~StateLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

// Reads the state; a missing file is an empty state. False with the reason otherwise. Only a
// regular file of a sensible size is read: a FIFO or a device named by mistake must not hang
// the run while the lock is held, nor a huge file fill the memory.
bool loadState(const std::string& path, State& state, OwnedMessage& why) {
  state.clear();
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return true;
    why = formatPair(kStateOpen, path.c_str(), std::strerror(errno));
    return false;
  }
  std::string reason;
  auto bytes = readSmallFile(path, kMaxStateFileBytes, &reason);
  if (!bytes || bytes->size() > kMaxStateFileBytes) {
    if (bytes) reason = formatPrintf("larger than %zu bytes", kMaxStateFileBytes);
    why = formatPair(kStateOpen, path.c_str(), reason.c_str());
    return false;
  }
  std::istringstream in(std::string(bytes->begin(), bytes->end()));
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    auto eq = line.find('=');
    // Series names may hold dots: the field is after the last one before the "=".
    auto dot = eq == std::string::npos ? std::string::npos : line.rfind('.', eq);
    std::optional<Uint128> v;
    if (eq != std::string::npos) v = parseUint128(line.substr(eq + 1));
    std::string field = dot != std::string::npos ? line.substr(dot + 1, eq - dot - 1) : "";
    if (!v || (field != "start" && field != "next")) {
      why = formatPair(kStateUnreadable, path.c_str(), lineNo);
      return false;
    }
    Series& s = state[line.substr(0, dot)];
    (field == "start" ? s.start : s.next) = *v;
  }
  return true;
}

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

struct Channel {
  IncrementCounter counter;           // address: code address (EEPROM: offset plus code size)
  std::optional<Uint128> firstValue;  // --serial-value, or the project's value
  std::string option;                 // "--serial" or "--eeprom-serial", for messages
  uint32_t shownOffset = 0;           // the code size for the EEPROM channel
  const char* area = "";              // "EEPROM " before an EEPROM offset
  Reservation reserved;
};

// That a number no longer fits its channel's field.
std::string wrapped(const Channel& c, const Uint128& value, Language l) {
  return formatPrintf(kWrapped.in(l), text(value).c_str(), c.counter.length,
                      kFormatName[c.counter.format]);
}

// One run's numbering: reserves a number per chip, gives it back or marks it spent.
struct Numbering {
  std::string path;
  std::string keys[2];  // the channels' counter names in the series
  Channel channels[2];
  bool quiet = false;
  bool valueIsFloor = false;
  Language lang = Language::English;
  SharedCounters shared;
  std::string legacyStatePath;
  SeriesOutput output;
  std::function<void(int, const Uint128&)> seriesNext;
  bool storeFailed = false;  // the last reservation failed in the store, not on a rule

  void tellNext(const State& state) const {
    if (!seriesNext) return;
    for (int i = 0; i < 2; ++i)
      if (channels[i].counter.enabled && state.count(keys[i]))
        seriesNext(i, state.at(keys[i]).next);
  }

  void emit(bool warning, const std::string& line) const {
    if (output) return output(warning, line);
    std::FILE* stream = warning ? stderr : stdout;
    std::fputs(((warning ? "vorisp: " : "") + line + "\n").c_str(), stream);
    std::fflush(stream);
  }

  // A series the store does not know yet starts where the state file of earlier versions left
  // it, so that moving the counters into the store never issues a number again.
  void seedFromLegacyState(State& state) const {
    if (legacyStatePath.empty()) return;
    bool missing = false;
    for (int i = 0; i < 2; ++i)
      missing = missing || (channels[i].counter.enabled && !state.count(keys[i]));
    if (!missing) return;  // the store holds the series: the old file is not read again
    State legacy;
    OwnedMessage ignored;
    if (!loadState(legacyStatePath, legacy, ignored)) return;
    for (int i = 0; i < 2; ++i)
      if (!state.count(keys[i]) && legacy.count(kChannelKey[i]))
        state[keys[i]] = legacy[kChannelKey[i]];
  }

  // Runs change on the counters under the lock of the place they live in (the state file, or the
  // store) and keeps what change leaves when it returns true.
  bool transact(const std::function<bool(State&, OwnedMessage&)>& change, OwnedMessage& why) {
    if (shared) {
      bool accepted = false;
      State kept;
      std::string error;
      const bool ok = shared(
          {keys[0], keys[1]},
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
            seedFromLegacyState(state);
            if (!change(state, why)) return false;
            counters.clear();
            for (const auto& [name, series] : state)
              counters[name] = {text(series.start), text(series.next)};
            kept = state;
            accepted = true;
            return true;
          },
          error);
      if (!ok) {
        why = formatPair(kStoreFailed, error.c_str());
        storeFailed = true;
      }
      if (ok && accepted) tellNext(kept);
      return ok && accepted;
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    StateLock lock(path);
    if (!lock.error().empty()) {
      why = formatPair(kStateOpen, (path + ".lock").c_str(), lock.error().c_str());
      return false;
    }
    State state;
    if (!loadState(path, state, why) || !change(state, why) || !saveState(path, state, why))
      return false;
    tellNext(state);
    return true;
  }

  bool reserveAll(std::array<SerialField, 2>& fields, OwnedMessage& why) {
    for (Channel& c : channels) c.reserved = {};
    storeFailed = false;
    const bool ok = transact(
        [&](State& state, OwnedMessage& refusal) { return reserveIn(state, fields, refusal); },
        why);
    if (!ok)
      for (Channel& c : channels) c.reserved = {};
    return ok;
  }

  // Where a channel's series stands once the given first value is applied: a new series where
  // it cannot meet the numbers already issued; a project's value is only a floor.
  bool applyFirstValue(Channel& c, const std::string& key, bool known, Series& s,
                       OwnedMessage& why) const {
    if (!known) {
      s.start = s.next = c.firstValue.value_or(Uint128{});
      return true;
    }
    if (!c.firstValue || *c.firstValue == s.start) return true;
    if (*c.firstValue >= s.next) {
      s.start = s.next = *c.firstValue;
      return true;
    }
    if (valueIsFloor) return true;
    const std::string option = c.option + "-value";
    const std::string given = text(*c.firstValue), last = text(subtract(s.next, {1, 0}));
    auto say = [&](Language l) {
      return formatPrintf(kWouldRepeat.in(l), option.c_str(), given.c_str(),
                          (path + (shared ? " (" + key + ")" : std::string())).c_str(),
                          text(s.start).c_str(), last.c_str(), text(s.next).c_str(),
                          shared ? "--series" : "--serial-state");
    };
    why = {say(Language::English), say(Language::Chinese)};
    return false;
  }

  bool reserveIn(State& state, std::array<SerialField, 2>& fields, OwnedMessage& why) {
    for (int i = 0; i < 2; ++i) {
      Channel& c = channels[i];
      c.reserved = {};
      if (!c.counter.enabled) continue;
      const bool known = state.count(keys[i]) != 0;
      Series& s = state[keys[i]];
      if (!applyFirstValue(c, keys[i], known, s, why)) return false;
      c.counter.value = s.next;
      const auto format = static_cast<CounterFormat>(c.counter.format);
      // The chip would hold the bytes of a number issued before, while the record names the
      // whole number: no chip gets a number its field cannot show.
      if (!fitsField(c.counter.value, c.counter.length, format)) {
        auto say = [&](Language l) {
          return formatPrintf(kWrappedRefused.in(l), wrapped(c, c.counter.value, l).c_str());
        };
        why = {say(Language::English), say(Language::Chinese)};
        return false;
      }
      fields[i] = serialFieldOf(c.counter, 0);
      c.reserved = reserve(c.counter);
      s.next = c.counter.value;
    }
    return true;
  }

  // The values the chip at hand was given: "code=1234 eeprom=256".
  std::string values() const {
    std::optional<Uint128> given[2];
    for (int i = 0; i < 2; ++i)
      if (channels[i].reserved.active) given[i] = channels[i].reserved.value;
    return serialValuesText(given);
  }

  // Settles the chip's numbers and says which it used up: those it holds (it succeeded, or a
  // program block went out), or those that could not go back because another chip had taken a
  // later one meanwhile. Empty when every number went back.
  std::string afterChip(bool succeeded, bool blocksSent) {
    std::string usedUp = succeeded || blocksSent ? values() : std::string();
    bool giveBack = false;
    for (Channel& c : channels) {
      if (!c.reserved.active) continue;
      const std::string v = text(c.reserved.value);
      const uint32_t at = c.counter.address - c.shownOffset;
      if (succeeded) {
        if (!quiet) emit(false, formatPrintf(kIssued.in(lang), v.c_str(), c.area, at));
      } else if (blocksSent) {
        emit(true, formatPrintf(kSpent.in(lang), v.c_str(), c.area, at));
      } else {
        giveBack = true;
      }
    }
    if (giveBack) usedUp = releaseAll();
    for (Channel& c : channels) c.reserved = {};
    return usedUp;
  }

  // Nothing reached the chip: its numbers go back, unless another chip has taken a later one;
  // those stay spent (a gap, never a repeat), and are said and returned.
  std::string releaseAll() {
    OwnedMessage why;
    bool kept[2] = {false, false};
    const bool ok = transact(
        [&](State& state, OwnedMessage&) {
          for (int i = 0; i < 2; ++i) {
            Channel& c = channels[i];
            kept[i] = c.reserved.active;
            if (!kept[i] || !state.count(keys[i])) continue;
            IncrementCounter now = c.counter;
            now.value = state[keys[i]].next;
            release(now, c.reserved);
            kept[i] = now.value != c.reserved.value;
            state[keys[i]].next = now.value;
          }
          return true;
        },
        why);
    std::optional<Uint128> spent[2];
    for (int i = 0; i < 2; ++i) {
      const Channel& c = channels[i];
      // A store that failed kept every number: all of them are spent.
      if (!c.reserved.active || (ok && !kept[i])) continue;
      spent[i] = c.reserved.value;
      emit(true, formatPrintf(kNotReturned.in(lang), text(c.reserved.value).c_str(), c.area,
                              c.counter.address - c.shownOffset));
    }
    return serialValuesText(spent);
  }

  // The series' next numbers as a board's first ones, the series moved on by chips numbers.
  bool reserveBlock(uint32_t chips, SerialNumberSettings& out, OwnedMessage& why) {
    return transact(
        [&](State& state, OwnedMessage& refusal) {
          IncrementCounter* targets[2] = {&out.code, &out.eeprom};
          for (int i = 0; i < 2; ++i) {
            Channel& c = channels[i];
            if (!c.counter.enabled) continue;
            const bool known = state.count(keys[i]) != 0;
            Series& s = state[keys[i]];
            if (!applyFirstValue(c, keys[i], known, s, refusal)) return false;
            IncrementCounter counter = c.counter;
            counter.value = s.next;
            counter.address -= c.shownOffset;  // the board's header holds the EEPROM offset
            *targets[i] = counter;
            Uint128 next = s.next, last = s.next;
            for (uint32_t n = 0; n < chips; ++n) {
              last = next;
              next = add(next, c.counter.increment);
            }
            // Every number the board may give must show in full, not only its first.
            const auto format = static_cast<CounterFormat>(c.counter.format);
            if (!fitsField(last, c.counter.length, format)) {
              auto say = [&](Language l) {
                return formatPrintf(kBlockWraps.in(l), chips, wrapped(c, last, l).c_str());
              };
              refusal = {say(Language::English), say(Language::Chinese)};
              return false;
            }
            s.next = next;
          }
          return true;
        },
        why);
  }
};

bool fail(const std::string& option, const std::string& value, const std::string& message) {
  std::cerr << "vorisp: " << option << " " << value << ": " << message << "\n";
  return false;
}

}  // namespace

std::string counterSpec(const IncrementCounter& c) {
  return formatPrintf("0x%X:%u:%s", c.address, c.length,
                      c.format < 3 ? kFormatName[c.format] : "?");
}

std::string serialValuesText(const std::optional<Uint128> (&values)[2]) {
  std::string out;
  for (int i = 0; i < 2; ++i)
    if (values[i])
      out += std::string(out.empty() ? "" : " ") + kChannelKey[i] + "=" + text(*values[i]);
  return out;
}

SerialArgs serialArgsFrom(const SerialNumberSettings& counters) {
  // The options read the format back by its name: a stored format beyond the three is read as
  // one of them, as it always was.
  auto spec = [](IncrementCounter c) {
    c.format %= 3;
    return counterSpec(c);
  };
  SerialArgs a;
  const IncrementCounter& code = counters.code;
  const IncrementCounter& eeprom = counters.eeprom;
  if (code.enabled) {
    a.code = spec(code);
    a.codeValue = toText(code.value, 10);
    a.codeStep = toText(code.increment, 10);
  }
  if (eeprom.enabled) {
    a.eeprom = spec(eeprom);
    a.eepromValue = toText(eeprom.value, 10);
    a.eepromStep = toText(eeprom.increment, 10);
  }
  a.valueIsFloor = true;
  return a;
}

std::string seriesOfProject(const std::string& projectPath) {
  std::string name = std::filesystem::path(projectPath).stem().string();
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '_' && ch != '-')
      ch = '_';
  if (name.size() > 64) name.resize(64);
  return name;
}

bool validSeriesName(const std::string& name) {
  if (name.size() > 64) return false;
  for (char ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '_' && ch != '-')
      return false;
  return true;
}

std::string defaultSerialStatePath() {
  return (userDataFolder() / "serial-numbers").string();
}

bool parseSerialFields(const SerialArgs& args, const ModelRecord& model, Language lang,
                       SerialFields& out) {
  out = {};
  const std::string* specs[2] = {&args.code, &args.eeprom};
  const std::string* values[2] = {&args.codeValue, &args.eepromValue};
  const std::string* steps[2] = {&args.codeStep, &args.eepromStep};
  const std::string options[2] = {"--serial", "--eeprom-serial"};
  const uint32_t maxLength[2] = {kCodeCounterMaxLength, kEepromCounterMaxLength};
  IncrementCounter* counters[2] = {&out.counters.code, &out.counters.eeprom};
  for (int i = 0; i < 2; ++i) {
    const std::string& option = options[i];
    if (specs[i]->empty()) {
      for (const std::string* extra : {values[i], steps[i]})
        if (!extra->empty())
          return fail(option + (extra == values[i] ? "-value" : "-step"), *extra,
                      formatPrintf(kNeedsField.in(lang), option.c_str()));
      continue;
    }
    IncrementCounter counter;
    if (!parseField(*specs[i], maxLength[i], counter))
      return fail(option, *specs[i], formatPrintf(kFieldSyntax.in(lang), maxLength[i]));
    for (const std::string* number : {values[i], steps[i]}) {
      if (number->empty()) continue;
      auto v = parseUint128(*number);
      if (!v)
        return fail(option + (number == values[i] ? "-value" : "-step"), *number,
                    std::string(kBadNumber.in(lang)));
      if (number == values[i])
        out.firstValue[i] = *v;
      else
        counter.increment = *v;
    }
    if (counter.increment == Uint128{})
      return fail(option + "-step", *steps[i], std::string(kZeroStep.in(lang)));
    const uint32_t last = counter.address + counter.length - 1;
    if (i == 0 && last >= model.usableCodeSize())
      return fail(option, *specs[i],
                  formatPrintf(kOutsideCode.in(lang), counter.address, last, model.name.c_str(),
                               model.usableCodeSize() - 1));
    if (i == 1 && model.eepromSize == 0)
      return fail(option, *specs[i], formatPrintf(kNoEeprom.in(lang), model.name.c_str()));
    if (i == 1 && last >= model.eepromSize)
      return fail(option, *specs[i],
                  formatPrintf(kOutsideEeprom.in(lang), counter.address, last, model.name.c_str(),
                               model.eepromSize - 1));
    *counters[i] = counter;
  }
  return true;
}

SerialNumberSettings storedCounters(const SerialFields& fields) {
  SerialNumberSettings stored = fields.counters;
  IncrementCounter* counters[2] = {&stored.code, &stored.eeprom};
  for (int i = 0; i < 2; ++i)
    if (counters[i]->enabled) counters[i]->value = fields.firstValue[i].value_or(Uint128{});
  return stored;
}

bool prepareSerialNumbers(const SerialArgs& args, const ModelRecord& model,
                          const GlobalOptions& global, DownloadSettings& settings,
                          ChipHooks& hooks) {
  const Language lang = global.language();
  if (!validSeriesName(args.series))
    return fail("--series", args.series, std::string(kBadSeries.in(lang)));
  auto numbering = std::make_shared<Numbering>();
  numbering->quiet = global.quiet;
  numbering->lang = lang;
  numbering->shared = args.sharedCounters;
  numbering->valueIsFloor = args.valueIsFloor;
  numbering->output = args.output;
  numbering->seriesNext = args.seriesNext;
  for (int i = 0; i < 2; ++i)
    numbering->keys[i] = args.series.empty() ? kChannelKey[i] : args.series + "/" + kChannelKey[i];
  // Only the default series had a state file of its own before the counters moved to the store.
  if (args.sharedCounters && args.series.empty())
    numbering->legacyStatePath = defaultSerialStatePath();
  SerialFields given;
  if (!parseSerialFields(args, model, lang, given)) return false;
  const IncrementCounter* counters[2] = {&given.counters.code, &given.counters.eeprom};
  const char* options[2] = {"--serial", "--eeprom-serial"};
  bool any = false;
  for (int i = 0; i < 2; ++i) {
    Channel& c = numbering->channels[i];
    c.option = options[i];
    if (!counters[i]->enabled) continue;
    c.counter = *counters[i];
    c.firstValue = given.firstValue[i];
    if (i == 1) {
      // The image lays the EEPROM after the code.
      c.shownOffset = model.codeSize;
      c.area = "EEPROM ";
      c.counter.address += model.codeSize;
    }
    settings.serials[i] = serialFieldOf(c.counter, 0);
    any = true;
  }
  if (!any) return true;
  numbering->path = args.sharedCounters      ? args.sharedName
                    : args.statePath.empty() ? defaultSerialStatePath()
                                             : args.statePath;
  hooks.reserveSerials = [numbering](const ModelRecord& m, const HardwareOptions& chosen,
                                     std::array<SerialField, 2>& fields, OwnedMessage& why) {
    for (const SerialField& f : fields) {
      if (auto refusal = overlapRefusal(f, m.codeSize, chosen)) {
        why = *refusal;
        return false;
      }
    }
    return numbering->reserveAll(fields, why);
  };
  hooks.serialValues = [numbering] { return numbering->values(); };
  hooks.storeFailed = [numbering] { return numbering->storeFailed; };
  hooks.reserveBoardSerials = [numbering, codeSize = model.codeSize](
                                  uint32_t chips, const HardwareOptions& chosen,
                                  SerialNumberSettings& out, OwnedMessage& why) {
    // The board places the fields as an on-line download would: the same overlap rule.
    for (const Channel& c : numbering->channels) {
      if (!c.counter.enabled) continue;
      if (auto refusal = overlapRefusal(serialFieldOf(c.counter, 0), codeSize, chosen)) {
        why = *refusal;
        return false;
      }
    }
    return numbering->reserveBlock(chips, out, why);
  };
  hooks.afterChip = [numbering](bool succeeded, bool blocksSent) {
    return numbering->afterChip(succeeded, blocksSent);
  };
  return true;
}

}  // namespace vor::run
