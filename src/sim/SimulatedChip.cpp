#include "sim/SimulatedChip.h"

#include <algorithm>
#include <cmath>

namespace vor::sim {

namespace {

constexpr uint32_t kCrystalDefaultHz = 11059200;
constexpr uint32_t kBootClockHz = 22118400;  // the newest family's own download clock

// Inclusive, so an event at exactly nowMs is handled in this round; before is strict, so on equal
// times the candidate looked at first is kept. The tie rule in advance rests on both.
bool due(double atMs, double nowMs) {
  return atMs <= nowMs;
}
bool before(double a, double b) {
  return a < b;
}
// Spans closer than this (floating-point rounding of summed byte times) count as touching.
constexpr double kTouchMs = 1e-6;

}  // namespace

// The simulator's family facts (layouts here, oscillator groups and firmware elsewhere) are its
// own on purpose: an independent oracle for the tool's family table, which it must not read.
// tests/sim/family_oracle_test.cpp holds the two side by side.
OptionLayout optionLayoutOf(unsigned family) {
  switch (family) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 16:
    case 17:
      return OptionLayout::A;
    case 5:
      return OptionLayout::B;
    case 6:
    case 7:
    case 8:
    case 18:
    case 19:
    case 20:
      return OptionLayout::C;
    case 9:
    case 21:
      return OptionLayout::D;
    case 10:
    case 11:
    case 12:
    case 13:
    case 22:
    case 23:
    case 24:
    case 25:
      return OptionLayout::E;
    case 32:
    case 33:
    case 34:
      return OptionLayout::F;
    case 58:
      return OptionLayout::G;
    default:
      break;
  }
  if (family >= 35 && family <= 51) return OptionLayout::H;
  return OptionLayout::None;
}

const char* sessionStepName(SessionStep step) {
  switch (step) {
    case SessionStep::None:
      return "none";
    case SessionStep::Identified:
      return "identified";
    case SessionStep::BaudChanged:
      return "baud-changed";
    case SessionStep::Erased:
      return "erased";
    case SessionStep::Programmed:
      return "programmed";
    case SessionStep::Complete:
      return "complete";
  }
  return "none";
}

// Changes only the fields set here; the reboot and idle times keep their defaults. wireTime spaces
// the bytes by their length on the line, where otherwise a whole answer falls due at one moment.
ChipTiming ChipTiming::paced() {
  ChipTiming t;
  t.wireTime = true;
  t.answerMs = 1;
  t.eraseBaseMs = 150;
  t.eraseMsPerSector = 4;
  t.writeMsPerBlock = 4;
  return t;
}

// Hands the frame receiver the one byte being processed.
class SimulatedChip::InputReader final : public ByteReader {
 public:
  explicit InputReader(uint8_t byte) : byte_(byte) {}
  // Gives its byte once and then 0, so the receiver stops after one byte. The partly received
  // frame lives in receiver_, which is why a new reader for each byte is enough.
  size_t read(uint8_t* buffer, size_t n) override {
    if (used_ || n == 0) return 0;
    used_ = true;
    buffer[0] = byte_;
    return 1;
  }

 private:
  uint8_t byte_;
  bool used_ = false;
};

