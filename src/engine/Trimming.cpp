/*
 * Trims the chip's RC oscillator to the frequency the user asked for. trim() picks one of three
 * procedures by the model's generation. They share a pattern: measure() sends trim settings, the
 * chip answers with a count for each, countToHz turns counts into frequencies, and a second, finer
 * round around an interpolated value supplies the setting nearest the target. The chosen bytes
 * land in ctx.target.trim, and trim() then stores the reached frequency and its error. An
 * impossible frequency ends the step through garbledAnswer.
 */
#include "engine/Trimming.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Generation.h"
#include "engine/GenerationHooks.h"
#include "engine/StepTimer.h"
#include "engine/Wait.h"

namespace vor {

namespace {

constexpr MessagePair kAdjusting{"Adjusting frequency ...", "开始调节频率 ..."};
constexpr MessagePair kSkipped{" Skipped !!!", " 跳过 !!!"};
constexpr MessagePair kElapsed{"\t\t\t[%.3f\"]\r\n", "\t\t\t[%.3f\"]\r\n"};
constexpr MessagePair kAdjusted{"Adjusted frequency: %.3fMHz (%.3f%%)\r\n",
                                "调节后的频率: %.3fMHz (%.3f%%)\r\n"};

constexpr MessagePair kGarbledMeasurement{
    " The chip measured a frequency no chip can run at: the answer is garbled .\r\n",
    " 芯片测得的频率不可能出现: 应答数据已损坏 .\r\n"};

constexpr uint8_t kEarlyTrimCommand = 0x65;
constexpr uint8_t kMeasureCommand = 0x00;
constexpr int32_t kEarlyFirstTimeoutMs = 2000;
constexpr int32_t kEarlySecondTimeoutMs = 4000;
constexpr int32_t kMeasureTimeoutMs = 5000;
constexpr int kMaxFineMeasurements = 4;

// The reference is the divisor and must not be 0.
double relativeError(double reference, double f) {
  return std::fabs(reference - f) / reference;
}

// Index of the first value nearest the reference.
template <typename Range>
size_t nearest(double reference, const Range& values, size_t from, size_t to) {
  // The bound is a ratio, so 100 means a hundred times the reference. A value that far off never
  // wins, and if none is nearer the result is from. The strict comparison below keeps the first of
  // equal values.
  double bound = 100;
  size_t best = from;
  for (size_t i = from; i < to; ++i) {
    double e = relativeError(reference, static_cast<double>(values[i]));
    if (e < bound) {
      bound = e;
      best = i;
    }
  }
  return best;
}

// Reads a 16-bit count, high byte first: 0x12 0x34 gives 4660. A count that would run past the end
// of the answer reads as 0 instead of reaching outside it.
uint32_t answerCount(const SessionContext& ctx, size_t pos) {
  auto a = ctx.answer();
  if (pos + 1 >= a.size()) return 0;
  return static_cast<uint32_t>(a[pos] << 8 | a[pos + 1]);
}

// Measurement answers come slowly; keep the boot loader awake meanwhile.
StepResult measure(SessionContext& ctx, const std::vector<uint8_t>& request, int32_t timeoutMs,
                   uint8_t expectedCode) {
  auto& link = ctx.link;
  // The early generation differs in its keep-alive byte and gets no pause after it; the others
  // pause 150 ms, and only at a minimum rate of 1200 baud.
  const bool early = hooksOf(ctx.model().traits().generation).trimStrategy() == TrimStrategy::Early;
  uint8_t keepAlive = early ? 0x7F : 0xFE;
  uint32_t pause = (!early && ctx.settings.minBaud == 1200) ? 150 : 0;
  sendFrame(link, request);
  WaitOptions options;
  options.eachRound = [&] {
    // Nothing is sent once an answer has begun to arrive, nor when the link runs through the
    // board.
    if (!ctx.rx.frameInProgress() && !link.viaBoard) {
      link.write(&keepAlive, 1);
      link.rs485Pause(pause);
    }
  };
  StepResult r = awaitFrame(link, ctx.rx, timeoutMs, options);
  if (r != StepResult::Success) return r;
  // A complete frame with another code is a WrongAnswer, so callers may read counts after Success
  // without checking the code again.
  return ctx.rx.answerCode() == expectedCode ? StepResult::Success : StepResult::WrongAnswer;
}

// With skipped set, result is still Success and adjustedHz stays 0, so trim() must test skipped
// before it uses the frequency.
struct TrimResult {
  StepResult result = StepResult::Success;
  bool skipped = false;
  uint32_t adjustedHz = 0;
};

// Turns counts into frequencies and remembers whether one was beyond any chip's clock: a
// garbled answer, which must stop the trim rather than be taken as a plausible wrong value.
class FrequencyReader {
 public:
  // The comparison is made in 64 bits, before the value is narrowed. The flag is never cleared, so
  // a caller can convert a whole batch of counts and test it once afterwards.
  uint32_t operator()(unsigned family, uint32_t count, uint32_t baud) {
    uint64_t hz = countToHz(family, count, baud);
    if (hz > kMaxPlausibleClockHz) {
      garbled = true;
      return 0;
    }
    return static_cast<uint32_t>(hz);
  }
  bool garbled = false;
};

// Leaves the same text in the log and in causeDetail, from where fillReport copies it to the
// report.
TrimResult garbledAnswer(SessionContext& ctx) {
  ctx.log.log(kGarbledMeasurement);
  ctx.causeDetail = std::string(kGarbledMeasurement.in(ctx.log.language()));
  return {StepResult::WrongAnswer, false, 0};
}

// Two rounds: six coarse settings first, then eleven neighbouring trims in the range that came
// nearest. In an answer, the record for setting k starts at 12 + 4k and holds range, trim and a
// two-byte count.
TrimResult trimEarlyFamilies(SessionContext& ctx) {
  auto& t = ctx.target;
  uint32_t target = ctx.settings.targetFrequencyHz;
  uint32_t baud = ctx.settings.minBaud;
  struct Row {
    uint32_t upTo;
    uint8_t h, i, a, b, c, d;
  };
  static constexpr Row kRows[] = {
      {7500000, 0, 0, 0x00, 0x80, 0x80, 0xFF},  {10000000, 0, 1, 0x80, 0xFF, 0x00, 0x80},
      {15000000, 1, 1, 0x00, 0x80, 0x80, 0xFF}, {21000000, 1, 2, 0x80, 0xFF, 0x00, 0x80},
      {31000000, 2, 2, 0x00, 0x80, 0x80, 0xFF}, {UINT32_MAX, 3, 3, 0x00, 0x80, 0x80, 0xB4}};
  // The last row ends at UINT32_MAX, so a row is always found and the dereference is valid. A
  // target of 12 MHz takes the 15 MHz row, whose range byte is 1 * 64 + 24 = 0x58.
  const Row& row = *std::find_if(std::begin(kRows), std::end(kRows),
                                 [&](const Row& r) { return target <= r.upTo; });
  static constexpr uint32_t kWindowLimits[] = {6000000,  8400000,  12000000,
                                               17000000, 24000000, 34000000};
  static constexpr uint8_t kWindows[5][7] = {{0x10, 0x10, 0x14, 0x0E, 0x0C, 0x12, 0x0C},
                                             {0x06, 0x06, 0x08, 0x06, 0x06, 0x06, 0x06},
                                             {0x06, 0x06, 0x06, 0x08, 0x06, 0x06, 0x06},
                                             {0x06, 0x06, 0x06, 0x06, 0x0C, 0x0C, 0x0C},
                                             {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  // Counts the limits below the target, giving 0 to 6 for the seven columns. 12 MHz lies above 6
  // and 8.4 MHz, so it takes column 2; with 2400 baud, row 1, the window is 0x08.
  size_t column = static_cast<size_t>(std::count_if(
      std::begin(kWindowLimits), std::end(kWindowLimits), [&](uint32_t l) { return target > l; }));
  size_t windowRow = baud == 1200 ? 0 : baud == 2400 ? 1 : baud == 4800 ? 2 : baud == 9600 ? 3 : 4;
  uint8_t window = kWindows[windowRow][column];
  // Range byte for the last two coarse settings, which measure near the present clock rather than
  // the target.
  uint8_t e = t.clockHz >= 20000000 ? 0x98 : 0x58;

  // Both rounds start with these bytes; the byte added after them is the number of settings, 6 and
  // then 11.
  std::vector<uint8_t> head = {kEarlyTrimCommand};
  for (size_t i = 51; i <= 57; ++i) head.push_back(t.statusByte(i));
  head.insert(head.end(), {0xFF, 0xFF, window});
  auto rangeH = static_cast<uint8_t>(row.h * 64 + 24),
       rangeI = static_cast<uint8_t>(row.i * 64 + 24);
  std::vector<uint8_t> first = head;
  first.push_back(0x06);
  const TrimSetting coarse[6] = {{row.a, rangeH}, {row.b, rangeH}, {row.c, rangeI},
                                 {row.d, rangeI}, {0x00, e},       {0x80, e}};
  for (const auto& s : coarse) first.insert(first.end(), {s.range, s.trim, 0x02, 0x00});

  TrimResult out;
  out.result = measure(ctx, first, kEarlyFirstTimeoutMs, kEarlyTrimCommand);
  if (out.result != StepResult::Success) return out;
  auto answer = ctx.answer();
  auto at = [&](size_t pos) -> uint8_t { return pos < answer.size() ? answer[pos] : 0; };
  // Positions 32 to 35 are the record of the sixth setting, so trim byte 0 and the clock come from
  // the probe with trim 0x80.
  t.trim[0] = at(33);
  FrequencyReader hz;
  t.clockHz = hz(32, answerCount(ctx, 34), baud);
  std::array<double, 4> x{};
  std::array<uint8_t, 4> trims{}, ranges{};
  for (size_t k = 0; k < 4; ++k) {
    x[k] = hz(32, answerCount(ctx, 14 + 4 * k), baud);
    trims[k] = at(13 + 4 * k);
    ranges[k] = at(12 + 4 * k);
  }
  if (hz.garbled) return garbledAnswer(ctx);
  size_t m = nearest(target, x, 0, 4);
  // The four target records form two pairs, and the members of a pair share a range. The line is
  // drawn through the pair holding the nearest value, since a slope across two ranges would mean
  // nothing.
  size_t p = m <= 1 ? 0 : 2, q = p + 1;
  // Slope in Hz per trim step. Equal trims or equal frequencies are replaced by 1 so that neither
  // division is by zero.
  double slope = trims[q] == trims[p] ? 1.0 : (x[q] - x[p]) / (trims[q] - trims[p]);
  if (slope == 0) slope = 1.0;
  // Solves the line for the target. With 11.0 MHz at trim 0 and 12.28 MHz at 128 the slope is
  // 10000; a target of 11.5 MHz gives trim 50, so the sweep runs from 45 to 55.
  double base = target + std::trunc(trims[p] * slope) - x[p];
  // The upper limit of 244 keeps start + 10 within a byte.
  int start = std::clamp(static_cast<int>(std::trunc(base / slope)) - 5, 0, 244);
  uint8_t range = ranges[p];

  std::vector<uint8_t> second = head;
  second.push_back(0x0B);
  for (int k = 0; k <= 10; ++k)
    second.insert(second.end(), {range, static_cast<uint8_t>(start + k), 0x02, 0x00});
  out.result = measure(ctx, second, kEarlySecondTimeoutMs, kEarlyTrimCommand);
  if (out.result != StepResult::Success) return out;
  // The lambda at() captured this variable by reference, so from here on it reads the second
  // answer.
  answer = ctx.answer();
  // The eleven settings were sent with one range, so the first record's range byte serves for
  // whichever trim wins.
  t.trim[3] = at(12);
  std::array<uint32_t, 11> y{};
  for (size_t k = 0; k < 11; ++k) y[k] = hz(32, answerCount(ctx, 14 + 4 * k), baud);
  if (hz.garbled) return garbledAnswer(ctx);
  double bound = 100;
  out.adjustedHz = target;
  for (size_t k = 0; k < 11; ++k) {
    double err = relativeError(target, y[k]);
    if (err < bound) {
      bound = err;
      out.adjustedHz = y[k];
      t.trim[2] = at(13 + 4 * k);
    }
  }
  return out;
}

// For this family the oscillator runs at a multiple of the target and is divided down. The first
// request measures the two ends, trim 0 in range 0 and trim 255 in range 3, and dividerGuess works
// out divider and trim from them.
TrimResult trimFamily58(SessionContext& ctx) {
  auto& t = ctx.target;
  uint32_t target = ctx.settings.targetFrequencyHz;
  uint32_t baud = ctx.settings.minBaud;
  TrimResult out;
  out.result = measure(ctx, {kMeasureCommand, 0x02, 0x00, 0x00, 0xFF, 0x03}, kMeasureTimeoutMs,
                       kMeasureCommand);
  if (out.result != StepResult::Success) return out;
  FrequencyReader hz;
  uint32_t f0 = hz(58, answerCount(ctx, 2), baud);
  uint32_t f1 = hz(58, answerCount(ctx, 4), baud);
  if (hz.garbled) return garbledAnswer(ctx);
  DividerGuess dg = dividerGuess(target, f0, f1);
  // Keeps g - 1 and g + 1 within a byte.
  uint32_t g = std::clamp<uint32_t>(dg.guess, 1, 254);
  std::vector<uint8_t> request = {kMeasureCommand, 0x0C};
  std::array<TrimSetting, 12> settings{};
  // Three trims around the guess, each in four ranges: g = 100 gives 99, 100 and 101 with ranges 0
  // to 3.
  for (size_t i = 0; i < 12; ++i) {
    settings[i] = {static_cast<uint8_t>(g - 1 + i / 4), static_cast<uint8_t>(i % 4)};
    request.insert(request.end(), {settings[i].trim, settings[i].range});
  }
  out.result = measure(ctx, request, kMeasureTimeoutMs, kMeasureCommand);
  if (out.result != StepResult::Success) return out;
  // Distances are compared before division, so the target is scaled up by the divider instead.
  int64_t wanted = static_cast<int64_t>(dg.divider) * target;
  size_t best = 0;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  std::array<uint32_t, 12> f{};
  for (size_t i = 0; i < 12; ++i) {
    f[i] = hz(58, answerCount(ctx, 2 + 2 * i), baud);
    int64_t d = std::llabs(wanted - static_cast<int64_t>(f[i]));
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  if (hz.garbled) return garbledAnswer(ctx);
  out.adjustedHz = f[best] / dg.divider;
  t.trim[2] = settings[best].trim;
  // Divider and range share one byte, the range in the low two bits: divider 3 with range 2 gives
  // 14. The largest divider, 63, gives at most 255.
  t.trim[3] = static_cast<uint8_t>(dg.divider * 4 + (settings[best].range & 0x03));
  return out;
}

// Trims two clocks at once: the target frequency, and the chip's present clock, for which trim
// bytes 0 and 1 are found. A coarse round over the ranges places both, then fine rounds measure
// six settings for each.
TrimResult trimCurrentFamilies(SessionContext& ctx) {
  auto& t = ctx.target;
  int64_t target = ctx.settings.targetFrequencyHz;
  int64_t clock = t.clockHz;
  uint32_t baud = ctx.settings.minBaud;
  unsigned family = ctx.model().family();
  TrimResult out;

  std::array<TrimSetting, 12> coarse = coarseSettings();
  std::vector<uint8_t> request = {kMeasureCommand, 0x0B};
  for (const auto& s : coarse) request.insert(request.end(), {s.trim, s.range});
  out.result = measure(ctx, request, kMeasureTimeoutMs, kMeasureCommand);
  if (out.result != StepResult::Success) return out;
  std::array<int64_t, 12> f{};
  FrequencyReader hz;
  for (size_t i = 0; i < 12; ++i) f[i] = hz(family, answerCount(ctx, 2 + 2 * i), baud);
  if (hz.garbled) return garbledAnswer(ctx);
  // The last point is extrapolated rather than taken from the answer, in line with the 11 in the
  // request: 20 and 26 MHz at points 9 and 10 give 32 MHz. fineSettings needs it as the upper end
  // of its last segment.
  f[11] = 2 * f[10] - f[9];
  // Testing f[0] first prevents a division by zero. The integer quotient then demands that the top
  // be at least three times the bottom: 5 to 14 MHz gives 1 and is skipped, 5 to 15 MHz gives 2
  // and goes on.
  if (f[0] <= 0 || (f[11] - f[0]) / f[0] < 2) {
    ctx.log.log(kSkipped);
    out.skipped = true;
    return out;
  }

  std::array<TrimSetting, 12> fine{};
  auto forTarget = fineSettings(target, f, coarse);
  auto forClock = fineSettings(clock, f, coarse);
  std::copy(forTarget.begin(), forTarget.end(), fine.begin());
  std::copy(forClock.begin(), forClock.end(), fine.begin() + 6);

  // Moves a group of six by five steps when the reference lies outside what it measured.
  auto shift = [&](size_t first, int64_t reference) {
    // Only the trims move, not the range, and they stop at the ends of a byte: 248 to 253 becomes
    // 253, 254 and then four times 255.
    size_t last = first + 5;
    if (reference > f[last] && fine[last].trim < 255) {
      for (size_t i = first; i <= last; ++i)
        fine[i].trim = static_cast<uint8_t>(std::min(fine[i].trim + 5, 255));
      return true;
    }
    if (reference < f[first] && fine[first].trim > 0) {
      for (size_t i = first; i <= last; ++i)
        fine[i].trim = static_cast<uint8_t>(std::max(fine[i].trim - 5, 0));
      return true;
    }
    return false;
  };
  for (int measurement = 1;; ++measurement) {
    request = {kMeasureCommand, 0x0C};
    for (const auto& s : fine) request.insert(request.end(), {s.trim, s.range});
    out.result = measure(ctx, request, kMeasureTimeoutMs, kMeasureCommand);
    if (out.result != StepResult::Success) return out;
    for (size_t i = 0; i < 12; ++i) f[i] = hz(family, answerCount(ctx, 2 + 2 * i), baud);
    if (hz.garbled) return garbledAnswer(ctx);
    // Both calls are made before the test; joined by || in one expression, the second group would
    // stay put whenever the first one moved.
    bool changedTarget = shift(0, target);
    bool changedClock = shift(6, clock);
    if ((!changedTarget && !changedClock) || measurement >= kMaxFineMeasurements) break;
  }
  // The indices count from the start of f, also for the second group, so no offset of 6 is added.
  size_t i1 = nearest(static_cast<double>(target), f, 0, 6);
  size_t i2 = nearest(static_cast<double>(clock), f, 6, 12);
  out.adjustedHz = static_cast<uint32_t>(f[i1]);
  t.trim[2] = fine[i1].trim;
  t.trim[3] = fine[i1].range;
  t.clockHz = static_cast<uint32_t>(f[i2]);
  t.trim[0] = fine[i2].trim;
  t.trim[1] = fine[i2].range;
  return out;
}

}  // namespace

// 1200 baud and any rate not listed take the default factor.
uint32_t earlyTrimFactor(uint32_t minBaud) {
  switch (minBaud) {
    case 115200:
      return 2101;
    case 57600:
      return 2080;
    case 38400:
      return 2075;
    case 28800:
      return 2072;
    case 19200:
      return 2070;
    case 14400:
    case 9600:
      return 2068;
    case 4800:
      return 2066;
    case 2400:
      return 2063;
    default:
      return 2061;
  }
}

// Works in 64 bits because a count of 65535 at 115200 baud gives a product beyond 32 bits. For an
// early family at 2400 baud, 2900 gives (5800 + 6) * 2063 = 11977778 Hz; for the others, 10000 at
// 2400 baud gives 12 MHz.
uint64_t countToHz(unsigned family, uint32_t count, uint32_t minBaud) {
  uint64_t c = count;
  if (isEarlyTrimFamily(family)) return (c * minBaud / 1200 + 6) * earlyTrimFactor(minBaud);
  return c * minBaud / 2;
}

// Three trims in each range, with range bytes falling 192, 128, 64, 0. The twelfth entry is
// replaced by zeros, matching the point that trimCurrentFamilies extrapolates.
std::array<TrimSetting, 12> coarseSettings() {
  static constexpr uint8_t kTrims[3] = {0x00, 0x80, 0xFF};
  std::array<TrimSetting, 12> s{};
  for (size_t i = 0; i < 12; ++i) s[i] = {kTrims[i % 3], static_cast<uint8_t>((3 - i / 3) * 64)};
  s[11] = {0x00, 0x00};
  return s;
}

// Finds the segment of the coarse curve holding x, interpolates the trim and returns six
// neighbours from t - 3 to t + 2. Segments starting at 2, 5 and 8 are never chosen, because they
// would join two different ranges; an x in such a gap goes to the next range and ends at its
// lowest trims.
std::array<TrimSetting, 6> fineSettings(int64_t x, const std::array<int64_t, 12>& f,
                                        const std::array<TrimSetting, 12>& coarse) {
  size_t g = x <= f[1]    ? 0
             : x <= f[2]  ? 1
             : x <= f[4]  ? 3
             : x <= f[5]  ? 4
             : x <= f[7]  ? 6
             : x <= f[8]  ? 7
             : x <= f[10] ? 9
                          : 10;
  uint8_t range = coarse[g].range;
  int64_t span = f[g + 1] - f[g];
  if (span == 0) span = 1;
  int64_t t;
  // Segments 1, 4, 7 and 10 start at trim 128, the others at 0. An x halfway along gives 64 in a
  // lower half and 191 in an upper one.
  if (g % 3 != 0) {
    t = std::min<int64_t>((x - f[g]) * 127 / span + 128, 253);
  } else {
    t = std::max<int64_t>((x - f[g]) * 128 / span, 3);
  }
  // Keeps t - 3 and t + 2 within 0 to 255, so the casts below lose nothing.
  t = std::clamp<int64_t>(t, 3, 253);
  std::array<TrimSetting, 6> out{};
  for (int k = 0; k < 6; ++k)
    out[static_cast<size_t>(k)] = {static_cast<uint8_t>(t - 3 + k), range};
  return out;
}

// Takes the smallest divider whose multiple of the target reaches f0. For a 6 MHz target with f0 =
// 20 MHz and f1 = 45.6 MHz that is 4: 24 MHz lies 4 MHz above f0, a trim step is 100 kHz, and the
// guess is 40.
DividerGuess dividerGuess(uint32_t target, uint32_t f0, uint32_t f1) {
  for (uint32_t v = 1; v < 64; ++v) {
    uint64_t scaled = static_cast<uint64_t>(v) * target;
    if (scaled >= f0) {
      uint32_t step = f1 > f0 ? (f1 - f0) / 256 : 0;
      // A flat response gives no slope: aim at the top of the range.
      uint64_t g = step == 0 ? 255 : (scaled - f0) / step;
      return {v, static_cast<uint32_t>(std::min<uint64_t>(g, 255))};
    }
  }
  // Even 63 times the target stays below f0, so the largest divider is paired with the lowest
  // trim.
  return {63, 0};
}

// Models without RC trimming return at once, with nothing logged or stored. The timer starts after
// the pause, so the logged seconds leave it out.
TrimOutcome trim(SessionContext& ctx) {
  const ModelRecord& model = ctx.model();
  if (!model.rcTrimming()) return {};
  ctx.link.pauseMs(10);
  StepTimer timer(ctx.link.clock());
  ctx.log.log(kAdjusting);
  TrimResult r;
  switch (hooksOf(model.traits().generation).trimStrategy()) {
    case TrimStrategy::Early:
      r = trimEarlyFamilies(ctx);
      break;
    case TrimStrategy::Divided:
      r = trimFamily58(ctx);
      break;
    case TrimStrategy::Current:
      r = trimCurrentFamilies(ctx);
      break;
  }
  // Failure and skip both return before the fields below are written, so an earlier error figure
  // is not replaced by one computed from an adjustedHz of 0.
  if (r.result != StepResult::Success) return {r.result, false};
  if (r.skipped) return {StepResult::Success, true};
  auto& t = ctx.target;
  double target = ctx.settings.targetFrequencyHz;
  t.adjustedFrequencyHz = r.adjustedHz;
  // Signed, in percent: 11.97 MHz reached for 12 MHz is -0.25. An error beyond the tolerance does
  // not stop the session here; trimFailed() judges it when the session's outcome is reported.
  t.trimErrorPercent = (r.adjustedHz - target) / target * 100;
  t.frequencyAdjusted = true;
  ctx.log.logf(kElapsed, timer.seconds());
  ctx.log.logf(kAdjusted, r.adjustedHz / 1e6, t.trimErrorPercent);
  return {};
}

}  // namespace vor
