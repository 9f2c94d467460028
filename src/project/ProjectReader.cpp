// The reader of the record stream. Every length is checked against what is left of the input
// and against the size its type allows before a byte of the data is touched; a damaged record
// ends the reading with everything before it kept.
#include <algorithm>
#include <utility>

#include "project/LegacyProject.h"
#include "project/ProjectFile.h"
#include "project/ProjectRecords.h"
#include "project/ProjectTexts.h"
#include "support/Format.h"

namespace vor {

namespace t = project_texts;

// Leaves version untouched when it returns false. After the prefix, anything is accepted: a text
// without digits gives 0, and "ISP.6.1F" gives 6 * 256 + 31 = 0x61F.
bool parseProjectVersion(std::string_view text, uint32_t& version) {
  if (!text.starts_with("ISP.")) return false;
  size_t at = 4;
  // A hexadecimal number as strtoul reads one, saturating instead of wrapping.
  auto number = [&]() {
    uint32_t v = 0;
    for (; at < text.size(); ++at) {
      const char c = text[at];
      const int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (d < 0) break;
      // Above 0x0FFFFFFF another hexadecimal digit would no longer fit in 32 bits. Once saturated,
      // v stays above that bound, so further digits are read past without changing it.
      v = v > 0x0FFFFFFF ? 0xFFFFFFFF : v * 16 + static_cast<uint32_t>(d);
    }
    return v;
  };
  const uint32_t first = number();
  ++at;  // the separating character
  // When the text ends after the first number, at is now one past its size and the second number
  // counts as 0: "ISP.6" gives 0x600.
  const uint32_t second = at < text.size() ? number() : 0;
  // The sum is formed in 64 bits and capped afterwards. If it wrapped, a huge version could come
  // out as a small one and select an older serial-number layout.
  const uint64_t combined = uint64_t{std::min(first, 0xFFFFFFu)} * 256 + second;
  version = static_cast<uint32_t>(std::min<uint64_t>(combined, 0xFFFFFFFF));
  return true;
}

namespace {

using Data = std::span<const uint8_t>;

// Reads width bytes, lowest first: bytes 0 to 7 go to low and 8 to 15 to high, so a width of 8
// leaves high alone. The caller must have checked that width bytes are there.
Uint128 read128(const uint8_t* p, size_t width) {
  Uint128 v;
  for (size_t i = 0; i < width; ++i) {
    uint64_t& word = i < 8 ? v.low : v.high;
    word |= uint64_t{p[i]} << (8 * (i % 8));
  }
  return v;
}

// Text up to its first zero byte.
std::string textOf(Data d) {
  // Without a zero byte, find returns the end and the whole span becomes the text.
  const auto zero = std::find(d.begin(), d.end(), uint8_t{0});
  return std::string(d.begin(), zero);
}

class StreamReader {
 public:
  // A current key that is not in the table leaves model_ null. The first known model record then
  // counts as a model change.
  StreamReader(Data in, const ModelTable& models, ModelKey current, ProjectReadResult& r)
      : in_(in), models_(models), model_(models.findByKey(current)), r_(r) {}

  // Expects input that begins with the magic, as readProject has checked. At the top of each round
  // at is at most the input size, so the subtraction for left cannot wrap.
  void run() {
    size_t at = kProjectMagic.size();
    for (;;) {
      const size_t left = in_.size() - at;
      if (left == 0)
        return fail(ProjectErrorKind::Truncated, at, -1, formatPair(t::kNoEndRecord, at));
      if (in_[at] != kRecordStart) {
        return fail(ProjectErrorKind::NotARecord, at, -1, formatPair(t::kNotARecord, at));
      }
      if (left < kRecordHeaderSize) {
        return fail(ProjectErrorKind::Truncated, at, -1, formatPair(t::kHeaderCut, at));
      }
      const uint8_t type = in_[at + 1];
      const size_t length = readLe32(&in_[at + 4]);
      // The length is compared with what is left rather than added to at, so a huge value cannot
      // overflow the test. With 20 bytes left, a record may claim at most 12.
      if (length > left - kRecordHeaderSize) {
        return fail(ProjectErrorKind::LengthTooLarge, at, type,
                    formatPair(t::kTooLong, at, unsigned{type}, length, left - kRecordHeaderSize));
      }
      // The check byte is summed with the rest. An end record has 0x70 as its start, zeros
      // elsewhere and 0x90 as its check byte, which makes 0x100 and leaves 0 in eight bits.
      uint8_t sum = 0;
      for (size_t i = 0; i < kRecordHeaderSize + length; ++i) {
        sum = static_cast<uint8_t>(sum + in_[at + i]);
      }
      if (sum != 0) {
        return fail(ProjectErrorKind::BadCheckByte, at, type,
                    formatPair(t::kBadCheck, at, unsigned{type}));
      }
      // Failures found inside apply report this offset, so it must be set before the call.
      at_ = at;
      // apply runs before the test for the end record, so an end record that carries data is still
      // refused for its length. Bytes after a good end record are not looked at.
      if (!apply(type, in_.subspan(at + kRecordHeaderSize, length)) || type == record::kEnd) return;
      at += kRecordHeaderSize + length;
    }
  }