SimulatedChip::SimulatedChip(const ModelRecord& model, FirmwareVersion firmware, ChipConfig config)
    : model_(model), firmware_(firmware), config_(config), faults_(config.faults) {
  baseVariant_ = model_.protocolVariant();
  // Newer firmware on the variants below 3 speaks variant 5. baseVariant_ keeps the original
  // number because parity, checksum width and the opening of the session still depend on it.
  variant_ = (baseVariant_ < 3 && firmware_.atLeast(0x72)) ? 5 : baseVariant_;
  layout_ = optionLayoutOf(model_.family());
  if (model_.rcTrimming()) osc_ = RcOscillator(oscillatorGroupOf(model_.family()), config_.seed);
  flash_.assign(model_.codeSize, 0xFF);
  eeprom_.assign(model_.eepromSize, 0xFF);
  options_.bytes.fill(0xFF);

  // One generator feeds the chip ID, the wake-up count and the factory RC clock in this order, so
  // a seed reproduces the same chip. An extra draw in between would change the values after it for
  // existing seeds.
  SplitMix rng(config_.seed * 0x100000001B3ull + 0x1D);
  // Draws the whole ID again if all its bytes come out equal.
  do {
    for (auto& b : chipId_) b = static_cast<uint8_t>(rng.next());
  } while (std::all_of(chipId_.begin(), chipId_.end(), [&](uint8_t b) { return b == chipId_[0]; }));
  // The spread gives 28000 up to 42000, which fits the 16 bits.
  if (model_.wakeupTimer()) wakeupCount_ = static_cast<uint16_t>(35000 * rng.uniform(0.8, 1.2));
  factoryRcHz_ = kCrystalDefaultHz * (1.0 + rng.uniform(-0.005, 0.005));

  // The factory calibration: the trim value that gives the boot loader's own clock in the range
  // the status frame speaks of (0x40), reported in status byte 4 and left as the setting.
  switch (osc_.group()) {
    case OscillatorGroup::Classic:
      options_.trimRange = 0x58;
      factoryTrim_ = osc_.nearestTrim(kCrystalDefaultHz, options_.trimRange);
      break;
    case OscillatorGroup::Current:
      options_.trimRange = 0x40;
      factoryTrim_ = osc_.nearestTrim(kBootClockHz, options_.trimRange);
      break;
    // The oscillator is set to twice the boot clock and the divider to 2: 44236800 Hz / 2 =
    // 22118400 Hz from runFrequencyHz.
    case OscillatorGroup::Divided:
      options_.divider = 2;
      osc_.nearestSetting(2.0 * kBootClockHz, options_.trimRange, factoryTrim_);
      break;
    case OscillatorGroup::None:
      break;
  }
  options_.trimValue = factoryTrim_;
  // An external clock given for a chip that can select one: the factory options select it.
  unsigned f = model_.family();
  bool hasClockSource = (f >= 36 && f <= 38) || (f >= 46 && f <= 51);
  // Clears bit 0 of the first option byte, the bit usesExternalClock reads. The families in
  // hasClockSource all have layout H, the one layout for which it looks there.
  if (config_.clockHz != 0 && hasClockSource) options_.bytes[0] &= 0xFE;
  if (idInCodeTail()) {
    std::copy(chipId_.begin(), chipId_.end(),
              flash_.end() - static_cast<std::ptrdiff_t>(chipId_.size()));
  }
  // Has to follow the option and trim setup above, since runFrequencyHz reads the trim, the
  // divider and the clock source bit.
  downloadClockHz_ = runFrequencyHz();
  chipLine_.parity = baseVariant_ == 0 ? Parity::None : Parity::Even;
  if (config_.userFirmware) {
    app_.emplace(*config_.userFirmware);
    phase_ = Phase::UserCode;
  }
}

// --- clocks ---

bool SimulatedChip::usesExternalClock() const {
  if (osc_.group() == OscillatorGroup::None) return true;  // crystal
  if (layout_ == OptionLayout::H && variant_ != 4) return (options_.bytes[0] & 0x01) == 0;
  return false;
}

// The external clock goes before the RC settings, and variant 4 runs at its fixed factory rate
// whatever the trim. A divider of 0 counts as 1, so a blank value cannot divide by zero.
double SimulatedChip::runFrequencyHz() const {
  if (usesExternalClock()) return config_.clockHz ? config_.clockHz : kCrystalDefaultHz;
  if (variant_ == 4) return factoryRcHz_;
  double f = osc_.frequency(options_.trimRange, options_.trimValue);
  if (osc_.group() == OscillatorGroup::Divided) f /= std::max<uint8_t>(options_.divider, 1);
  return f;
}

