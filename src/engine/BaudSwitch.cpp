/*
 * Moves the link from the handshake rate to a faster one that the chip's clock can produce.
 * switchBaud has buildBaudCommand choose the rate and pack the timer values, sends the frame,
 * changes the local side through changeLinkBaud and waits for the answer. Three builders make the
 * frame, picked by the chip's generation, and chooseRate serves two of them. The order of rate
 * change and answer depends on the protocol variant, and the target's current rate is recorded
 * only after the last answer.
 */
#include "engine/BaudSwitch.h"

#include <algorithm>
#include <cmath>

#include "engine/Generation.h"
#include "engine/GenerationHooks.h"
#include "engine/StepTimer.h"
#include "engine/Wait.h"

namespace vor {

namespace {

constexpr MessagePair kRehandshaking{"\r\nRe-handshaking ... ", "\r\n正在重新握手 ... "};
constexpr MessagePair kSuccessful{"Successful\t\t\t[%.3f\"]\r\n", "成功\t\t\t[%.3f\"]\r\n"};
constexpr MessagePair kCurrentBaud{"Current Baudrate: %d\r\n", "当前的波特率: %d\r\n"};

constexpr uint8_t kBaudTest = 0x8F;
constexpr uint8_t kBaudClassic = 0x8E;
constexpr uint8_t kBaudNew = 0x01;
constexpr uint32_t kScheme0RateCap = 38400;
constexpr int kVariant0Checks = 5;

uint32_t roundDivisor(double value) {
  return static_cast<uint32_t>(value + 0.5);
}

// Bits above the low 16 are dropped by the cast, so a reload of 65536 would be sent as 0x00 0x00.
uint8_t highByte(uint32_t v) {
  return static_cast<uint8_t>(v >> 8);
}
uint8_t lowByte(uint32_t v) {
  return static_cast<uint8_t>(v);
}

StepResult expectAnswer(SessionContext& ctx, uint8_t code) {
  return awaitAnswer(ctx.link, ctx.rx, kBaudAnswerTimeoutMs, code);
}

// Scheme 2's timer mode follows from how far the clock is above the user's rate.
RateScheme scheme2Mode(double clockHz, uint32_t userMax, uint8_t& mode) {
  // x is the number of clock cycles per bit at the user's rate; max() keeps a rate of 0 from
  // dividing by zero. The first divider that brings the count to 255 or less wins. At 24 MHz and
  // 115200, x is 208.3 and 208.3 / 16 = 13, so 0xC0 is taken. At 2400, x is 10000: 625 and 312.5
  // are too many, 10000 / 192 = 52 fits, so 0x80.
  double x = clockHz / std::max<uint32_t>(userMax, 1);
  struct Mode {
    double divider;
    uint8_t byte;
  };
  static constexpr Mode kModes[] = {{16, 0xC0}, {32, 0x40}, {192, 0x80}};
  for (const Mode& m : kModes) {
    if (x / m.divider <= 255) {
      mode = m.byte;
      return {1.0 / m.divider, 0, 255};
    }
  }
  mode = 0x00;
  return {1.0 / 384, 0, 255};
}

}  // namespace

// Both walks rely on kStandardRates running from fast to slow. The first finds the fastest rate
// that the rounded divisor hits within tolerance, the second the slowest whose divisor stays under
// the limit. At 12 MHz with factor 1/32, 115200 needs 3.26 counts; 3 counts give 125000, an error
// of 0.085 that is held against kBaudTolerance.
uint32_t chooseRate(double clockHz, uint32_t userMax, const RateScheme& scheme) {
  const int n = static_cast<int>(kStandardRates.size());
  std::optional<int> usable;
  for (int i = 0; i < n && !usable; ++i) {
    double divisor = clockHz * scheme.factor / kStandardRates[i];
    if (scheme.minimumDivisor > 0 && divisor < scheme.minimumDivisor) continue;
    uint32_t counts = roundDivisor(divisor);
    // A rate far above what the clock can do rounds to 0 counts, and the next line divides by
    // them.
    if (counts == 0) continue;
    double error = (clockHz * scheme.factor / counts - kStandardRates[i]) / kStandardRates[i];
    if (error > -kBaudTolerance && error < kBaudTolerance) usable = i;
  }
  int slowestFit = n - 1;
  // Stops at index 0 at the latest, so the index stays valid even when no divisor fits. At 24 MHz
  // with factor 1/16 and limit 255, 4800 would need 312.5 counts and is passed over, while 9600
  // needs 156.25 and fits.
  while (slowestFit > 0 && clockHz * scheme.factor / kStandardRates[slowestFit] >= scheme.limit)
    --slowestFit;
  uint32_t floorRate = kStandardRates[slowestFit];
  // No rate within tolerance: the slowest one whose divisor fits keeps the link working.
  if (!usable) return floorRate;
  // The floor wins over the user's maximum: a maximum below it is raised, since its divisor would
  // not fit the timer.
  return std::max(floorRate, std::min(userMax, kStandardRates[*usable]));
}

// The rows must stay in rising order because the first one above the clock is taken. The bound
// itself belongs to the next row: 11059200 gives 0x82 or 0x83, and exactly 24000000 already gives
// 0x80.
uint8_t clockClassCode(unsigned family, uint32_t hz) {
  struct Row {
    uint32_t below;
    uint8_t firstGen, other;
  };
  static constexpr Row kRows[] = {
      {1000000, 0x83, 0x87},  {2000000, 0x83, 0x86},  {3000000, 0x83, 0x85}, {6000000, 0x83, 0x84},
      {12000000, 0x82, 0x83}, {20000000, 0x81, 0x82}, {24000000, 0x81, 0x81}};
  for (const Row& r : kRows)
    if (hz < r.below) return isFirstGenFamily(family) ? r.firstGen : r.other;
  return 0x80;
}

BaudCommand olderBaudCommand(const BaudRequest& in) {
  BaudCommand cmd;
  double clock = in.clockHz;
  const uint32_t userMax = in.userMax;
  uint8_t a = 0, t = 0;
  if (in.baudScheme == 3) {
    cmd.rate = chooseRate(clock, userMax, {1.0 / 32, 2, 65535});
    // The reload is 65536 less the count. For 11059200 Hz at 115200 the count is 3, so the reload
    // is 0xFFFD, a is 0xFF and t is 0xFD.
    uint32_t reload = 65536 - roundDivisor(clock / 32 / cmd.rate);
    a = highByte(reload);
    t = lowByte(reload);
  } else {
    RateScheme s = scheme2Mode(clock, userMax, a);
    cmd.rate = chooseRate(clock, userMax, s);
    t = lowByte(256 - roundDivisor(clock * s.factor / cmd.rate));
  }
  auto b = static_cast<uint8_t>(0xFF - a);
  auto c = static_cast<uint8_t>(std::min(2 * (256 - t), 254));
  // The division is done in whole numbers first, so 2400 gives 2 * 20 = 40 and 9600 gives 160.
  // 115200 would give 1920; the clamp holds it at 250 so that it fits the byte.
  auto d = static_cast<uint8_t>(std::clamp<uint32_t>(in.minBaud / 1200 * 20, 40, 250));
  if (in.firmwareVersion >= kFirmware72) {
    cmd.payload = {kBaudNew, a, t, in.classCode};
  } else {
    cmd.testFirst = true;
    cmd.testPayload = {kBaudTest, a, t, b, c, d, in.classCode};
    cmd.payload = {kBaudClassic, a, t, b, c, d};
  }
  return cmd;
}

BaudCommand earlyTrimBaudCommand(const BaudRequest& in) {
  BaudCommand cmd;
  double clock = in.clockHz;
  const uint32_t clockHz = in.clockHz, userMax = in.userMax;
  bool fast = clockHz >= 20000000;
  uint8_t mode = fast ? 0x98 : 0x58, code = fast ? 0x81 : 0x83;
  uint32_t limit = fast ? 57600 : 28800;
  cmd.rate = userMax == 0 ? limit : std::min(userMax, limit);
  // p is chosen so that q / p stays below 100. At 24 MHz and 57600, q is 416, p is 5 and 416 / 5 =
  // 83, which makes the reload 256 - 83 = 173. A q below 100 is used directly, with p left at 0.
  uint32_t q = clockHz / cmd.rate;
  uint8_t p = 0, reload = 0;
  if (q / 100 == 0) {
    reload = lowByte(0u - q);
  } else {
    p = static_cast<uint8_t>(q / 100 + 1);
    reload = lowByte(0u - q / p);
  }
  auto w = static_cast<uint32_t>(65536 - clock / 1200);
  cmd.payload = {kBaudClassic, mode,       in.trim[0], p,    reload, 0x64,
                 highByte(w),  lowByte(w), code,       0x20, 0xFF,   0x00};
  return cmd;
}

BaudCommand currentBaudCommand(const BaudRequest& in) {
  BaudCommand cmd;
  double clock = in.clockHz;
  const auto& trim = in.trim;
  if (in.baudScheme == 0) {
    // The limit of 43690 leaves room for the second count, which is one and a half times the
    // first: 43690 * 1.5 = 65535. At 24 MHz and 38400 the counts are 625 and 938, sent as 0xFD8F
    // and 0xFC56.
    cmd.rate = std::min(chooseRate(clock, in.userMax, {1, 200, 43690}), kScheme0RateCap);
    uint32_t r = 65536 - roundDivisor(clock / cmd.rate);
    uint32_t m = 65536 - roundDivisor(1.5 * clock / cmd.rate);
    cmd.payload = {kBaudNew,   trim[0],     trim[1],    highByte(r),
                   lowByte(r), highByte(m), lowByte(m), in.classCode};
  } else {
    cmd.rate = chooseRate(clock, in.userMax, {0.25, 0, 65535});
    uint32_t r = 65536 - roundDivisor(clock / 4 / cmd.rate);
    // The two bytes before the class code carry nothing for this scheme.
    cmd.payload = {kBaudNew, trim[0], trim[1], highByte(r), lowByte(r), 0x00, 0x00, in.classCode};
  }
  return cmd;
}

BaudCommand buildBaudCommand(unsigned family, uint8_t baudScheme, uint8_t version, uint32_t clockHz,
                             uint32_t minBaud, uint32_t userMax,
                             const std::array<uint8_t, 4>& trim) {
  // The initializers follow the member order of BaudRequest. The class code is worked out here,
  // once for whichever builder the generation's hook calls.
  const BaudRequest in{
      baudScheme, version, clockHz, minBaud, userMax, trim, clockClassCode(family, clockHz)};
  return hooksOf(traitsOf(family).generation).baudCommand(in);
}

// A configured pause of 0 means that the rate decides.
uint32_t baudChangePauseMs(uint32_t configuredMs, uint32_t minBaud) {
  if (configuredMs > 0) return configuredMs;
  if (minBaud <= 2400) return 200;
  if (minBaud == 4800) return 100;
  if (minBaud == 9600) return 50;
  return 10;
}

// On a direct link only the presence of a confirmation matters: it asks for the pause before the
// port changes. A board does the change itself and gets the code as well.
StepResult changeLinkBaud(SessionContext& ctx, uint32_t rate, std::optional<uint8_t> confirmation) {
  auto& link = ctx.link;
  if (link.viaBoard && ctx.board) return ctx.board->changeTargetBaud(ctx, rate, confirmation);
  if (confirmation) link.pauseMs(baudChangePauseMs(link.tuning.baudDelayMs, link.minBaud));
  link.setBaud(rate);
  return StepResult::Success;
}

StepResult switchBaud(SessionContext& ctx) {
  auto& link = ctx.link;
  auto& t = ctx.target;
  link.pauseMs(10);
  StepTimer timer(link.clock());
  ctx.log.log(kRehandshaking);
  unsigned family = ctx.model().family();
  BaudCommand cmd = buildBaudCommand(family, ctx.model().baudScheme(), t.firmwareVersion, t.clockHz,
                                     ctx.settings.minBaud, ctx.settings.maxBaud, t.trim);
  int variant = t.protocolVariant;
  // The rate is tried out first: the link goes to the new rate, waits for the test answer there
  // and returns to the minimum rate, at which the real command is then sent.
  if (cmd.testFirst) {
    sendFrame(link, cmd.testPayload);
    StepResult r = changeLinkBaud(ctx, cmd.rate, kBaudTest);
    if (r == StepResult::Success) r = expectAnswer(ctx, kBaudTest);
    if (r != StepResult::Success) return r;
    if ((r = changeLinkBaud(ctx, ctx.settings.minBaud, std::nullopt)) != StepResult::Success)
      return r;
  }
  // Set before the command is confirmed, whereas t.currentBaud follows at the end; after a failure
  // the two can differ.
  ctx.fastBaud = cmd.rate;
  sendFrame(link, cmd.payload);
  // Variants up to 2 answer at the new rate, so the link has to change before the wait. Later
  // variants answer at the old rate and the change follows their answer; swapping either order
  // would lose the answer.
  StepResult r = variant <= 2 ? changeLinkBaud(ctx, cmd.rate, kBaudClassic) : StepResult::Success;
  if (r != StepResult::Success) return r;
  uint8_t expected = variant == 0 ? 0x8E : variant <= 2 ? 0x84 : lowNibble(cmd.payload[0]);
  if ((r = expectAnswer(ctx, expected)) != StepResult::Success) return r;
  if (variant >= 3 && (r = changeLinkBaud(ctx, cmd.rate, std::nullopt)) != StepResult::Success)
    return r;
  // Variant 0 has to answer the same frame five times in a row at the new rate; one failure ends
  // the switch.
  if (variant == 0) {
    link.pauseMs(10);
    uint16_t magic = ctx.model().magic;
    for (int i = 0; i < kVariant0Checks; ++i) {
      sendFrame(link, {0x80, 0x00, 0x00, 0x36, 0x01, highByte(magic), lowByte(magic)});
      r = expectAnswer(ctx, 0x80);
      if (r != StepResult::Success) return r;
    }
  }
  t.currentBaud = cmd.rate;
  ctx.log.logf(kSuccessful, timer.seconds());
  ctx.log.logf(kCurrentBaud, static_cast<int>(cmd.rate));
  return StepResult::Success;
}

}  // namespace vor
