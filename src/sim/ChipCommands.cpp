// What the boot loader does with each host command, per protocol generation. A handler checks
// what a real loader checks (length, guard bytes, magic, addresses, the order of the steps) and
// either answers or records why it did not.
#include <cstdio>

#include "sim/FrameBytes.h"
#include "sim/SimulatedChip.h"

namespace vor::sim {

namespace {

// Takes one frame payload from the host at a time, dispatches on its first byte and lets a handler
// check it and act on it. The handlers work together through session flags: a step such as the
// baud change or the erase sets a flag that later steps test, so a command that comes too early is
// reported and has no effect. The usual path is confirmation, measurement, baud change, password
// check, erase and then the blocks, with variations by protocol variant, family and firmware.
// Replies are queued, either through answer or as a Pending that can also change the line rate or
// end the session.
std::string hex2(uint8_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

// Only the low eight bits of the sum are kept: a total of 0x101 gives 0x01.
uint8_t blockSum(std::span<const uint8_t> data) {
  return static_cast<uint8_t>(byteSum(data.data(), data.size()));
}

}  // namespace

// The payload must hold at least one byte, since p[0] is read without a check. The handlers'
// results are ignored here because they report their own refusals. The activity time is refreshed
// even for a chip that has stopped answering.
void SimulatedChip::handleFrame(std::span<const uint8_t> p, double now) {
  lastActivityMs_ = now;
  if (hung_) return;
  // The fault is decided before the command is looked at, so any kind of frame can be the one that
  // goes unanswered. Once set, hung_ makes the test above drop the frames that follow.
  if (faults_.spec().any() && faults_.hang()) {
    hung_ = true;
    current_.faults.push_back("chip stopped answering");
    return;
  }
  const uint8_t cmd = p[0];
  const unsigned f = family();
  const bool newFw = newFirmware();
  const bool oldProtocol = variant_ <= 2;  // variants 0..2 below firmware 7.2
  const bool oldFamily = f <= 25;
  const bool classic = f == 32 || f == 33;
  // The boot loaders that take the older commands (0x8E baud, 0x84 erase, 0x8D options).
  const bool classicCommands = (oldFamily && !newFw) || (classic && !firmware_.atLeast(0x71));

  // A wrong frame leaves the phase as it is, so the host can still send the confirmation
  // afterwards.
  if (phase_ == Phase::AwaitConfirm) {
    if (cmd == 0x80 && p.size() == 1) {
      onConfirm(p, now);
    } else {
      error(now, "expected the confirmation 0x80 after the status frame, got " + hex2(cmd));
    }
    return;
  }

  bool handled = true;
  switch (cmd) {
    case 0x50:
      if (variant_ == 1 || variant_ == 2) {
        onPrepare(p, now);
      } else if (variant_ == 0) {
        onVariant0Finish(p, now);
      } else {
        handled = false;
      }
      break;
    case 0x65:
      if (classic)
        onClassicTrim(p, now);
      else
        handled = false;
      break;
    case 0x00:
    case 0x30:
      // The same code means two things: in the older protocol 0x00 and 0x30 both carry a program
      // block, while for families from 34 on 0x00 asks for an oscillator measurement.
      if (oldProtocol) {
        onOldBlock(p, now);
      } else if (cmd == 0x00 && f >= 34) {
        onMeasure(p, now);
      } else {
        handled = false;
      }
      break;
    case 0x8F:
      if (oldFamily && !newFw)
        onBaud(p, now);
      else
        handled = false;
      break;
    case 0x8E:
      if (classicCommands)
        onBaud(p, now);
      else
        handled = false;
      break;
    case 0x01:
      if (newFw || f >= 34 || (classic && firmware_.atLeast(0x71)))
        onBaud(p, now);
      else
        handled = false;
      break;
    case 0x80:
      if (variant_ == 0)
        onCheck80(p, now);
      else
        handled = false;
      break;
    case 0x84:
      if (classicCommands)
        onOldErase(p, now);
      else
        handled = false;
      break;
    case 0x05:
      if (!classicCommands && variant_ != 4) {
        onPasswordCheck(p, now);
      } else {
        handled = false;
      }
      break;
    case 0x03:
      if (!classicCommands)
        onErase(p, now);
      else
        handled = false;
      break;
    case 0x82:
      // Under the older protocol a lone 0x82 ends the session. A longer 0x82 falls through to the
      // block commands, where the older protocol is turned away, so it is reported as unknown.
      if (oldProtocol && p.size() == 1) {
        endSession(now, true);
        return;
      }
      [[fallthrough]];
    case 0x22:
    case 0x02:
    case 0xA2:
    case 0x62:
    case 0x42:
      if (!oldProtocol)
        onBlock(p, now);
      else
        handled = false;
      break;
    case 0x69:
      if (variant_ == 1 || variant_ == 2)
        onClose69(p, now);
      else
        handled = false;
      break;
    case 0x8D:
      // Family 5 takes 0x8D at any firmware, and the test for 0x04 below shuts it out there. For
      // the others the limit is 7.1 in families 32 and 33 and 7.2 in families up to 25.
      if (f == 5 || ((oldFamily || classic) && !firmware_.atLeast(classic ? 0x71 : 0x72))) {
        onOldOptions(p, now);
      } else {
        handled = false;
      }
      break;
    case 0x04:
      if (f != 5 && (newFw || f >= 34 || (classic && firmware_.atLeast(0x71))))
        onOptions(p, now);
      else
        handled = false;
      break;
    case 0x26:
    case 0x06:
      if (!oldProtocol)
        onUserKey(p, now);
      else
        handled = false;
      break;
    case 0x07:
      if (newFw && !oldProtocol)
        onNewPassword(p, now);
      else
        handled = false;
      break;
    default:
      handled = false;
      break;
  }
  if (!handled) error(now, "command " + hex2(cmd) + " is not one this boot loader knows");
}

// --- handshake ---

bool SimulatedChip::checkMagic(std::span<const uint8_t> p, size_t at, double now) {
  if (p.size() < at + 2 || get16(p, at) != model_.magic) {
    error(now, "command " + hex2(p[0]) + " names another chip's magic");
    return false;
  }
  return true;
}

// A frame too short to hold the guard gets the same error as one with wrong bytes. Callers that
// add an error of their own after a failure here would report the same frame twice.
bool SimulatedChip::checkGuard(std::span<const uint8_t> p, size_t at, double now) {
  auto g = guard();
  if (p.size() < at + 2 || p[at] != g[0] || p[at + 1] != g[1]) {
    error(now, "command " + hex2(p[0]) + " without the right guard bytes");
    return false;
  }
  return true;
}

bool SimulatedChip::onConfirm(std::span<const uint8_t>, double now) {
  if (faults_.refuse()) {
    // It answers, but not with the code that says it is ready, and leaves its boot loader: the
    // session never started.
    current_.faults.push_back("confirmation refused");
    Pending a;
    a.atMs = now + config_.timing.answerMs;
    a.payload = {0x00};
    a.endsSession = true;
    schedule(std::move(a), now);
    hung_ = true;  // deaf to whatever the host sends until the session is over
    return false;
  }
  phase_ = Phase::Session;
  reach(SessionStep::Identified);
  answer({0x50}, now);
  // A 7.2 loader of the oldest families speaks the newer protocol from here on.
  if (variant_ != 0) twoByte_ = true;
  return true;
}

bool SimulatedChip::onPrepare(std::span<const uint8_t> p, double now) {
  if (p.size() != 7 || p[1] != 0x00 || p[2] != 0x00 || p[3] != 0x36 || p[4] != 0x01) {
    error(now, "malformed prepare command");
    return false;
  }
  if (!checkMagic(p, 5, now)) return false;
  // The flag set below is what onBaud looks for, so preparing has a purpose only while the rate is
  // still the handshake rate.
  if (baudChanged_) {
    error(now, "prepare after the baud change");
    return false;
  }
  prepared_ = true;
  answer({0x8F}, now);
  return true;
}

// --- trimming ---

bool SimulatedChip::onClassicTrim(std::span<const uint8_t> p, double now) {
  // The counts below are worked out against the handshake baud, so a request after the rate change
  // would get figures for the wrong rate.
  if (baudChanged_ || erased_) {
    error(now, "oscillator measurement after the baud change");
    return false;
  }
  // The first test keeps p[11], the number of probes, from being read out of a short frame. Each
  // probe takes four bytes: two probes need 12 + 8 = 20 bytes, and zero probes are refused.
  if (p.size() < 12 || p.size() != 12 + 4u * p[11] || p[11] == 0) {
    error(now, "malformed measurement request (0x65)");
    return false;
  }
  // The host echoes what this chip's status frame carried there (the chip ID, or on some
  // firmware the version's third number over one of its bytes).
  const std::vector<uint8_t> status = statusPayload();
  for (size_t i = 0; i < 7; ++i) {
    if (51 + i >= status.size() || p[1 + i] != status[51 + i]) {
      error(now, "measurement request does not carry this chip's status bytes 51..57");
      return false;
    }
  }
  // The answer is the request itself with the last two bytes of each probe replaced by its count,
  // high byte first. The first probe starts at offset 12, so its count lands at 14 and 15.
  std::vector<uint8_t> a(p.begin(), p.end());
  unsigned n = p[11];
  for (unsigned k = 0; k < n; ++k) {
    size_t at = 12 + 4 * k;
    double hz = osc_.frequency(p[at], p[at + 1]);
    uint16_t count = measurementCount(OscillatorGroup::Classic, hz, handshakeBaud_);
    a[at + 2] = static_cast<uint8_t>(count >> 8);
    a[at + 3] = static_cast<uint8_t>(count);
  }
  // In a request with six probes the sixth starts at 12 + 20 = 32, and its first byte is
  // remembered as the range. The 0x8E baud command later replaces it with the range it carries
  // itself.
  if (n == 6) probeRange_ = p[12 + 4 * 5];
  answer(std::move(a), now);
  return true;
}

bool SimulatedChip::onMeasure(std::span<const uint8_t> p, double now) {
  if (!model_.rcTrimming() || variant_ == 4) {
    error(now, "this chip's oscillator cannot be measured");
    return false;
  }
  if (baudChanged_ || erased_) {
    error(now, "oscillator measurement after the baud change");
    return false;
  }
  // After two leading bytes come 1 to 16 pairs, so valid sizes are the even numbers from 4 to 34.
  if (p.size() < 4 || (p.size() - 2) % 2 != 0 || p.size() > 2 + 2 * 16) {
    error(now, "malformed measurement request (0x00)");
    return false;
  }
  std::vector<uint8_t> a = {0x00, p[1]};
  for (size_t at = 2; at < p.size(); at += 2) {
    // The pair is passed on in reverse, second byte first, unlike the probes of onClassicTrim.
    // Swapping the two would measure a different setting.
    double hz = osc_.frequency(p[at + 1], p[at]);
    uint16_t count = measurementCount(osc_.group(), hz, handshakeBaud_);
    a.push_back(static_cast<uint8_t>(count >> 8));
    a.push_back(static_cast<uint8_t>(count));
  }
  answer(std::move(a), now);
  return true;
}

// --- baud change ---

bool SimulatedChip::onBaud(std::span<const uint8_t> p, double now) {
  const uint8_t cmd = p[0];
  const unsigned f = family();
  if (erased_) {
    error(now, "baud change after the erase");
    return false;
  }
  // The classic sequence prepares before the baud change; families 32 and 33 from 7.1 on follow
  // the current sequence, which does not.
  bool classicSequence = family() <= 25 || !firmware_.atLeast(0x71);
  if ((variant_ == 1 || variant_ == 2) && classicSequence && !prepared_) {
    error(now, "baud change before the prepare command");
    return false;
  }
  double clock = 0, rate = 0;
  // The clock is captured by reference and is still 0 here, so it must be set before this is
  // called. Scheme 2 takes the two bytes separately; the other joins them, with a as the high
  // byte.
  auto byScheme = [&](uint8_t a, uint8_t t) {
    return model_.baudScheme() == 2
               ? baud_reload::scheme2(clock, a, t)
               : baud_reload::scheme3(clock, static_cast<uint16_t>(a << 8 | t));
  };
  if (f <= 25) {
    clock = clockForDownload(0, 0);
    // The expected sizes are 7 bytes for 0x8F, 6 for 0x8E and 4 for 0x01.
    size_t expected = cmd == 0x8F ? 7 : (cmd == 0x8E ? 6 : 4);
    if (p.size() != expected) {
      error(now, "malformed baud command " + hex2(cmd));
      return false;
    }
    // The check byte is the complement of the first reload byte: 0xE8 must come with 0x17. The
    // short 0x01 form has no such byte.
    if (cmd != 0x01 && p[3] != static_cast<uint8_t>(0xFF - p[1])) {
      error(now, "baud command " + hex2(cmd) + " with an inconsistent check byte");
      return false;
    }
    rate = byScheme(p[1], p[2]);
  } else if (cmd == 0x8E) {
    if (p.size() != 12 || p[5] != 0x64) {
      error(now, "malformed baud command 0x8E");
      return false;
    }
    probeRange_ = p[1];
    clock = clockForDownload(p[2], 0);
    rate = baud_reload::prescaled(clock, p[3], p[4]);
  } else {
    if (p.size() != 8) {
      error(now, "malformed baud command 0x01");
      return false;
    }
    clock = clockForDownload(p[1], p[2]);
    auto reload = static_cast<uint16_t>(get16(p, 3));
    rate = model_.baudScheme() == 0 ? baud_reload::scheme0(clock, reload)
                                    : baud_reload::scheme1(clock, reload);
  }
  // The range test is negated so that a rate that is not a number fails too, as every comparison
  // with it is false. It comes before any state changes, so a refused command leaves the rate and
  // the flags alone.
  if (!(rate >= 300 && rate <= 2e6)) {
    error(now, "baud command " + hex2(cmd) + " gives no usable rate");
    return false;
  }
  downloadClockHz_ = clock;
  // The test does not set baudChanged_, so the password check and the erase stay barred until a
  // real baud command follows.
  if (cmd == 0x8F) {
    // Baud test: answer at the new rate, then listen at the handshake rate again.
    setChipRate(rate, "baud test");
    Pending a;
    a.atMs = now + config_.timing.answerMs + config_.timing.newRateAnswerMs;
    a.payload = {0x8F};
    a.rateAfter = static_cast<double>(handshakeBaud_);
    a.phase = "handshake";
    schedule(std::move(a), now);
    baudTested_ = true;
    return true;
  }
  baudChanged_ = true;
  reach(SessionStep::BaudChanged);
  if (variant_ <= 2) {
    // The older loaders switch first; the host has switched by the time the answer comes.
    setChipRate(rate, "download");
    answer({static_cast<uint8_t>(variant_ == 0 ? 0x8E : 0x84)}, now,
           config_.timing.newRateAnswerMs);
  } else {
    // Here the order is the other way round: the answer is queued first and the new rate takes
    // effect after it, through rateAfter.
    Pending a;
    a.atMs = now + config_.timing.answerMs;
    a.payload = ack(cmd);
    a.rateAfter = rate;
    a.phase = "download";
    schedule(std::move(a), now);
  }
  return true;
}

bool SimulatedChip::onCheck80(std::span<const uint8_t> p, double now) {
  if (!baudChanged_) {
    error(now, "rate check before the baud change");
    return false;
  }
  if (p.size() != 7 || p[3] != 0x36 || p[4] != 0x01 || !checkMagic(p, 5, now)) {
    if (p.size() != 7) error(now, "malformed rate check 0x80");
    return false;
  }
  // Repeated checks are accepted and counted; no later step in the sequence requires one.
  ++checks80_;
  answer({0x80}, now);
  return true;
}

// --- erase ---

uint32_t SimulatedChip::eraseTimeMs(uint32_t sectors) const {
  return config_.timing.eraseBaseMs + sectors * config_.timing.eraseMsPerSector;
}

// The whole code area is wiped whatever size the host asked for. The argument limits only how much
// of the EEPROM goes with it, in sectors of 512 bytes.
void SimulatedChip::eraseAll(uint32_t eepromSectors) {
  std::fill(flash_.begin(), flash_.end(), 0xFF);
  // On chips that keep their ID at the end of the code area the ID is put back, as the fill above
  // has just overwritten it.
  if (idInCodeTail()) {
    std::copy(chipId_.begin(), chipId_.end(),
              flash_.end() - static_cast<std::ptrdiff_t>(chipId_.size()));
  }
  // The download condition can ask for the whole EEPROM to go (its bit 1 cleared; the single
  // option byte's bit 3 on the oldest layout).
  bool eraseEeprom = layout_ == OptionLayout::A ? (options_.bytes[1] & 0x08) == 0
                                                : (options_.bytes[14] & 0x02) == 0;
  // Three sectors clear 1536 bytes, or the whole EEPROM if it is smaller. The options tested above
  // are the ones in force before this session's option write, because that write is accepted only
  // after an erase.
  size_t n =
      eraseEeprom ? eeprom_.size() : std::min<size_t>(eeprom_.size(), size_t{eepromSectors} * 512);
  std::fill(eeprom_.begin(), eeprom_.begin() + static_cast<std::ptrdiff_t>(n), 0xFF);
  erased_ = true;
  // After a second erase the code must start again with a block marked as the first.
  firstBlockSeen_ = false;
  reach(SessionStep::Erased);
}

bool SimulatedChip::onOldErase(std::span<const uint8_t> p, double now) {
  if (!baudChanged_) {
    error(now, "erase before the baud change");
    return false;
  }
  const unsigned f = family();
  uint32_t bytes = 0;
  // The filler counts down from 0x80: 115 bytes end at 0x0E and 34 bytes end at 0x5F. The caller
  // must have checked the frame size, since p is indexed without a check.
  auto countdownOk = [&](size_t from, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (p[from + i] != static_cast<uint8_t>(0x80 - i)) return false;
    }
    return true;
  };
  auto zeros = [&](size_t from, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (p[from + i] != 0) return false;
    }
    return true;
  };
  bool ok = false;
  // The three forms count in different units: 512-byte sectors here, so 10 means 5120 bytes, then
  // 256-byte pages, then plain bytes. In each form the size is tested first, and the short-circuit
  // keeps the later reads inside the frame.
  if (isFamily(f, {{0, 5}, {16, 17}})) {
    ok = p.size() == 8;
    for (size_t i = 2; ok && i < 8; ++i) ok = p[i] == 0x33;
    if (ok) bytes = p[1] * 512u;
  } else if (f <= 25) {
    ok = p.size() == 134 && p[1] == 0 && p[4] == 0 && get24(p, 5) == model_.codeSize &&
         zeros(8, 11) && countdownOk(19, 115);
    if (ok) bytes = get16(p, 2) * 256u;
  } else {
    ok = p.size() == 53 && p[1] == 0xFF && get24(p, 5) == model_.codeSize && zeros(8, 11) &&
         countdownOk(19, 34);
    if (ok) bytes = get24(p, 2);
  }
  if (!ok) {
    error(now, "malformed erase command 0x84");
    return false;
  }
  // The host's figure runs through the code area and on into the EEPROM. With 8192 bytes of code,
  // a request for 10240 leaves 2048 for the EEPROM, which is 4 sectors, while the erase time is
  // reckoned on all 20.
  uint32_t eepromBytes = bytes > model_.codeSize ? bytes - model_.codeSize : 0;
  uint32_t sectors = (bytes + 511) / 512;
  eraseAll((eepromBytes + 511) / 512);
  busyUntilMs_ = now + eraseTimeMs(sectors);
  std::vector<uint8_t> a = {
      static_cast<uint8_t>(variant_ == 0 ? 0x80 : (variant_ <= 2 ? 0x00 : 0x04))};
  a.insert(a.end(), chipId_.begin(), chipId_.end());
  answer(std::move(a), now);
  return true;
}