// Here trim0 is the trim value and trim1, used by the Current group alone, the range byte. The
// early returns match runFrequencyHz, so a crystal or variant 4 chip ignores both.
double SimulatedChip::clockForDownload(uint8_t trim0, uint8_t trim1) const {
  if (usesExternalClock()) return config_.clockHz ? config_.clockHz : kCrystalDefaultHz;
  if (variant_ == 4) return factoryRcHz_;
  switch (osc_.group()) {
    case OscillatorGroup::Classic:
      // The last settings of the first measurement probe the clock the boot loader then runs at;
      // the baud command only brings the trim value.
      return osc_.frequency(probeRange_, trim0);
    case OscillatorGroup::Current:
      return osc_.frequency(trim1, trim0);
    case OscillatorGroup::Divided: {
      // Its own factory-trimmed download clock, whatever the host proposes.
      uint8_t range = 0, trim = 0;
      osc_.nearestSetting(2.0 * kBootClockHz, range, trim);
      return osc_.frequency(range, trim) / 2.0;
    }
    case OscillatorGroup::None:
      break;
  }
  return kCrystalDefaultHz;
}

// --- transport side ---

void SimulatedChip::setHostLine(const UartLine& line, double nowMs) {
  // Events up to now are settled under the old line first; otherwise bytes sent at the old rate
  // would be judged against the new one.
  advance(nowMs);
  host_ = line;
}

// Advances twice: first to settle what was due before these bytes, then to process those that
// arrive at once. With wireTime, three bytes of 1 ms handed over at 100 on a free line arrive at
// 101, 102 and 103, so the second call leaves them in the queue.
void SimulatedChip::fromHost(std::span<const uint8_t> bytes, double nowMs) {
  advance(nowMs);
  // A pseudo-terminal does not carry the parity: the host's bytes then have the chip's framing
  // (with any other the chip would not understand them anyway).
  bool even = host_.parity ? *host_.parity == Parity::Even : chipLine_.parity == Parity::Even;
  double wire = byteTimeMs(host_.baud, even, host_.stopBitCode);
  for (uint8_t b : bytes) {
    double at = nowMs;
    if (config_.timing.wireTime) {
      // Arrival times run on from the previous byte while the host's line is still busy.
      if (inputWireMs_ < nowMs || inputWireMs_ - nowMs > 1e8) inputWireMs_ = nowMs;
      inputWireMs_ += wire;
      at = inputWireMs_;
    }
    input_.push_back({at, b, wire});
  }
  advance(nowMs);
}

std::vector<uint8_t> SimulatedChip::toHost(double nowMs, size_t max) {
  advance(nowMs);
  std::vector<uint8_t> out;
  while (!output_.empty() && out.size() < max && due(output_.front().atMs, nowMs)) {
    const Outgoing& o = output_.front();
    uint8_t b = o.byte;
    // Compares the host's line at the moment of reading with the line stored when the byte was
    // sent. noiseCounter_ goes into the result, so equal bytes do not garble to one repeated
    // value.
    if (!linesMatch(host_, o.line)) {
      // The host's UART samples the chip's bits at the wrong rate or parity.
      b = static_cast<uint8_t>((b * 0x6Du + 0x35u + 0x1Fu * ++noiseCounter_) ^ 0xA5u);
    }
    out.push_back(b);
    output_.pop_front();
  }
  return out;
}

// Drops only the bytes that have already arrived. Those still on the wire, and answers not yet
// sent, reach the host after the purge.
void SimulatedChip::hostPurged(double nowMs) {
  advance(nowMs);
  while (!output_.empty() && due(output_.front().atMs, nowMs)) output_.pop_front();
}

std::optional<uint32_t> SimulatedChip::nextEventMs() const {
  auto next = nextEventAt();
  if (!next) return std::nullopt;
  // Rounds up so that a caller waiting for this time finds the event due: 12.3 gives 13, while at
  // 12 advance would not touch it yet.
  return static_cast<uint32_t>(std::ceil(*next));
}

// Must consider the same sources and conditions as advance, or a transport sleeping until this
// time would wake too late. Output is added because advance does not remove it; toHost does.
std::optional<double> SimulatedChip::nextEventAt() const {
  std::optional<double> next;
  auto consider = [&](double t) {
    if (!next || before(t, *next)) next = t;
  };
  if (!input_.empty()) consider(input_.front().atMs);
  if (!output_.empty()) consider(output_.front().atMs);
  for (const Pending& p : pending_) consider(p.atMs);
  if (phase_ == Phase::Rebooting) consider(phaseUntilMs_);
  if (phase_ == Phase::Listening && listenUntilMs_) consider(*listenUntilMs_);
  if (endAtMs_) consider(*endAtMs_);
  if (inSession() && pending_.empty() && !usb_)
    consider(lastActivityMs_ + config_.timing.sessionIdleMs);
  return next;
}

