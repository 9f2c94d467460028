#include "options/OptionReport.h"

#include <algorithm>
#include <utility>

#include "options/OptionReportTexts.h"
#include "options/VoltageTables.h"
#include "support/Format.h"

namespace vor {
namespace {

namespace r = report_texts;

constexpr uint32_t kAbsentFrequency = 0xFFFFFFFF;
constexpr uint16_t kAbsentCount = 0xFFFF;

double mhz(uint64_t hz) {
  return static_cast<double>(hz) / 1e6;
}

class Lines {
 public:
  void add(const MessagePair& p) { out_.push_back({std::string(p.en), std::string(p.zh)}); }
  template <typename... Args>
  void addf(const MessagePair& format, Args... args) {
    out_.push_back(formatPair(format, args...));
  }
  // Bit k of a byte chooses between two texts.
  void bit(uint8_t byte, int k, const MessagePair& set, const MessagePair& clear) {
    add(((byte >> k) & 1) != 0 ? set : clear);
  }
  void level(const MessagePair& format, std::span<const std::string_view> row, int entry) {
    if (entry < 0 || static_cast<size_t>(entry) >= row.size()) return;
    addf(format, std::string(row[static_cast<size_t>(entry)]).c_str());
  }
  std::vector<OwnedMessage> take() { return std::move(out_); }