bool SimulatedChip::onPasswordCheck(std::span<const uint8_t> p, double now) {
  if (!baudChanged_) {
    error(now, "password check before the baud change");
    return false;
  }
  // Older firmware carries no password in this command, but the command is still needed, because
  // onErase asks for passwordOk_.
  if (!newFirmware()) {
    if (p.size() != 1) {
      error(now, "malformed password check 0x05");
      return false;
    }
    passwordOk_ = true;
    answer(ack(0x05), now);
    return true;
  }
  // Five leading bytes are followed by 0 to 63 password bytes.
  if (p.size() < 5 || p.size() > 5 + 63 || p[1] != 0 || p[2] != 0) {
    error(now, "malformed password check 0x05");
    return false;
  }
  if (!checkGuard(p, 3, now)) return false;
  // The lock is tested before the comparison, so once it is set even the right password gets 0x0F.
  if (locked_) {
    error(now, "password check on a locked chip");
    answer({0x0F}, now);
    return false;
  }
  std::vector<uint8_t> given(p.begin() + 5, p.end());
  // When the chip requires no password, whatever the host sent is accepted. A success clears the
  // count, so only wrong tries in a row lead to the lock.
  if (passwordRequired() && given != password_) {
    ++wrongPasswords_;
    // The fifth wrong try sets the lock but is itself still answered with 0x0E; the next one gets
    // 0x0F.
    if (wrongPasswords_ >= 5) locked_ = true;
    error(now, "wrong download password (" + std::to_string(wrongPasswords_) + " of 5)");
    answer({0x0E}, now);
    return false;
  }
  wrongPasswords_ = 0;
  passwordOk_ = true;
  answer(ack(0x05), now);
  return true;
}