// Handles one event per pass and then looks again, since each can create, cancel or reorder
// others. The event runs at its own time rather than at nowMs, so one late call gives the same
// times as many small ones. With input at 5, an answer at 7 and nowMs 10, the input is processed
// at 5 and the answer sent at 7, unless the input changed the queue.
void SimulatedChip::advance(double nowMs) {
  for (;;) {
    // The earliest thing due; input first on a tie, so an answer never overtakes its command.
    enum class Kind { None, Input, Answer, Reboot, ListenEnd, End, Idle } kind = Kind::None;
    double at = nowMs;
    auto consider = [&](Kind k, double t) {
      if (!due(t, nowMs)) return;
      if (kind == Kind::None || before(t, at)) {
        kind = k;
        at = t;
      }
    };
    if (!input_.empty()) consider(Kind::Input, input_.front().atMs);
    size_t pendingIndex = SIZE_MAX;
    for (size_t i = 0; i < pending_.size(); ++i) {
      if (!due(pending_[i].atMs, nowMs)) continue;
      if (pendingIndex == SIZE_MAX || before(pending_[i].atMs, pending_[pendingIndex].atMs)) {
        pendingIndex = i;
      }
    }
    if (pendingIndex != SIZE_MAX) consider(Kind::Answer, pending_[pendingIndex].atMs);
    if (phase_ == Phase::Rebooting) consider(Kind::Reboot, phaseUntilMs_);
    if (phase_ == Phase::Listening && listenUntilMs_) consider(Kind::ListenEnd, *listenUntilMs_);
    if (endAtMs_) consider(Kind::End, *endAtMs_);
    // The idle limit runs from lastActivityMs_, set when the session starts and at the end of each
    // answer sent. A waiting answer holds it off, and a USB session has no idle limit.
    if (inSession() && pending_.empty() && !usb_) {
      consider(Kind::Idle, lastActivityMs_ + config_.timing.sessionIdleMs);
    }
    switch (kind) {
      case Kind::None:
        return;
      case Kind::Input: {
        Incoming in = input_.front();
        input_.pop_front();
        // A byte counts for the session it arrives in, the one that starts a session included.
        bool inSessionBefore = inSession();
        if (inSessionBefore) noteHostByte(in);
        receiveByte(in.byte, in.atMs);
        if (!inSessionBefore && inSession()) noteHostByte(in);
        break;
      }
      case Kind::Answer: {
        // Taken out of pending_ before sending, so the loop cannot pick the same answer again.
        Pending p = std::move(pending_[pendingIndex]);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(pendingIndex));
        sendAnswer(p, p.atMs);
        break;
      }
      case Kind::Reboot:
        // The user's program runs after the reset that ends a session; without one the chip
        // stands for a target the operator power-cycles, so the boot loader listens again.
        if (app_) {
          app_->restart();
          phase_ = Phase::UserCode;
        } else {
          phase_ = Phase::Listening;
        }
        break;
      // app_ is used without a check here, so listenUntilMs_ may only be set while a user program
      // is present.
      case Kind::ListenEnd:
        listenUntilMs_.reset();
        app_->restart();
        phase_ = Phase::UserCode;
        break;
      case Kind::End:
        endAtMs_.reset();
        endSession(at, false);
        break;
      case Kind::Idle:
        endSession(at, false);
        break;
    }
  }
}

// --- receiving ---

