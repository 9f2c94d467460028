// Legacy text projects: each line is matched at its start; unknown lines are ignored and odd
// values are read as far as they make sense, never failing the whole file.
#include "project/LegacyProject.h"

#include <algorithm>
#include <array>

#include "options/OptionItems.h"
#include "support/HexBytes.h"

namespace vor {
namespace {

using Id = OptionItemId;

// Lines end at LF, at CR, or at CR LF taken together.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    const size_t end = std::min(text_.find_first_of("\r\n", at_), text_.size());
    line = text_.substr(at_, end - at_);
    at_ = end + 1;
    if (end < text_.size() && text_[end] == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
    return true;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// Pairs of hexadecimal digits up to the first that is not one, at most kMaxLegacyBufferBytes.
std::vector<uint8_t> hexPairs(std::string_view line) {
  std::vector<uint8_t> out;
  out.reserve(std::min(line.size() / 2, kMaxLegacyBufferBytes));
  for (size_t i = 0; i + 1 < line.size() && out.size() < kMaxLegacyBufferBytes; i += 2) {
    const int hi = hexValue(line[i]);
    const int lo = hexValue(line[i + 1]);
    if (hi < 0 || lo < 0) break;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return out;
}

std::string_view skipBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Numbers as strtoul reads them: leading blanks, then digits up to the first other character;
// too large a number gives the largest one.
uint32_t number(std::string_view s, int radix) {
  uint64_t v = 0;
  for (char c : skipBlanks(s)) {
    const int d = hexValue(c);
    if (d < 0 || d >= radix) break;
    v = std::min<uint64_t>(v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d), 0xFFFFFFFF);
  }
  return static_cast<uint32_t>(v);
}

// A decimal number of any length, kept modulo 2^128 as the counters keep theirs.
Uint128 decimal128(std::string_view s) {
  std::array<uint32_t, 4> w{};  // least significant word first
  for (char c : skipBlanks(s)) {
    if (c < '0' || c > '9') break;
    uint64_t carry = static_cast<uint64_t>(c - '0');
    for (uint32_t& x : w) {
      const uint64_t t = uint64_t{x} * 10 + carry;
      x = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
  }
  return Uint128{uint64_t{w[1]} << 32 | w[0], uint64_t{w[3]} << 32 | w[2]};
}

struct OptionLine {
  std::string_view key;
  std::array<Id, 2> items;  // the second one only where it differs from the first
};

// Each check line sets its items on when the character after the key is 'T'.
constexpr std::array<OptionLine, 13> kCheckLines{{
    {"Double_speed_YES: ", {Id::DoubleSpeed, Id::DoubleSpeedOnly}},
    {"AUX_RAM_Enable_YES: ", {Id::InternalXram, Id::InternalXram}},
    {"Reset_Close_WDT_NO: ", {Id::WatchdogStopOnlyPowerDown, Id::WatchdogStopOnlyPowerDown}},
    {"P4_5_As_ALE_NO: ", {Id::AleAsP45, Id::AleAsP45}},
    {"Interior_Oscillate: ", {Id::ClockSource, Id::ClockSource}},
    {"P4_7_As_RESET_NO: ", {Id::ResetPinAsIo, Id::ResetPinAsIo}},
    {"P10_P11_00_Download: ", {Id::P32P33Condition, Id::P10P11Condition}},
    {"Clear_EEPROM_00H: ", {Id::EraseEeprom, Id::EraseEeprom}},
    {"Clear_EEPROM_FFH: ", {Id::EraseEeprom, Id::EraseEeprom}},
    {"Power_On_Run_WDT_YES: ", {Id::WatchdogAtPowerOn, Id::WatchdogAtPowerOn}},
    {"Idle_Run_WDT_YES: ", {Id::WatchdogIdleStop, Id::WatchdogIdleStop}},
    {"LowU_Unwrite_YES: ", {Id::InhibitEepromLowVoltage, Id::InhibitEepromLowVoltage}},
    {"EN810_200mS_YES: ", {Id::LongerPowerOn, Id::LongerPowerOn}},
}};

class LegacyReader {
 public:
  LegacyReader(const ModelTable& models, ProjectReadResult& r) : models_(models), r_(r) {}

  void run(std::string_view text) {
    Lines lines(text);
    std::string_view line;
    while (lines.next(line)) {
      std::string_view v;
      if (after(line, "MCU_Type: ", v)) {
        selectModel(v);
      } else if (line.starts_with("END")) {
        std::string_view data;
        if (lines.next(data)) buffer(r_.data.code, ProjectField::Code, data);
      } else if (line.starts_with("data_buffer_check_sum: ")) {
        std::string_view data;
        if (lines.next(data)) buffer(r_.data.eeprom, ProjectField::Eeprom, data);
      } else if (!counterLine(line)) {
        optionLine(line);  // or a line this program does not know, ignored
      }
    }
  }

 private:
  static bool after(std::string_view line, std::string_view key, std::string_view& rest) {
    if (!line.starts_with(key)) return false;
    rest = line.substr(key.size());
    return true;
  }

  void selectModel(std::string_view name) {
    const ModelRecord* row = models_.findByName(name);
    if (!row) return;  // a name no model has: the current model stays
    // Choosing the model runs the model change, which empties both buffers.
    ClearBuffer(r_.data.code);
    ClearBuffer(r_.data.eeprom);
    r_.fields.remove(ProjectField::Code);
    r_.fields.remove(ProjectField::Eeprom);
    r_.data.modelKey = row->key();
    r_.data.modelName = row->name;
    r_.fields.add(ProjectField::Model);
  }

  void buffer(DataBuffer& b, ProjectField field, std::string_view data) {
    b.bytes = hexPairs(data);
    b.sourcePath.clear();
    r_.fields.add(field);
  }

  bool counterLine(std::string_view line) {
    static constexpr std::array<std::string_view, 2> kPrefix{"Auto_Increase", "Data_Increase"};
    for (size_t ch = 0; ch < kPrefix.size(); ++ch) {
      if (!line.starts_with(kPrefix[ch])) continue;
      IncrementCounter& c = ch == 0 ? r_.data.serialNumbers.code : r_.data.serialNumbers.eeprom;
      const uint32_t maxLength = ch == 0 ? kCodeCounterMaxLength : kEepromCounterMaxLength;
      const std::string_view rest = line.substr(kPrefix[ch].size());
      std::string_view v;
      if (after(rest, "_Enable: ", v)) {
        c.enabled = !v.empty() && v[0] == '1';
      } else if (after(rest, "_Address: ", v)) {
        c.address = number(v, 16);
      } else if (after(rest, "_Bytes: ", v)) {
        // The address line names the field's last byte; the field starts length - 1 before.
        c.length = clampCounterLength(number(v, 10), maxLength);
        c.address = c.address >= c.length - 1 ? c.address - (c.length - 1) : 0;
      } else if (after(rest, "_Next: ", v)) {
        c.value = decimal128(v);
      } else if (after(rest, ": ", v)) {
        c.increment = decimal128(v);
      } else {
        return false;
      }
      r_.fields.add(ProjectField::SerialNumbers);
      return true;
    }
    return false;
  }

  void edit(Id id, int value) {
    r_.legacyOptions.push_back(OptionEdit{static_cast<uint16_t>(id), value});
  }

  bool optionLine(std::string_view line) {
    std::string_view v;
    auto on = [&v]() { return !v.empty() && v[0] == 'T' ? 1 : 0; };
    for (const OptionLine& o : kCheckLines) {
      if (!after(line, o.key, v)) continue;
      edit(o.items[0], on());
      if (o.items[1] != o.items[0]) edit(o.items[1], on());
      return true;
    }
    if (after(line, "Half_Gain_NO: ", v)) {
      edit(Id::OscillatorGain, on());
      edit(Id::ReduceGain, 1 - on());
    } else if (after(line, "LowU_Reset_YES: ", v)) {
      edit(Id::Reset2Detect, on());
      edit(Id::LevelList, on());  // the low-voltage level list: entry 1 when on, 0 when off
    } else if (after(line, "WDT_Prescalar: ", v)) {
      edit(Id::WatchdogPrescaler, static_cast<int>(std::min<uint32_t>(number(v, 10), 255)));
    } else if (after(line, "RC30K_Divder: ", v)) {
      edit(Id::OscillatorStable, static_cast<int>(std::min<uint32_t>(number(v, 10), 255)));
    } else {
      return false;
    }
    return true;
  }

  const ModelTable& models_;
  ProjectReadResult& r_;
};

}  // namespace

void readLegacyProject(std::string_view text, const ModelTable& models, ProjectReadResult& r) {
  LegacyReader(models, r).run(text);
}

}  // namespace vor