bool SimulatedChip::onErase(std::span<const uint8_t> p, double now) {
  if (!baudChanged_) {
    error(now, "erase before the baud change");
    return false;
  }
  // Variant 4 is exempt because handleFrame does not give it the 0x05 command, so it could never
  // set the flag.
  if (variant_ != 4 && !passwordOk_) {
    error(now, "erase without a password check");
    return false;
  }
  bool newFw = newFirmware();
  if (p.size() != (newFw ? 5u : 2u) || (newFw && p[2] != 0)) {
    error(now, "malformed erase command 0x03");
    return false;
  }
  if (newFw && !checkGuard(p, 3, now)) return false;
  eraseAll(p[1]);
  // The time covers the full code area plus the EEPROM sectors asked for: 8192 bytes of code and
  // p[1] = 4 make 20 sectors.
  busyUntilMs_ = now + eraseTimeMs(model_.codeSize / 512 + p[1]);
  std::vector<uint8_t> a = {static_cast<uint8_t>(variant_ <= 2 ? 0x00 : 0x03)};
  a.insert(a.end(), chipId_.begin(), chipId_.end());
  answer(std::move(a), now);
  return true;
}

// --- programming ---

bool SimulatedChip::writeBytes(uint32_t address, std::span<const uint8_t> data, double now) {
  // The sum is taken in 64 bits, since a 32-bit address near the top would wrap and seem to fit.
  // The test comes before the loop, so a refused block writes nothing. A block may start in the
  // code area and run on into the EEPROM.
  uint64_t end = uint64_t{address} + data.size();
  if (data.empty() || end > uint64_t{model_.codeSize} + model_.eepromSize) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "block at 0x%04X (%zu bytes) lies outside the chip", address,
                  data.size());
    error(now, buf);
    return false;
  }
  bool idChanged = false;
  for (size_t i = 0; i < data.size(); ++i) {
    uint32_t a = address + static_cast<uint32_t>(i);
    // Flash only clears bits: writing over unerased bytes gives the AND of both.
    if (a < model_.codeSize) {
      uint8_t before = flash_[a];
      flash_[a] &= data[i];
      // Only a real change counts: writing 0xFF, or the bits already there, leaves the ID intact
      // and raises no error.
      if (idInCodeTail() && a >= model_.codeSize - model_.reservedTail && flash_[a] != before) {
        idChanged = true;
      }
    } else {
      eeprom_[a - model_.codeSize] &= data[i];
    }
  }
  // This is reported once per block and does not stop it; the block still counts as written and is
  // answered.
  if (idChanged) error(now, "a block changed the chip ID at the end of the code area");
  busyUntilMs_ = now + config_.timing.writeMsPerBlock;
  // The first block fixes the start of the programming time, taken from the start of its frame and
  // not from the moment it was handled.
  if (current_.blocksWritten == 0) current_.timing.programFromMs = frameStartMs_;
  answeringBlock_ = true;
  ++current_.blocksWritten;
  reach(SessionStep::Programmed);
  return true;
}