 private:
  void fail(ProjectErrorKind kind, size_t at, int type, OwnedMessage reason) {
    r_.error = ProjectError{kind, at, type, std::move(reason)};
  }
  // Returns false so that a case can set the error and stop the reading in one statement.
  bool wrongLength(uint8_t type, size_t length) {
    fail(ProjectErrorKind::WrongLength, at_, type,
         formatPair(t::kWrongLength, at_, unsigned{type}, length));
    return false;
  }
  void mark(ProjectField f) { r_.fields.add(f); }

  // A value the debug console would refuse is put back to its reset value with a note rather
  // than failing the reading: the rest of the file stays usable, and no download stalls on it.
  void debugRecord(DebugVariable v, uint32_t stored, ProjectField f) {
    // Isp7FSize is stored as the bits of a signed number.
    int64_t value = v == DebugVariable::SyncBurst ? int64_t{static_cast<int32_t>(stored)} : stored;
    if (!debugRange(v).allows(value)) {
      r_.notes.push_back(debugValueReplaced(v, value));
      value = debugValue(DebugVariables{}, v);
    }
    setDebugValue(r_.data.debug, v, value);
    mark(f);
  }

  // False when the record is damaged (the error is set).
  bool apply(uint8_t type, Data d) {
    ProjectData& p = r_.data;
    // Fixed sizes first, so that the cases below may index freely.
    const size_t fixed = fixedSize(type);
    if (fixed != kAnySize && d.size() != fixed) return wrongLength(type, d.size());
    switch (type) {
      case record::kEnd:
      case record::kSavedTime:
        return true;
      case record::kVersion:
        if (d.empty() || d.size() > kMaxVersionText) return wrongLength(type, d.size());
        if (!parseProjectVersion(textOf(d), r_.version)) {
          fail(ProjectErrorKind::BadVersion, at_, type, formatPair(t::kBadVersion, at_));
          return false;
        }
        return true;
      case record::kModel:
        selectModel(readLe32(d.data()));
        return true;
      case record::kOptions:
        std::copy(d.begin(), d.end(), p.options.bytes.begin());
        mark(ProjectField::Options);
        return true;
      case record::kFrequency:
        p.frequencyHz = readLe32(d.data());
        mark(ProjectField::Frequency);
        return true;
      case record::kSerialNumbers:
        return counters(d);
      case record::kRs485:
        p.rs485 = Rs485Control{d[0], d[1], d[2], d[3], d[4] != 0, d[5] != 0};
        mark(ProjectField::Rs485);
        return true;
      case record::kEncryptedCode:
        p.encryption.encryptedCode = d[0] != 0;
        mark(ProjectField::EncryptedCode);
        return true;
      case record::kPins:
        p.pins = d[0];
        mark(ProjectField::Pins);
        return true;
      case record::kSelfDefine:
        return selfDefine(d);
      case record::kUserExchange:
        return userExchange(d);
      case record::kExchangeArea:
        p.userExchange.area = d[0] == 1 ? ExchangeArea::Eeprom : ExchangeArea::Code;
        return true;
      case record::kResetSequence:
        if (d.empty() || d.back() != 0) return wrongLength(type, d.size());
        p.selfDefine.resetSequence = textOf(d);
        return true;
      case record::kLineCommands:
        return lineCommands(d);
      case record::kBeepOff:
        p.beep = d[0] == 0;
        mark(ProjectField::Beep);
        return true;
      case record::kCurrentPassword:
      case record::kNextPassword: {
        // The text and its terminating zero, as the 63-character box can hold it.
        if (d.empty() || d.size() > kMaxPasswordLength + 1 || d.back() != 0) {
          return wrongLength(type, d.size());
        }
        const bool current = type == record::kCurrentPassword;
        (current ? p.passwords.current : p.passwords.next) = textOf(d);
        mark(current ? ProjectField::CurrentPassword : ProjectField::NextPassword);
        return true;
      }
      case record::kBoard:
        p.board = BoardSettings{d[0], d[1], d[2] != 0, d[3] != 0, d[4], d[5]};
        mark(ProjectField::Board);
        return true;
      case record::kDebugFrequency:
        debugRecord(DebugVariable::Frequency, readLe32(d.data()), ProjectField::DebugFrequency);
        return true;
      case record::kDebugBaudDelay:
        debugRecord(DebugVariable::BaudDelay, readLe32(d.data()), ProjectField::DebugBaudDelay);
        return true;
      case record::kDebug7FSize:
        debugRecord(DebugVariable::SyncBurst, readLe32(d.data()), ProjectField::Debug7FSize);
        return true;
      case record::kUserKey:
        std::copy(d.begin(), d.end(), p.encryption.key.begin());
        // The key is saved only while its update box is checked.
        p.encryption.keyPresent = true;
        p.encryption.updateKey = true;
        mark(ProjectField::UserKey);
        return true;
      case record::kEeprom:
        p.eeprom.bytes.assign(d.begin(), d.end());
        p.eeprom.sourcePath.clear();
        mark(ProjectField::Eeprom);
        return true;
      case record::kCode:
        p.code.bytes.assign(d.begin(), d.end());
        p.code.sourcePath.clear();
        mark(ProjectField::Code);
        return true;
      case record::kReleaseBlock:
        r_.releaseBlock.assign(d.begin(), d.end());
        mark(ProjectField::ReleaseBlock);
        return true;
      default:
        return true;  // a type this program does not know: skipped by its length
    }
  }

