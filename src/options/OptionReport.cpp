#include "options/OptionReport.h"

#include <algorithm>
#include <utility>

#include "options/OptionReportTexts.h"
#include "options/VoltageTables.h"
#include "support/Format.h"

namespace vor {
namespace {

namespace r = report_texts;

// Marks an unadjusted oscillator; ircLine() then prints a text in place of the number.
constexpr uint32_t kAbsentFrequency = 0xFFFFFFFF;
constexpr uint16_t kAbsentCount = 0xFFFF;

double mhz(uint64_t hz) {
  return static_cast<double>(hz) / 1e6;
}

// Gathers finished lines in call order, so the order of statements in a layout function is the
// order in the log.
class Lines {
 public:
  void add(const MessagePair& p) { out_.push_back({std::string(p.en), std::string(p.zh)}); }
  // One argument list fills both languages, so their placeholders must agree in order and type.
  template <typename... Args>
  void addf(const MessagePair& format, Args... args) {
    out_.push_back(formatPair(format, args...));
  }
  // Bit k of a byte chooses between two texts.
  void bit(uint8_t byte, int k, const MessagePair& set, const MessagePair& clear) {
    add(((byte >> k) & 1) != 0 ? set : clear);
  }
  // An entry outside the row drops the line instead of reading past the table. The std::string
  // copy gives %s a terminated text, which a string_view does not promise.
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
  l.bit(wd, 5, r::kReportWatchdogNotStartedByHardware, r::kReportWatchdogStartedAtPowerOn);
  l.addf(r::kReportWatchdogPrescaler, 2 << (wd & 0x07));
  l.bit(wd, 3, r::kReportWatchdogCountsInIdle, r::kReportWatchdogStopsInIdle);
  l.bit(wd, 7, r::kReportWatchdogScalarChangeable, r::kReportWatchdogScalarLocked);
}

void chipIdLine(Lines& l, const std::array<uint8_t, 7>& id) {
  if (std::all_of(id.begin(), id.end(), [&](uint8_t b) { return b == id[0]; })) return;
  l.addf(r::kReportChipId, unsigned{id[0]}, unsigned{id[1]}, unsigned{id[2]}, unsigned{id[3]},
         unsigned{id[4]}, unsigned{id[5]}, unsigned{id[6]});
}

void ircLine(Lines& l, uint32_t hz) {
  if (hz == kAbsentFrequency) {
    l.add(r::kReportIrcUnadjusted);
  } else {
    l.addf(r::kReportIrcFrequency, mhz(hz));
  }
}

void wakeupLine(Lines& l, const OptionModel& m, uint16_t count) {
  if (m.wakeupTimer() && count != kAbsentCount)
    l.addf(r::kReportWakeupTimerFrequency, static_cast<double>(count) / 1000.0);
}

// RS485 and password conditions of layouts G and H.
void conditionLines(Lines& l, uint8_t cond, bool withPassword) {
  l.bit(cond, 1, r::kReportEepromErased, r::kReportEepromKept);
  l.bit(cond, 2, r::kReportRs485NotControlled, r::kReportRs485Controlled);
  if (withPassword) l.bit(cond, 3, r::kReportPasswordNotChecked, r::kReportPasswordChecked);
}

void layoutA(Lines& l, const ChipOptions& c, const ReportContext& ctx) {
  const uint8_t b = c.bytes[1];
  l.addf(r::kReportClockFrequency, mhz(ctx.clockHz));
  l.bit(b, 0, r::kReport12TMode, r::kReport6TMode);
  l.bit(b, 4, r::kReportOscillatorGainFull, r::kReportOscillatorGainHalf);
  l.bit(b, 7, r::kReportAnyResetStopsWatchdog, r::kReportOnlyPowerDownStopsWatchdog);
  l.bit(b, 6, r::kReportXramEnabled, r::kReportXramDisabled);
  l.bit(b, 5, r::kReportAleAsAle, r::kReportAleAsIo);
  l.bit(b, 2, r::kReportP10P11Unchecked, r::kReportP10P11LowToDownload);
  l.bit(b, 3, r::kReportEepromKept, r::kReportEepromErased);
}

void layoutB(Lines& l, const ChipOptions& c, const ReportContext& ctx) {
  l.addf(r::kReportClockFrequency, mhz(ctx.clockHz));
  l.bit(c.bytes[1], 3, r::kReport6TMode, r::kReport12TMode);
}

void layoutCD(Lines& l, const OptionModel& m, const ChipOptions& c, const ReportContext& ctx,
              bool layoutC) {
  const auto& b = c.bytes;
  l.bit(b[0], 1, r::kReportClockExternalCrystal, r::kReportClockInternalIrc);
  l.addf(r::kReportClockFrequency, mhz(ctx.clockHz));
  if (layoutC) {
    l.level(r::kReportLvrThreshold, voltageRow(m.is5V() ? 9 : 8), ((b[4] >> 6) & 1) != 0 ? 0 : 1);
  } else {
    l.bit(b[0], 6, r::kReportOscillatorGainHigh, r::kReportOscillatorGainLow);
    l.bit(b[4], 6, r::kReportReset2NoLowVoltageReset, r::kReportReset2ResetsBelow1V33);
    l.bit(b[0], 7, r::kReportPowerOnDelayGeneral, r::kReportPowerOnDelayExtra);
  }
  watchdogLines(l, b[1]);
  l.bit(b[14], 0, r::kReportP10P11Unchecked, r::kReportP10P11LowToDownload);
  l.bit(b[14], 1, r::kReportEepromKept, r::kReportEepromErased);
}

void layoutE(Lines& l, const OptionModel& m, const ChipOptions& c, const ReportContext& ctx) {
  const auto& b = c.bytes;
  const int row = panelVoltageRow(m);
  l.bit(b[1], 1, r::kReportClockExternalCrystal, r::kReportClockInternalIrc);
  l.addf(r::kReportClockFrequency, mhz(ctx.clockHz));
  l.bit(b[1], 6, r::kReportOscillatorGainHigh, r::kReportOscillatorGainLow);
  l.bit(b[0], 0, r::kReportResetPinAsReset, r::kReportResetPinAsIoEarly);
  const int lvrEntry = ((b[0] >> 6) & 1) != 0 ? 0 : 1;
  const int oscillatorClocks = 4096 << ((b[0] >> 4) & 0x03);
  if (row < 0) {
    l.bit(b[0], 6, r::kReportReset2NoLowVoltageReset, r::kReportReset2ResetsBelow1V33);
  } else {
    l.level(r::kReportLvrThreshold, voltageRow(row), lvrEntry);
    if (m.traits().warmupClocksLine) l.addf(r::kReportOscillatorStableClocks, oscillatorClocks);
  }
  l.bit(b[1], 7, r::kReportPowerOnDelayGeneral, r::kReportPowerOnDelayExtra);
  watchdogLines(l, b[2]);
  l.bit(b[14], 0, r::kReportP10P11Unchecked, r::kReportP10P11LowToDownload);
  l.bit(b[14], 1, r::kReportEepromKept, r::kReportEepromErased);
  chipIdLine(l, ctx.chipId);
}

void layoutF(Lines& l, const OptionModel& m, const ChipOptions& c, const ReportContext& ctx) {
  const auto& b = c.bytes;
  if (c.identifiedHz) l.addf(r::kReportOscillatorFrequency, mhz(*c.identifiedHz));
  l.bit(b[14], 0, r::kReportP32P33Unchecked, r::kReportP32P33LowToDownload);
  l.bit(b[0], 7, r::kReportPowerOnDelayGeneral, r::kReportPowerOnDelayExtra);
  l.bit(b[0], 4, r::kReportResetPinAsReset, r::kReportResetPinAsIo);
  l.bit(b[1], 6, r::kReportLowVoltageResets, r::kReportLowVoltageInterrupts);
  l.level(r::kReportLvdThreshold, voltageRow(m.is5V() ? 1 : 0), b[1] & 0x07);
  l.bit(b[1], 7, r::kReportLowVoltageEepromInhibited, r::kReportLowVoltageEepromPermitted);
  watchdogLines(l, b[2]);
  l.bit(b[14], 1, r::kReportEepromKept, r::kReportEepromErased);
  chipIdLine(l, ctx.chipId);
}

void layoutG(Lines& l, const OptionModel& m, const ChipOptions& c, const ReportContext& ctx) {
  const auto& b = c.bytes;
  const uint8_t cond = c.condition();
  ircLine(l, c.ircHz);
  wakeupLine(l, m, c.wakeupCount);
  l.bit(b[0], 1, r::kReportOscillatorGainHigh, r::kReportOscillatorGainLow);
  l.bit(cond, 0, r::kReportP32P33Unchecked, r::kReportP32P33LowToDownload);
  l.bit(b[0], 7, r::kReportPowerOnDelayExtra, r::kReportPowerOnDelayGeneral);
  l.bit(b[1], 4, r::kReportResetPinAsIo, r::kReportResetPinAsReset);
  l.bit(b[1], 6, r::kReportLowVoltageInterrupts, r::kReportLowVoltageResets);
  l.level(r::kReportLvdThreshold, voltageRow(19), 3 - (b[1] & 0x03));
  watchdogLines(l, b[2]);
  conditionLines(l, cond, true);
  l.bit(b[0], 4, r::kReportTxdFollowsRxd, r::kReportTxdIndependent);
  l.bit(b[0], 5, r::kReportTxdPushPull, r::kReportTxdQuasiBidirectional);
  l.bit(b[0], 3, r::kReportP20High, r::kReportP20Low);
  chipIdLine(l, ctx.chipId);
}

void layoutH(Lines& l, const OptionModel& m, const ChipOptions& c, const ReportContext& ctx) {
  const auto& b = c.bytes;
  const uint8_t cond = c.condition();
  const FamilyTraits& t = m.traits();
  if ((b[0] & 0x01) != 0) {
    l.add(r::kReportClockInternalIrc);
    ircLine(l, c.ircHz);
  } else {
    l.add(r::kReportClockExternalCrystal);
    if (c.externalCount != kAbsentCount) {
      l.addf(r::kReportClockFrequency, mhz(uint64_t{c.externalCount} * ctx.handshakeBaud));
    }
  }
  if (t.internalClockBit) l.bit(b[0], 1, r::kReportOscillatorGainHigh, r::kReportOscillatorGainLow);
  wakeupLine(l, m, c.wakeupCount);
  l.bit(cond, 0, r::kReportP32P33Unchecked, r::kReportP32P33LowToDownload);
  l.bit(b[0], 7, r::kReportPowerOnDelayExtra, r::kReportPowerOnDelayGeneral);
  l.bit(b[0], 4, r::kReportResetPinAsIo, r::kReportResetPinAsReset);
  l.bit(b[1], 6, r::kReportLowVoltageInterrupts, r::kReportLowVoltageResets);
  if (t.fourBitVoltageLevel) {
    l.level(r::kReportLvdThreshold, voltageRow(panelVoltageRow(m)), 15 - (b[1] & 0x0F));
  } else {
    l.level(r::kReportLvdThreshold, voltageRow(m.is5V() ? 1 : 0), 7 - (b[1] & 0x07));
  }
  l.bit(b[1], 7, r::kReportLowVoltageEepromInhibited, r::kReportLowVoltageEepromPermitted);
  if (t.reportsCoreLevel)
    l.level(r::kReportCpuCoreLevel, cpuCoreRow(t.cpuCoreRow), c.cpuCoreLevel & 0x1F);
  watchdogLines(l, b[2]);
  conditionLines(l, cond, ctx.firmware.version > 0x71);
  l.bit(b[0], 6, r::kReportTxdFollowsRxd, r::kReportTxdIndependent);
  l.bit(b[0], 5, r::kReportTxdPushPull, r::kReportTxdQuasiBidirectional);
  switch (t.pinStatePin) {
    case PinStatePin::P33:
      l.bit(b[0], 3, r::kReportP33High, r::kReportP33Low);
      break;
    case PinStatePin::P10:
      l.bit(b[0], 3, r::kReportP10High, r::kReportP10Low);
      break;
    case PinStatePin::P20:
      l.bit(b[0], 3, r::kReportP20High, r::kReportP20Low);
      break;
  }
  chipIdLine(l, ctx.chipId);
}

void closingLines(Lines& l, const ReportContext& ctx) {
  const FirmwareVersion& fw = ctx.firmware;
  l.addf(r::kReportModel, ctx.modelName.c_str());
  const int letter = static_cast<unsigned char>(fw.letter);
  if (fw.third != 0) {
    l.addf(r::kReportFirmwareThreePart, fw.major(), fw.minor(), int{fw.third}, letter);
  } else {
    l.addf(r::kReportFirmwareTwoPart, fw.major(), fw.minor(), letter);
  }
  if (ctx.trimmed && ctx.adjustedHz != 0) {
    l.addf(r::kReportSetFrequency, mhz(ctx.userHz));
    l.addf(r::kReportAdjustedFrequency, mhz(ctx.adjustedHz));
    l.addf(r::kReportTrimError, ctx.trimErrorPercent);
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
  // A family without a layout still gets the closing lines.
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