void SimulatedChip::receiveByte(uint8_t byte, double nowMs) {
  if (phase_ == Phase::UserCode) {
    if (app_) firmwareReceive(byte, nowMs);
    return;
  }
  if (phase_ == Phase::Rebooting || phase_ == Phase::Off) return;  // not in the boot loader
  if (phase_ == Phase::Listening) {
    // The boot loader measures the host's rate on the sync byte; only the parity can be wrong.
    UartLine expect{host_.baud, chipLine_.parity};
    if (!linesMatch(host_, expect)) {
      if (!inGarbage_) {
        error(nowMs, "sync bytes with the wrong parity: the host sends " +
                         std::string(host_.parity == Parity::Even ? "even" : "no") +
                         " parity, the boot loader expects " +
                         (chipLine_.parity == Parity::Even ? "even" : "none"));
      }
      inGarbage_ = true;
      return;
    }
    inGarbage_ = false;
    if (byte == 0x7F) startSession(nowMs);
    return;
  }
  if (!linesMatch(host_, chipLine_)) {
    ++current_.garbageBytes;
    if (!inGarbage_) {
      char buf[200];
      std::snprintf(
          buf, sizeof buf, "garbage received: host line %.0f baud%s, chip line %.0f baud%s",
          host_.baud,
          host_.parity ? (*host_.parity == Parity::Even ? " even parity" : " no parity") : "",
          chipLine_.baud, chipLine_.parity == Parity::Even ? " even parity" : " no parity");
      error(nowMs, buf);
    }
    inGarbage_ = true;
    // The garbled byte still goes to the receiver, so line noise can upset a frame already begun,
    // as on a real line.
    byte = static_cast<uint8_t>((byte * 0x3Bu + 0x5Du + 0x11u * ++noiseCounter_) ^ 0x5Au);
  } else {
    inGarbage_ = false;
  }
  InputReader reader(byte);
  if (!receiver_.receive(reader, false, twoByte_, false)) return;
  // Complete frame: the boot loader checks the checksum and end byte itself.
  size_t overhead = twoByte_ ? 3 : 2;
  size_t got = receiver_.receivedLength();
  if (got < overhead) {
    error(nowMs, "frame too short for its checksum");
    return;
  }
  size_t n = got - overhead;
  const uint8_t* buf = receiver_.buffer();
  uint32_t sum = byteSum(buf, n) + kFrameFromHost + static_cast<uint32_t>(got + 3);
  bool ok = twoByte_ ? (buf[n] == static_cast<uint8_t>(sum >> 8) &&
                        buf[n + 1] == static_cast<uint8_t>(sum) && buf[n + 2] == kFrameEnd)
                     : (buf[n] == static_cast<uint8_t>(sum) && buf[n + 1] == kFrameEnd);
  if (!ok || n == 0) {
    error(nowMs, n == 0 ? "empty frame" : "frame with a wrong checksum or end byte dropped");
    return;
  }
  // A rate change is recorded with hostBaud 0 by setChipRate; the first valid frame after it fills
  // in the rate the host really uses.
  if (!current_.bauds.empty() && current_.bauds.back().hostBaud == 0) {
    current_.bauds.back().hostBaud = host_.baud;
  }
  std::vector<uint8_t> payload(buf, buf + n);
  // Where the frame began on the wire: its start bytes and length came before what was kept.
  bool even = host_.parity ? *host_.parity == Parity::Even : chipLine_.parity == Parity::Even;
  frameStartMs_ =
      nowMs - static_cast<double>(got + 5) * byteTimeMs(host_.baud, even, host_.stopBitCode);
  handleFrame(payload, nowMs);
}

// --- sessions ---

void SimulatedChip::startSession(double nowMs) {
  std::vector<ProtocolError> early = std::move(current_.errors);
  current_ = SessionRecord{};
  activity_.clear();
  current_.index = static_cast<int>(sessions_.size());
  current_.errors = std::move(early);
  current_.startMs = nowMs;
  listenUntilMs_.reset();
  prepared_ = baudChanged_ = baudTested_ = passwordOk_ = erased_ = false;
  firstBlockSeen_ = encryptedStream_ = passwordSentFirst_ = optionsWritten_ = false;
  checks80_ = 0;
  keyBytes_ = 0;
  hung_ = false;
  endAtMs_.reset();
  receiver_.reset();
  twoByte_ = baseVariant_ != 0;
  handshakeBaud_ = static_cast<uint32_t>(std::lround(host_.baud));
  chipLine_.baud = host_.baud;
  downloadClockHz_ = runFrequencyHz();
  current_.bauds.push_back({"handshake", chipLine_.baud, host_.baud});
  lastActivityMs_ = nowMs;
  phase_ = baseVariant_ == 0 ? Phase::AwaitConfirm : Phase::Session;
  // Variant 0 first waits for a confirmation, so it does not count as identified yet.
  if (phase_ == Phase::Session) reach(SessionStep::Identified);
  answer(statusPayload(), nowMs);
}