bool SimulatedChip::onOldBlock(std::span<const uint8_t> p, double now) {
  if (!erased_) {
    error(now, "program block before the erase");
    return false;
  }
  // The seven leading bytes include the data length at p[6], so 128 data bytes make a frame of
  // 135. The minimum of 8 guards that read and rules out an empty block.
  if (p.size() < 8 || p[5] != 0 || p.size() != 7u + p[6] || p[6] > model_.blockSize()) {
    error(now, "malformed program block " + hex2(p[0]));
    return false;
  }
  auto data = p.subspan(7);
  // The repeat is asked for before anything is written, so the flash is untouched when the host
  // sends the block again.
  if (faults_.spec().any() && faults_.repeat()) {
    ++current_.blockRepeatsAsked;
    current_.faults.push_back("block repeat asked");
    answer({static_cast<uint8_t>(variant_ == 0 ? 0x81 : 0x30)}, now);
    return true;
  }
  if (!writeBytes(get32(p, 1), data, now)) return false;
  answer({static_cast<uint8_t>(variant_ == 0 ? 0x80 : 0x00), blockSum(data)}, now);
  return true;
}

bool SimulatedChip::onBlock(std::span<const uint8_t> p, double now) {
  const uint8_t cmd = p[0];
  // Bit 0x20 marks the first block of a run and the remaining bits give the kind: 0x22 is the
  // first of kind 0x02, 0xA2 the first of kind 0x82.
  const bool first = (cmd & 0x20) != 0;
  const uint8_t kind = static_cast<uint8_t>(cmd & 0xDF);
  if (!erased_) {
    error(now, "program block before the erase");
    return false;
  }
  // With only 0x02 allowed, this variant has no way to mark a first block, which is why the test
  // further down exempts it.
  if (variant_ == 4 && cmd != 0x02) {
    error(now, "program command " + hex2(cmd) + " on a chip that takes only 0x02");
    return false;
  }
  size_t head = newFirmware() ? 5 : 3;
  if (p.size() <= head) {
    error(now, "malformed program block " + hex2(cmd));
    return false;
  }
  if (newFirmware() && !checkGuard(p, 3, now)) return false;
  if (!first && !firstBlockSeen_ && variant_ != 4) {
    error(now, "program block " + hex2(cmd) + " before the first block");
    return false;
  }
  // The data is copied because decryption works in place and the frame is read-only.
  std::vector<uint8_t> data(p.begin() + static_cast<std::ptrdiff_t>(head), p.end());
  if (kind == 0x82) {
    if (!key_) {
      error(now, "encrypted code but no user key in the chip");
      return false;
    }
    // The decryptor is restarted only here and then runs on from block to block, so encrypted
    // blocks must arrive in the order they were made.
    if (first) decryptor_.restart();
    if (!first && !encryptedStream_) {
      error(now, "encrypted block after plain code");
      return false;
    }
    for (auto& b : data) b = decryptor_.next(*key_, b);
  }
  if (!writeBytes(get16(p, 1), data, now)) return false;
  if (first) {
    firstBlockSeen_ = true;
    // The kind is remembered only once the first block has been written; later encrypted blocks
    // are refused if it was plain.
    encryptedStream_ = kind == 0x82;
  }
  answer(ack(cmd), now);
  return true;
}

bool SimulatedChip::onClose69(std::span<const uint8_t> p, double now) {
  if (!erased_) {
    error(now, "closing command before programming");
    return false;
  }
  if (p.size() != 7 || p[3] != 0x36 || p[4] != 0x01) {
    error(now, "malformed closing command 0x69");
    return false;
  }
  if (!checkMagic(p, 5, now)) return false;
  // No flag is set here, so the option commands that follow cannot tell whether this command came;
  // they test the erase.
  answer({0x8D}, now);
  return true;
}

}  // namespace vor::sim