 private:
  std::vector<OwnedMessage> out_;
};

// Watchdog lines at a byte: hardware start, prescaler, idle stop, scalar lock.
void watchdogLines(Lines& l, uint8_t wd) {
  l.bit(wd, 5, r::kT17, r::kT18);
  l.addf(r::kV6, 2 << (wd & 0x07));
  l.bit(wd, 3, r::kT19, r::kT20);
  l.bit(wd, 7, r::kT21, r::kT22);
}

void chipIdLine(Lines& l, const std::array<uint8_t, 7>& id) {
  if (std::all_of(id.begin(), id.end(), [&](uint8_t b) { return b == id[0]; })) return;
  l.addf(r::kV9, unsigned{id[0]}, unsigned{id[1]}, unsigned{id[2]}, unsigned{id[3]},
         unsigned{id[4]}, unsigned{id[5]}, unsigned{id[6]});
}

void ircLine(Lines& l, uint32_t hz) {
  if (hz == kAbsentFrequency) {
    l.add(r::kV3);
  } else {
    l.addf(r::kV2b, mhz(hz));
  }
}

void wakeupLine(Lines& l, const OptionModel& m, uint16_t count) {
  if (m.wakeupTimer() && count != kAbsentCount) l.addf(r::kV4, static_cast<double>(count) / 1000.0);
}

// RS485 and password conditions of layouts G and H.
void conditionLines(Lines& l, uint8_t cond, bool withPassword) {
  l.bit(cond, 1, r::kT14, r::kT13);
  l.bit(cond, 2, r::kT38, r::kT39);
  if (withPassword) l.bit(cond, 3, r::kT40, r::kT41);
}

void layoutA(Lines& l, const ChipOptions& c, const ReportContext& ctx) {
  const uint8_t b = c.bytes[1];
  l.addf(r::kV1, mhz(ctx.clockHz));
  l.bit(b, 0, r::kT1, r::kT2);
  l.bit(b, 4, r::kT3, r::kT4);
  l.bit(b, 7, r::kT5, r::kT6);
  l.bit(b, 6, r::kT7, r::kT8);
  l.bit(b, 5, r::kT9, r::kT10);
  l.bit(b, 2, r::kT11, r::kT12);
  l.bit(b, 3, r::kT13, r::kT14);
}

void layoutB(Lines& l, const ChipOptions& c, const ReportContext& ctx) {
  l.addf(r::kV1, mhz(ctx.clockHz));
  l.bit(c.bytes[1], 3, r::kT2, r::kT1);
}

void layoutCD(Lines& l, const OptionModel& m, const ChipOptions& c, const ReportContext& ctx,
              bool layoutC) {
  const auto& b = c.bytes;
  l.bit(b[0], 1, r::kT15, r::kT16);
  l.addf(r::kV1, mhz(ctx.clockHz));
  if (layoutC) {
    l.level(r::kV5, voltageRow(m.is5V() ? 9 : 8), ((b[4] >> 6) & 1) != 0 ? 0 : 1);
  } else {
    l.bit(b[0], 6, r::kT23, r::kT24);
    l.bit(b[4], 6, r::kT25, r::kT26);
    l.bit(b[0], 7, r::kT27, r::kT28);
  }
  watchdogLines(l, b[1]);
  l.bit(b[14], 0, r::kT11, r::kT12);
  l.bit(b[14], 1, r::kT13, r::kT14);
}

void layoutE(Lines& l, const OptionModel& m, const ChipOptions& c, const ReportContext& ctx) {
  const auto& b = c.bytes;
  const int row = panelVoltageRow(m);
  l.bit(b[1], 1, r::kT15, r::kT16);
  l.addf(r::kV1, mhz(ctx.clockHz));
  l.bit(b[1], 6, r::kT23, r::kT24);
  l.bit(b[0], 0, r::kT29, r::kT30);
  const int lvrEntry = ((b[0] >> 6) & 1) != 0 ? 0 : 1;
  const int oscillatorClocks = 4096 << ((b[0] >> 4) & 0x03);
  if (row < 0) {
    l.bit(b[0], 6, r::kT25, r::kT26);  // these detect RESET2 instead
  } else {
    l.level(r::kV5, voltageRow(row), lvrEntry);
    if (m.traits().warmupClocksLine) l.addf(r::kV7, oscillatorClocks);
  }
  l.bit(b[1], 7, r::kT27, r::kT28);
  watchdogLines(l, b[2]);
  l.bit(b[14], 0, r::kT11, r::kT12);
  l.bit(b[14], 1, r::kT13, r::kT14);
  chipIdLine(l, ctx.chipId);
}

void layoutF(Lines& l, const OptionModel& m, const ChipOptions& c, const ReportContext& ctx) {
  const auto& b = c.bytes;
  if (c.identifiedHz) l.addf(r::kV2, mhz(*c.identifiedHz));
  l.bit(b[14], 0, r::kT32, r::kT33);
  l.bit(b[0], 7, r::kT27, r::kT28);
  l.bit(b[0], 4, r::kT29, r::kT31);
  l.bit(b[1], 6, r::kT34, r::kT35);
  l.level(r::kV5b, voltageRow(m.is5V() ? 1 : 0), b[1] & 0x07);
  l.bit(b[1], 7, r::kT36, r::kT37);
  watchdogLines(l, b[2]);
  l.bit(b[14], 1, r::kT13, r::kT14);
  chipIdLine(l, ctx.chipId);
}

void layoutG(Lines& l, const OptionModel& m, const ChipOptions& c, const ReportContext& ctx) {
  const auto& b = c.bytes;
  const uint8_t cond = c.condition();
  ircLine(l, c.ircHz);
  wakeupLine(l, m, c.wakeupCount);
  l.bit(b[0], 1, r::kT23, r::kT24);
  l.bit(cond, 0, r::kT32, r::kT33);
  l.bit(b[0], 7, r::kT28, r::kT27);
  l.bit(b[1], 4, r::kT31, r::kT29);
  l.bit(b[1], 6, r::kT35, r::kT34);
  l.level(r::kV5b, voltageRow(19), 3 - (b[1] & 0x03));
  watchdogLines(l, b[2]);
  conditionLines(l, cond, true);
  l.bit(b[0], 4, r::kT42, r::kT43);
  l.bit(b[0], 5, r::kT44, r::kT45);
  l.bit(b[0], 3, r::kT46, r::kT47);
  chipIdLine(l, ctx.chipId);
}

void layoutH(Lines& l, const OptionModel& m, const ChipOptions& c, const ReportContext& ctx) {
  const auto& b = c.bytes;
  const uint8_t cond = c.condition();
  const FamilyTraits& t = m.traits();
  if ((b[0] & 0x01) != 0) {
    l.add(r::kT16);
    ircLine(l, c.ircHz);
  } else {
    l.add(r::kT15);
    if (c.externalCount != kAbsentCount) {
      l.addf(r::kV1, mhz(uint64_t{c.externalCount} * ctx.handshakeBaud));
    }
  }
  if (t.internalClockBit) l.bit(b[0], 1, r::kT23, r::kT24);
  wakeupLine(l, m, c.wakeupCount);
  l.bit(cond, 0, r::kT32, r::kT33);
  l.bit(b[0], 7, r::kT28, r::kT27);
  l.bit(b[0], 4, r::kT31, r::kT29);
  l.bit(b[1], 6, r::kT35, r::kT34);
  if (t.fourBitVoltageLevel) {
    l.level(r::kV5b, voltageRow(panelVoltageRow(m)), 15 - (b[1] & 0x0F));
  } else {
    l.level(r::kV5b, voltageRow(m.is5V() ? 1 : 0), 7 - (b[1] & 0x07));
  }
  l.bit(b[1], 7, r::kT36, r::kT37);
  if (t.reportsCoreLevel) l.level(r::kV8, cpuCoreRow(t.cpuCoreRow), c.cpuCoreLevel & 0x1F);
  watchdogLines(l, b[2]);
  conditionLines(l, cond, ctx.firmware.version > 0x71);
  l.bit(b[0], 6, r::kT42, r::kT43);
  l.bit(b[0], 5, r::kT44, r::kT45);
  switch (t.pinStatePin) {
    case PinStatePin::P33:
      l.bit(b[0], 3, r::kT48, r::kT49);
      break;
    case PinStatePin::P10:
      l.bit(b[0], 3, r::kT46P10, r::kT47P10);
      break;
    case PinStatePin::P20:
      l.bit(b[0], 3, r::kT46, r::kT47);
      break;
  }
  chipIdLine(l, ctx.chipId);
}

void closingLines(Lines& l, const ReportContext& ctx) {
  const FirmwareVersion& fw = ctx.firmware;
  l.addf(r::kV10, ctx.modelName.c_str());
  const int letter = static_cast<unsigned char>(fw.letter);
  if (fw.third != 0) {
    l.addf(r::kV11, fw.major(), fw.minor(), int{fw.third}, letter);
  } else {
    l.addf(r::kV11b, fw.major(), fw.minor(), letter);
  }
  if (ctx.trimmed && ctx.adjustedHz != 0) {
    l.addf(r::kV12, mhz(ctx.userHz));
    l.addf(r::kV13, mhz(ctx.adjustedHz));
    l.addf(r::kV14, ctx.trimErrorPercent);
  }
  l.add({"\r\n", "\r\n"});
}

}  // namespace

OptionReport::OptionReport(const OptionModel& model, ReportContext context)
    : model_(model), context_(std::move(context)) {}

std::vector<OwnedMessage> OptionReport::current(std::span<const uint8_t> statusPayload) const {
  return lines(
      readStatusOptions(model_, {statusPayload, context_.firmware, context_.handshakeBaud}));
}

std::vector<OwnedMessage> OptionReport::afterWrite(std::span<const uint8_t> sentPayload,
                                                   std::span<const uint8_t> reply) const {
  return lines(
      readWrittenOptions(model_, context_.firmware, sentPayload, reply, context_.adjustedHz));
}

std::vector<OwnedMessage> OptionReport::lines(const ChipOptions& values) const {
  Lines l;
  if (const auto layout = layoutOf(model_)) {
    switch (*layout) {
      case OptionLayout::A:
        layoutA(l, values, context_);
        break;
      case OptionLayout::B:
        layoutB(l, values, context_);
        break;
      case OptionLayout::C:
        layoutCD(l, model_, values, context_, true);
        break;
      case OptionLayout::D:
        layoutCD(l, model_, values, context_, false);
        break;
      case OptionLayout::E:
        layoutE(l, model_, values, context_);
        break;
      case OptionLayout::F:
        layoutF(l, model_, values, context_);
        break;
      case OptionLayout::G:
        layoutG(l, model_, values, context_);
        break;
      case OptionLayout::H:
        layoutH(l, model_, values, context_);
        break;
    }
  }
  closingLines(l, context_);
  return l.take();
}

}  // namespace vor