  static constexpr size_t kAnySize = static_cast<size_t>(-1);
  static constexpr size_t kMaxVersionText = 64;

  // Returns kAnySize for types of variable length and for unknown ones. The variable types that
  // are read check their own length in apply or in its helpers before they index the data.
  size_t fixedSize(uint8_t type) const {
    switch (type) {
      case record::kEnd:
        return 0;
      case record::kModel:
      case record::kFrequency:
      case record::kDebugFrequency:
      case record::kDebugBaudDelay:
      case record::kDebug7FSize:
        return 4;
      case record::kOptions:
        return HardwareOptions::kPanelBytes;
      case record::kSerialNumbers:
        return serialNumberRecordSize(r_.version);
      case record::kRs485:
        return 6;
      case record::kEncryptedCode:
      case record::kPins:
      case record::kBeepOff:
      case record::kExchangeArea:
        return 1;
      case record::kBoard:
        return 10;
      case record::kUserKey:
        return kUserKeySize;
      default:
        return kAnySize;
    }
  }

  // Two texts, each ended by a zero, and the time limit.
  bool lineCommands(Data d) {
    const auto firstEnd = std::find(d.begin(), d.end(), uint8_t{0});
    const auto secondEnd =
        firstEnd == d.end() ? d.end() : std::find(firstEnd + 1, d.end(), uint8_t{0});
    if (secondEnd == d.end() || d.end() - secondEnd != 5)
      return wrongLength(record::kLineCommands, d.size());
    LineCommands& c = r_.data.commands;
    c.chipData.assign(d.begin(), firstEnd);
    c.onResult.assign(firstEnd + 1, secondEnd);
    const uint32_t timeout = readLe32(&*(secondEnd + 1));
    c.timeoutSeconds = timeout >= 1 && timeout <= kMaxCommandTimeoutS ? static_cast<int>(timeout)
                                                                      : kDefaultCommandTimeoutS;
    mark(ProjectField::LineCommands);
    return true;
  }

  // A known model other than the one selected now is a model change, which empties both
  // buffers; an unknown key leaves the model as it is.
  void selectModel(ModelKey key) {
    const ModelRecord* row = models_.findByKey(key);
    if (!row) return;
    // Rows are compared by address, so a repeated record for the same model keeps the buffers. A
    // record for another model drops code and EEPROM data read before it, which is why the writer
    // puts the model ahead of both.
    if (row != model_) {
      model_ = row;
      ClearBuffer(r_.data.code);
      ClearBuffer(r_.data.eeprom);
      r_.fields.remove(ProjectField::Code);
      r_.fields.remove(ProjectField::Eeprom);
    }
    r_.data.modelKey = key;
    r_.data.modelName = row->name;
    mark(ProjectField::Model);
  }