// Does nothing outside a session, so callers need not check.
void SimulatedChip::endSession(double nowMs, bool byHost) {
  if (!inSession()) return;
  bool optionsExpected = variant_ != 4;
  if (model_.fixedOptions()) {
    uint8_t v = firmware_.versionByte();
    char l = firmware_.letter;
    // Fixed options can still be written by some firmware: 0x66 with letter D can, 0x65 with D and
    // 0x71 with M cannot, and from 0x72 the letter does not matter. Where no option step is
    // expected, a programmed chip already counts as complete.
    bool modifiable =
        (v >= 0x66 && l >= 'C' && l <= 'H') || (v >= 0x71 && l >= 'I' && l <= 'L') || v >= 0x72;
    if (!modifiable) optionsExpected = false;
  }
  if (current_.reached == SessionStep::Programmed && !optionsExpected) reach(SessionStep::Complete);
  current_.endedByHost = byHost;
  current_.endMs = nowMs;
  // Must come before the record is stored, as it fills in the totals from activity_.
  closeTiming();
  sessions_.push_back(current_);
  SessionRecord done = current_;
  current_ = SessionRecord{};
  current_.index = static_cast<int>(sessions_.size());
  pending_.clear();
  input_.clear();
  receiver_.reset();
  endAtMs_.reset();
  inGarbage_ = false;
  phase_ = Phase::Rebooting;
  phaseUntilMs_ = nowMs + config_.timing.rebootMs;
  chipLine_.baud = host_.baud;
  // Runs last, on a copy of the record: by then the queues are empty and the chip is rebooting, so
  // the callback sees a settled state.
  if (onSessionEnd_) onSessionEnd_(*this, done);
}

// Only moves forward; a repeated earlier command does not take back what the session has reached.
void SimulatedChip::reach(SessionStep step) {
  if (static_cast<int>(step) > static_cast<int>(current_.reached)) current_.reached = step;
}

void SimulatedChip::error(double nowMs, std::string text) {
  current_.errors.push_back({nowMs, std::move(text)});
}

std::vector<ProtocolError> SimulatedChip::allErrors() const {
  std::vector<ProtocolError> all;
  for (const auto& s : sessions_) all.insert(all.end(), s.errors.begin(), s.errors.end());
  all.insert(all.end(), current_.errors.begin(), current_.errors.end());
  return all;
}

// --- answering ---

std::vector<uint8_t> SimulatedChip::ack(uint8_t command) const {
  return {static_cast<uint8_t>(command & 0x0F), 0x54};
}

void SimulatedChip::answer(std::vector<uint8_t> payload, double nowMs, uint32_t delayMs) {
  Pending p;
  // The mark for a programmed block is used up by one answer, so the next answer does not extend
  // the program phase.
  p.programBlock = answeringBlock_;
  answeringBlock_ = false;
  p.atMs = nowMs + config_.timing.answerMs + delayMs;
  p.payload = std::move(payload);
  schedule(std::move(p), nowMs);
}

