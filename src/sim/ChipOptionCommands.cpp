// What the boot loader does with the option write, the user key and the new password, and the
// finish command of the oldest loaders (the commands that come after the code).
#include "sim/FrameBytes.h"
#include "sim/SimulatedChip.h"

namespace vor::sim {

// --- options ---

bool SimulatedChip::onOldOptions(std::span<const uint8_t> p, double now) {
  // The erase is the only earlier step required; an option write without any program block is
  // accepted.
  if (!erased_) {
    error(now, "option write before the erase");
    return false;
  }
  if (variant_ == 4) {
    error(now, "option write to a fixed-option chip");
    return false;
  }
  const unsigned f = family();
  // Each layout below moves its frame bytes into the same option slots, so one array serves every
  // family. The size is tested before any byte is taken, and a malformed frame changes no option.
  auto& b = options_.bytes;
  bool ok = true;
  if (f == 5) {
    ok = p.size() == 2;
    if (ok) b[1] = p[1];
  } else if (isFamily(f, {{0, 4}, {16, 17}})) {
    ok = p.size() == 5 && p[2] == 0xFF && p[3] == 0xF6 && p[4] == 0xFF;
    if (ok) b[1] = p[1];
  } else if (isFamily(f, {{6, 9}, {18, 21}})) {
    // The clock is sent twice, at offsets 6 and 26, and the two copies must agree.
    ok = p.size() == 33 && get32(p, 6) == get32(p, 26);
    if (ok) {
      b[0] = p[1], b[1] = p[2], b[14] = p[3], b[4] = p[10];
      options_.clockHz = get32(p, 6);
    }
  } else if (f <= 25) {
    ok = p.size() == 21;
    if (ok) {
      b[0] = p[1], b[1] = p[2], b[2] = p[3], b[14] = p[9];
      options_.clockHz = get32(p, 17);
    }
  } else {
    ok = p.size() == 20;
    if (ok) {
      b[0] = p[1], b[1] = p[2], b[2] = p[3], b[14] = p[13];
      options_.trimRange = p[4];
      options_.trimValue = p[5];
    }
  }
  if (!ok) {
    error(now, "malformed option write 0x8D");
    return false;
  }
  optionsWritten_ = true;
  // Variant 0 is not complete until its finish command, which onVariant0Finish accepts only after
  // optionsWritten_ is set.
  if (variant_ != 0) reach(SessionStep::Complete);
  std::vector<uint8_t> a = {static_cast<uint8_t>(variant_ == 0 ? 0x80 : 0x50)};
  auto echo = oldOptionsEcho();
  // The first byte of the echo is skipped because the answer code takes its place.
  a.insert(a.end(), echo.begin() + 1, echo.end());
  answer(std::move(a), now);
  return true;
}

// The caller must pass exactly 40 or 64 bytes: anything that is not 40 long is read as the long
// layout, up to k[63].
void SimulatedChip::decodeOptionBlock(std::span<const uint8_t> k) {
  auto& b = options_.bytes;
  options_.rs485 = {k[3], k[4], k[6], k[7]};
  if (k.size() == 40) {
    options_.programmedHz = get32(k, 24);
    options_.trimValue = k[28];
    options_.trimRange = static_cast<uint8_t>(k[29] & 0x03);
    options_.divider = static_cast<uint8_t>(k[30]);
    b[14] = k[32];
    b[0] = k[36], b[1] = k[37], b[2] = k[38], b[3] = k[39];
    return;
  }
  // The long layout spreads the frequency over every second byte, high byte first: 0x01, 0x51,
  // 0x80 and 0x00 give 22118400 Hz. The short layout has it in four adjacent bytes.
  options_.programmedHz = static_cast<uint32_t>(k[23] << 24 | k[25] << 16 | k[27] << 8 | k[29]);
  b[14] = k[31];
  b[8] = k[55];
  options_.trimValue = k[59];
  options_.trimRange = static_cast<uint8_t>(k[60] & 0xC0);
  // The mark is set when the bit is clear. The same byte holds the trim range in its top two bits,
  // hence the separate masks.
  options_.emulatorMark = (k[60] & 0x01) == 0;
  b[2] = k[61], b[1] = k[62], b[0] = k[63];
}

bool SimulatedChip::onOptions(std::span<const uint8_t> p, double now) {
  if (!erased_) {
    error(now, "option write before the erase");
    return false;
  }
  if (variant_ == 4) {
    error(now, "option write to a fixed-option chip");
    return false;
  }
  const unsigned f = family();
  const bool newFw = newFirmware();
  size_t head = newFw ? 5 : 3;
  if (p.size() < head || p[1] != 0 || p[2] != 0 || (newFw && !checkGuard(p, 3, now))) {
    // The test is repeated without the guard because checkGuard has already reported its own
    // failure.
    if (p.size() < head || p[1] != 0 || p[2] != 0) error(now, "malformed option write 0x04");
    return false;
  }
  auto& b = options_.bytes;
  auto body = p.subspan(head);
  bool ok = true;
  if (isFamily(f, {{0, 4}, {16, 17}})) {
    ok = body.size() == 1;
    if (ok) b[1] = body[0];
  } else if (isFamily(f, {{6, 9}, {18, 21}})) {
    ok = body.size() == 8;
    if (ok)
      options_.clockHz = get32(body, 0), b[14] = body[4], b[1] = body[5], b[0] = body[6],
      b[4] = body[7];
  } else if (f <= 25) {
    ok = body.size() == 8;
    if (ok)
      options_.clockHz = get32(body, 0), b[14] = body[4], b[2] = body[5], b[1] = body[6],
      b[0] = body[7];
  } else {
    size_t blockSize = f == 58 ? 40 : 64;
    ok = body.size() == blockSize;
    // For version bytes 0x72 and 0x73 the order is fixed while the third number is 0 or 1: the
    // password must come first. From 2 on either order works.
    bool quirk = newFw && (firmware_.versionByte() == 0x72 || firmware_.versionByte() == 0x73) &&
                 firmware_.third < 2;
    if (ok && quirk && !passwordSentFirst_) {
      error(now, "this firmware needs the new password before the option block");
      return false;
    }
    if (ok) {
      decodeOptionBlock(body);
      // This byte gives the length of the new password. A mismatch is reported, but the options
      // are still taken.
      size_t announced = body[22];
      if (passwordSentFirst_ && announced != password_.size()) {
        error(now, "option block announces a password of another length");
      }
      optionsWritten_ = true;
      Pending a;
      a.atMs = now + config_.timing.answerMs;
      a.payload = variant_ <= 2 ? std::vector<uint8_t>{0x50} : ack(0x04);
      // The loader is done unless the block announced a password still to come.
      a.endsSession = variant_ > 2 && (announced == 0 || passwordSentFirst_ || !newFw);
      // With 8 announced and no password received yet, newer firmware keeps the session open and
      // onNewPassword completes it. With 0 announced it is complete here.
      if (a.endsSession || variant_ <= 2) reach(SessionStep::Complete);
      schedule(std::move(a), now);
      return true;
    }
  }
  if (!ok) {
    error(now, "malformed option write 0x04");
    return false;
  }
  optionsWritten_ = true;
  reach(SessionStep::Complete);
  Pending a;
  a.atMs = now + config_.timing.answerMs;
  a.payload = ack(0x04);
  a.endsSession = true;
  schedule(std::move(a), now);
  return true;
}

bool SimulatedChip::onVariant0Finish(std::span<const uint8_t> p, double now) {
  if (!optionsWritten_ || p.size() != 1) {
    error(now,
          optionsWritten_ ? "malformed finish command 0x50" : "finish before the option write");
    return false;
  }
  reach(SessionStep::Complete);
  answer({0x10}, now);
  return true;
}

// --- key and password ---

bool SimulatedChip::onUserKey(std::span<const uint8_t> p, double now) {
  if (!erased_) {
    error(now, "user key before the erase");
    return false;
  }
  size_t head = newFirmware() ? 5 : 3;
  if (p.size() <= head || p.size() > head + 64 || p[1] != 0) {
    error(now, "malformed user key block");
    return false;
  }
  if (newFirmware() && !checkGuard(p, 3, now)) return false;
  bool first = p[0] == 0x26;
  // A block with 0x26 restarts the key at offset 0, even halfway through an earlier one.
  if (first) keyBytes_ = 0;
  // Each block must start where the last one ended, as in 0, 64, 128, 192 for full blocks. After
  // 256 bytes no one-byte offset can match, so a further block needs a restart.
  if (p[2] != keyBytes_ || (!first && keyBytes_ == 0)) {
    error(now, "user key block at offset " + std::to_string(p[2]) + " out of order");
    return false;
  }
  size_t n = p.size() - head;
  if (keyBytes_ + n > 256) {
    error(now, "user key longer than 256 bytes");
    return false;
  }
  std::copy(p.begin() + static_cast<std::ptrdiff_t>(head), p.end(), keyBuffer_.begin() + keyBytes_);
  keyBytes_ += static_cast<unsigned>(n);
  // The key is replaced only when all 256 bytes are there and unwrap properly. The last block is
  // acknowledged either way.
  if (keyBytes_ == 256) {
    auto key = UserKey::fromWrapped(keyBuffer_);
    if (key)
      key_ = *key;
    else
      error(now, "the user key does not unwrap to a permutation; the old key stays");
  }
  answer(ack(p[0]), now);
  return true;
}

bool SimulatedChip::onNewPassword(std::span<const uint8_t> p, double now) {
  if (!erased_) {
    error(now, "new password before the erase");
    return false;
  }
  if (p.size() < 5 || p.size() > 5 + 63 || p[1] != 0 || p[2] != 0) {
    error(now, "malformed new password 0x07");
    return false;
  }
  if (!checkGuard(p, 3, now)) return false;
  // The new password replaces the old one at once; a frame with nothing after its five leading
  // bytes leaves it empty.
  password_.assign(p.begin() + 5, p.end());
  Pending a;
  a.atMs = now + config_.timing.answerMs;
  a.payload = ack(0x07);
  // Whichever of the password and the option block comes second ends the session. If the password
  // is first, the flag tells onOptions not to wait for it.
  if (optionsWritten_) {
    a.endsSession = true;
    reach(SessionStep::Complete);
  } else {
    passwordSentFirst_ = true;
  }
  schedule(std::move(a), now);
  return true;
}

}  // namespace vor::sim