  bool counters(Data d) {
    // The version decides the layout: 128-bit numbers from 6.20 on, 64-bit before, with the
    // format bytes from 6.19 on.
    const size_t width = r_.version >= kProjectVersion ? 16 : 8;
    // One channel takes 1 + 4 + 16 + 4 + 16 = 41 bytes in the wide layout and 25 in the narrow
    // one. Two channels and two format bytes make 84 or 52, and without the format bytes the
    // narrow record is 50. apply has already matched the size to the version.
    const size_t channelSize = 1 + 4 + width + 4 + width;
    auto channel = [&](const uint8_t* c, IncrementCounter& out, uint32_t maxLength) {
      out.enabled = c[0] != 0;
      out.length = clampCounterLength(readLe32(c + 1), maxLength);
      out.value = read128(c + 5, width);
      out.address = readLe32(c + 5 + width);
      out.increment = read128(c + 9 + width, width);
    };
    SerialNumberSettings& s = r_.data.serialNumbers;
    channel(d.data(), s.code, kCodeCounterMaxLength);
    channel(d.data() + channelSize, s.eeprom, kEepromCounterMaxLength);
    // Only the 50-byte record ends right after the two channels; its formats are then set to 0.
    const bool formats = d.size() > 2 * channelSize;
    s.code.format = formats ? d[2 * channelSize] : 0;
    s.eeprom.format = formats ? d[2 * channelSize + 1] : 0;
    // Only this layout stores the EEPROM field with the code size added; older files are taken
    // as stored.
    if (width == 16) s.eeprom.address -= model_ ? model_->codeSize : 0;
    mark(ProjectField::SerialNumbers);
    return true;
  }

  // A count byte and that many command bytes at d[at], if they fit.
  static bool command(Data d, size_t& at, std::vector<uint8_t>& out) {
    // The first test keeps the subtraction from wrapping. On failure at and out are unchanged; on
    // success at moves past the command, ready for the next one.
    if (at >= d.size() || d[at] > d.size() - at - 1) return false;
    const size_t n = d[at];
    out.assign(d.begin() + static_cast<std::ptrdiff_t>(at + 1),
               d.begin() + static_cast<std::ptrdiff_t>(at + 1 + n));
    at += 1 + n;
    return true;
  }

  // Needs at least seven bytes; both callers check this before they get here.
  static ExchangeLine lineOf(Data d) { return ExchangeLine{readLe32(&d[1]), d[5], d[6]}; }

  bool selfDefine(Data d) {
    constexpr size_t kHead = 7;  // enabled, baud, parity, stop; then the count
    size_t at = kHead;
    // The work is done on a copy, so a damaged record leaves the earlier settings whole.
    SelfDefineCommand s = r_.data.selfDefine;
    // The command must end exactly at the end of the data: with a count of 3 the record has to be
    // 7 + 1 + 3 = 11 bytes.
    if (d.size() <= kHead || !command(d, at, s.command) || at != d.size()) {
      return wrongLength(record::kSelfDefine, d.size());
    }
    s.enabled = d[0] != 0;
    s.line = lineOf(d);
    r_.data.selfDefine = std::move(s);
    mark(ProjectField::SelfDefine);
    return true;
  }

  bool userExchange(Data d) {
    constexpr size_t kHead = 12;  // enabled, baud, parity, stop, size, first address
    size_t at = kHead;
    UserExchange u = r_.data.userExchange;
    // The tests run from left to right, and the first command moves at to the count byte of the
    // second. Swapping them would swap the two commands.
    if (d.size() <= kHead || !command(d, at, u.readCommand) || !command(d, at, u.resetCommand) ||
        at != d.size()) {
      return wrongLength(record::kUserExchange, d.size());
    }
    u.enabled = d[0] != 0;
    u.line = lineOf(d);
    u.size = d[7];
    // First address 0x100 and size 4 give 0x103. A size of 0 gives the address before the first;
    // the arithmetic is unsigned, and the writer's reverse step restores the stored value even if
    // it wrapped.
    u.address = readLe32(&d[8]) + u.size - 1;  // the page shows the last byte's address
    r_.data.userExchange = std::move(u);
    mark(ProjectField::UserExchange);
    return true;
  }

  Data in_;
  const ModelTable& models_;
  const ModelRecord* model_;  // the model selected at this point of the reading
  ProjectReadResult& r_;
  size_t at_ = 0;  // offset of the record being applied
};

bool startsWith(Data bytes, std::span<const uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

// The leading bytes alone choose the reader. The result is returned in every case, so a caller
// must look at error to tell a complete reading from one that stopped partway.
ProjectReadResult readProject(std::span<const uint8_t> bytes, const ModelTable& models,
                              ModelKey currentModel) {
  ProjectReadResult r;
  const std::span<const uint8_t> legacy(
      reinterpret_cast<const uint8_t*>(kLegacyProjectHeader.data()), kLegacyProjectHeader.size());
  if (startsWith(bytes, kProjectMagic)) {
    r.format = ProjectFormat::Binary;
    StreamReader(bytes, models, currentModel, r).run();
  } else if (startsWith(bytes, legacy)) {
    r.format = ProjectFormat::Legacy;
    readLegacyProject(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      models, r);
  } else {
    r.error = ProjectError{ProjectErrorKind::NotAProject, 0, -1, formatPair(t::kNotAProject)};
  }
  return r;
}

}  // namespace vor