void SimulatedChip::schedule(Pending p, double nowMs) {
  p.commandEndMs = nowMs;
  // The frame is built now, with the checksum width of this moment.
  p.payload = buildFrame(kFrameFromTarget, p.payload, twoByte_);
  if (before(p.atMs, busyUntilMs_)) p.atMs = busyUntilMs_;  // the flash is still busy
  if (hung_) return;
  if (faults_.spec().any()) {
    // A lost answer still brings the rate change that follows it, because the chip does not know
    // that the host missed it.
    if (faults_.drop()) {
      current_.faults.push_back("answer dropped");
      if (p.rateAfter) setChipRate(*p.rateAfter, p.phase);
      return;
    }
    if (faults_.corrupt() && p.payload.size() > 5) {
      // Leaves the first five bytes alone and changes one of the rest: in a frame of 12 bytes,
      // index 5 to 11. The XOR value is 1 to 255, never 0, so the byte really differs.
      size_t at = 5 + faults_.draw() % (p.payload.size() - 5);
      p.payload[at] = static_cast<uint8_t>(p.payload[at] ^ (1u + faults_.draw() % 255));
      current_.faults.push_back("answer corrupted");
    }
    if (faults_.noise()) {
      size_t n = 1 + faults_.draw() % 4;
      for (size_t i = 0; i < n; ++i) {
        p.payload.insert(p.payload.begin(), static_cast<uint8_t>(faults_.draw()));
      }
      current_.faults.push_back("noise before an answer");
    }
  }
  pending_.push_back(std::move(p));
}

// Turns an answer into timed output bytes. Each carries a copy of the line it is sent on, so the
// rate change after the loop leaves this answer at the old rate, while rateBefore applies to it.
void SimulatedChip::sendAnswer(const Pending& p, double nowMs) {
  if (p.rateBefore) setChipRate(*p.rateBefore, p.phase);
  // The answer starts when it is due, or once the chip's line is free of the previous one.
  double start = nowMs;
  if (config_.timing.wireTime && outputWireMs_ > start && outputWireMs_ - start < 1e8) {
    start = outputWireMs_;
  }
  double byteMs = byteTimeMs(chipLine_.baud, chipLine_.parity == Parity::Even, 0);
  double clock = start;
  for (uint8_t b : p.payload) {
    if (config_.timing.wireTime) clock += byteMs;
    output_.push_back({clock, b, chipLine_});
  }
  outputWireMs_ = clock;
  lastActivityMs_ = clock;

  // What the host waited for: the chip at work, then the answer on the line.
  SessionTiming& t = current_.timing;
  double wire = byteMs * static_cast<double>(p.payload.size());
  // The time from the command's end to the due time counts as chip work. Time spent waiting for
  // the line is not included, as start can be later than atMs.
  if (p.atMs > p.commandEndMs) {
    t.chipBusyMs += p.atMs - p.commandEndMs;
    noteActivity(p.commandEndMs, p.atMs);
  }
  if (t.hostBytes + t.chipBytes == 0 || start < t.firstByteMs) t.firstByteMs = start;
  t.lastByteMs = std::max(t.lastByteMs, start + wire);
  t.chipWireMs += wire;
  t.chipBytes += static_cast<uint32_t>(p.payload.size());
  ++t.answers;
  noteActivity(start, start + wire);
  if (p.programBlock) t.programToMs = std::max(t.programToMs, start + wire);

  if (p.rateAfter) setChipRate(*p.rateAfter, p.phase);
  // Leaves 20 ms after the last byte before the session closes, since endSession throws away the
  // answers still pending and the input.
  if (p.endsSession) endAtMs_ = clock + 20;
}

void SimulatedChip::noteHostByte(const Incoming& in) {
  SessionTiming& t = current_.timing;
  // atMs is the end of the byte, so its time on the wire lies before it.
  double start = in.atMs - in.wireMs;
  if (t.hostBytes + t.chipBytes == 0 || start < t.firstByteMs) t.firstByteMs = start;
  t.lastByteMs = std::max(t.lastByteMs, in.atMs);
  t.hostWireMs += in.wireMs;
  ++t.hostBytes;
  noteActivity(start, in.atMs);
}

// Extends the last span when the new one starts inside it or touches it: 0..5 and then 5..8 become
// 0..8. Empty spans are dropped, and one that starts earlier is added separately for closeTiming
// to sort.
void SimulatedChip::noteActivity(double fromMs, double toMs) {
  if (!(toMs > fromMs)) return;
  if (!activity_.empty()) {
    auto& last = activity_.back();
    if (fromMs >= last.first && fromMs <= last.second + kTouchMs) {
      last.second = std::max(last.second, toMs);
      return;
    }
  }
  activity_.emplace_back(fromMs, toMs);
}

void SimulatedChip::closeTiming() {
  // Spans come nearly in order (a busy span starts before the keep-alive bytes sent during it).
  std::sort(activity_.begin(), activity_.end());
  SessionTiming& t = current_.timing;
  double covered = 0, end = 0;
  bool any = false;
  // Adds up the union of the sorted spans, so overlaps count once. For 0..10, 4..6 and 15..20
  // covered is 15, with one idle gap of 5 ms, which is also a pause if it reaches kPauseMs.
  for (const auto& [from, to] : activity_) {
    if (!any || from > end + kTouchMs) {
      if (any) {
        ++t.idleGaps;
        if (from - end >= SessionTiming::kPauseMs) {
          ++t.pauses;
          t.pauseMs += from - end;
        }
      }
      covered += to - from;
      end = to;
      any = true;
    } else if (to > end) {
      covered += to - end;
      end = to;
    }
  }
  t.minimumMs = covered;
  // The program phase on its own: what of it the line or the flash kept busy.
  if (t.programToMs > t.programFromMs) {
    for (const auto& [from, to] : activity_) {
      // Clips each span to the program phase: 10..30 within a phase of 20..50 adds 10 ms.
      double a = std::max(from, t.programFromMs), b = std::min(to, t.programToMs);
      if (b > a) t.programMinimumMs += b - a;
    }
  }
  activity_.clear();
}

// An empty phase name changes the rate without adding an entry to the session's list of rates.
void SimulatedChip::setChipRate(double baud, const std::string& phase) {
  chipLine_.baud = baud;
  if (!phase.empty()) current_.bauds.push_back({phase, baud, 0});
}

// --- USB boot loader ---

void SimulatedChip::usbPlugIn(double nowMs) {
  advance(nowMs);
  usb_ = true;
  // Plugging in restarts the loader, whatever it was doing.
  if (inSession()) endSession(nowMs, false);
  phase_ = Phase::Listening;
  // The transport's side of the line always matches the chip's.
  host_ = UartLine{kUsbLineBaud, chipLine_.parity};
  startSession(nowMs);
}

void SimulatedChip::usbPrepare(double nowMs) {
  advance(nowMs);
  // The error goes into current_ even without a session, and startSession passes it on to the next
  // record.
  if (!inSession()) return error(nowMs, "USB prepare request outside a session");
  baudChanged_ = true;
  reach(SessionStep::BaudChanged);
  answer(ack(0x01), nowMs);
}

// The payload arrives whole, so the frame receiver and its checksum test are bypassed; from
// handleFrame on it takes the same way as a serial frame.
void SimulatedChip::usbCommand(std::span<const uint8_t> payload, double nowMs) {
  advance(nowMs);
  if (!inSession()) return error(nowMs, "USB request outside a session");
  if (payload.empty()) return error(nowMs, "USB request without data");
  handleFrame(payload, nowMs);
}

void SimulatedChip::usbEnd(double nowMs) {
  advance(nowMs);
  endSession(nowMs, true);
}

// --- test helpers ---

void SimulatedChip::presetFlash(uint32_t address, std::span<const uint8_t> data) {
  for (size_t i = 0; i < data.size() && address + i < flash_.size(); ++i)
    flash_[address + i] = data[i];
}

void SimulatedChip::presetPassword(std::span<const uint8_t> password) {
  password_.assign(password.begin(), password.end());
  // Clears bit 3, the bit passwordRequired tests: 0xFF becomes 0xF7. The password is asked for
  // only if the firmware and the option layout allow it too.
  options_.bytes[14] = static_cast<uint8_t>(options_.bytes[14] & ~0x08);
}

bool SimulatedChip::passwordRequired() const {
  return firmware_.atLeast(0x72) &&
         (layout_ == OptionLayout::F || layout_ == OptionLayout::G || layout_ == OptionLayout::H) &&
         (options_.bytes[14] & 0x08) == 0;
}

std::array<uint8_t, 2> SimulatedChip::guard() const {
  unsigned f = family();
  // Families 0..8 and 16..20 use the second pair, the others the first; 9 and 21 are already on
  // the first.
  return (f <= 8 || (f >= 16 && f <= 20)) ? kGuardSecond : kGuardFirst;
}

}  // namespace vor::sim
