#include "engine/Programming.h"

#include <algorithm>

#include "engine/EraseRequests.h"
#include "engine/Generation.h"
#include "engine/GenerationHooks.h"
#include "engine/PlacedFields.h"
#include "engine/StepTimer.h"
#include "engine/Wait.h"

namespace vor {

namespace {

constexpr MessagePair kChipId{"MCU ID : %02X%02X%02X%02X%02X%02X%02X\r\n",
                              "芯片出厂序列号 : %02X%02X%02X%02X%02X%02X%02X\r\n"};

constexpr uint8_t kBlockRepeat = 0x30;
constexpr uint8_t kExtraRecord = 0x02;
constexpr uint8_t kCloseCommand = 0x69;
constexpr uint8_t kCloseAnswer = 0x8D;
constexpr uint8_t kFirstBlockBit = 0x20;

// Bit 1 of option byte 15 asks for the chip ID area at the end of the code flash.
bool addIdArea(const SessionContext& ctx) {
  return (ctx.settings.options[15] & 0x02) != 0;
}

// From variant 3 on the answer repeats the low nibble of the command, so 0x03 is answered by 3.
uint8_t eraseAnswerFor(int variant, uint8_t command) {
  if (variant == 0) return 0x80;
  if (variant <= 2) return 0x00;
  return lowNibble(command);
}

// Serial numbers: straight into the buffer, or as records the chip writes after the code. A
// record's bytes must find erased flash: the code image does not program them first.
// The user exchange's reply and the line's per-chip data are placed the same way, after them.
void placeSerials(const SessionContext& ctx, ProgramImage& image, bool asRecords) {
  std::vector<SerialField> fields{ctx.settings.serials[0], ctx.settings.serials[1],
                                  ctx.exchangeReply};
  fields.insert(fields.end(), ctx.chipData.begin(), ctx.chipData.end());
  for (const SerialField& f : fields) {
    if (!f.enabled || f.bytes.empty() || f.end() > image.buffer.size()) continue;
    auto at = image.buffer.begin() + f.address;
    if (asRecords) {
      if (!ctx.settings.encryptedCode) std::fill_n(at, f.bytes.size(), 0xFF);
      image.extras.push_back({static_cast<uint16_t>(f.address), f.bytes});
    } else {
      std::copy(f.bytes.begin(), f.bytes.end(), at);
      image.length = std::max(image.length, f.end());
    }
  }
}

}  // namespace

bool programsCodeImage(Operation op) {
  return op == Operation::Download || op == Operation::RepeatedDownload;
}

bool flashLimitApplies(const ModelRecord& m) {
  return m.traits().flashLimit && !m.fixedOptions() && (m.isIap() || m.eepromSize != 0);
}

std::optional<uint32_t> dataBeyond(const std::vector<uint8_t>& image, uint32_t limit,
                                   uint8_t fill) {
  // Erased flash reads 0xFF, so dropping 0xFF loses nothing either.
  for (size_t i = limit; i < image.size(); ++i)
    if (image[i] != fill && image[i] != 0xFF) return static_cast<uint32_t>(i);
  return std::nullopt;
}

// A chip whose options can be modified gets no cap. The size test keeps the unsigned subtraction
// from wrapping; a span of 0x10000 gives a cap of 0xF400.
std::optional<uint32_t> flashLimitCap(const SessionContext& ctx, const ImagePlan& plan) {
  const ModelRecord& m = ctx.model();
  if (!plan.flashLimit || ctx.target.optionsModifiable || m.flashSpan < kFlashLimitReserve)
    return std::nullopt;
  return m.flashSpan - kFlashLimitReserve;
}

uint32_t effectiveLength(const SessionContext& ctx, const ImagePlan& plan, bool withIdArea) {
  const ModelRecord& m = ctx.model();
  auto length = static_cast<uint32_t>(ctx.settings.codeImage.size());
  for (const SerialField& f : ctx.settings.serials)
    if (f.enabled) length = std::max(length, f.end());
  if (ctx.exchangeReply.enabled) length = std::max(length, ctx.exchangeReply.end());
  for (const SerialField& f : ctx.chipData) length = std::max(length, f.end());
  if (withIdArea) {
    if (addIdArea(ctx)) length = std::max(length, m.codeSize - kChipIdBytes);
    return length;
  }
  if (!isEarlyTrimFamily(m.family()) && addIdArea(ctx)) length = std::max(length, m.codeSize);
  if (plan.flashLimit && !ctx.target.optionsModifiable)
    length = std::min(length, m.flashSpan - kFlashLimitReserve);
  return length;
}

// Fifteen bytes that end exactly where the seven-byte chip ID begins, which is why callers place
// them at codeSize - 22.
std::vector<uint8_t> resetBlock(const TargetInfo& t) {
  return {0x00,
          0x00,
          0x75,
          0xC7,
          0x20,
          t.statusByte(4),
          t.statusByte(28),
          0x40,
          t.statusByte(3),
          t.statusByte(29),
          0x80,
          t.statusByte(1),
          t.statusByte(2),
          t.statusByte(35),
          t.statusByte(36)};
}

ProgramImage buildImage(const SessionContext& ctx, const ImagePlan& plan) {
  const ModelRecord& m = ctx.model();
  const TargetInfo& t = ctx.target;
  ProgramImage image;
  const auto& code = ctx.settings.codeImage;
  size_t n = std::min(code.size(), image.buffer.size());
  std::copy(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(n), image.buffer.begin());
  image.length = static_cast<uint32_t>(n);
  uint32_t idAt = m.codeSize >= kChipIdBytes ? m.codeSize - kChipIdBytes : 0;
  bool idArea = addIdArea(ctx) && m.codeSize >= kIdAndResetBytes && m.codeSize <= kImageCapacity;
  if (plan.newStyle) {
    if (m.codeSize >= kChipIdBytes && m.codeSize <= kImageCapacity)
      std::copy(t.chipId.begin(), t.chipId.end(), image.buffer.begin() + idAt);
    // What the download places itself goes after an encrypted stream, never into it.
    if (ctx.settings.encryptedCode)
      image.length = std::min(image.length, encryptedStreamEnd(ctx.settings, m, ctx.chipData));
    placeSerials(ctx, image, t.firmwareVersion >= kFirmware72);
    if (t.firmwareVersion >= kFirmware72) {
      if (idArea)
        image.extras.push_back(
            {static_cast<uint16_t>(m.codeSize - kIdAndResetBytes), resetBlock(t)});
    } else if (idArea) {
      image.length = std::max(image.length, idAt);
      auto block = resetBlock(t);
      std::copy(block.begin(), block.end(), image.buffer.begin() + (m.codeSize - kIdAndResetBytes));
    }
    return image;
  }
  placeSerials(ctx, image, false);
  if (isEarlyTrimFamily(m.family())) {
    if (m.codeSize >= kChipIdBytes && m.codeSize <= kImageCapacity)
      std::fill_n(image.buffer.begin() + idAt, kChipIdBytes, 0x00);
  } else if (addIdArea(ctx) && m.codeSize >= kChipIdBytes && m.codeSize <= kImageCapacity) {
    image.length = std::max(image.length, m.codeSize);
    std::copy(t.chipId.begin(), t.chipId.end(), image.buffer.begin() + idAt);
  }
  if (plan.flashLimit && !t.optionsModifiable)
    image.length = std::min(image.length, m.flashSpan - kFlashLimitReserve);
  return image;
}

uint32_t encryptedStreamEnd(const DownloadSettings& s, const ModelRecord& m,
                            std::span<const SerialField> chipData) {
  auto end = static_cast<uint32_t>(std::min<size_t>(s.codeImage.size(), kImageCapacity));
  const uint32_t idBytes = (s.options[15] & 0x02) != 0 ? kIdAndResetBytes : kChipIdBytes;
  if (m.codeSize >= idBytes) end = std::min(end, m.codeSize - idBytes);
  for (const SerialField& f : s.serials)
    if (f.enabled && !f.bytes.empty()) end = std::min(end, f.address);
  if (s.userExchange.enabled) end = std::min(end, s.userExchange.imageAddress);
  for (const SerialField& f : chipData) end = std::min(end, f.address);
  return end;
}

bool encryptedDataOverPlacedBytes(const DownloadSettings& s, const ModelRecord& m) {
  if (!s.encryptedCode || !programsCodeImage(s.operation)) return false;
  // Fill bytes there (the image rounded up, the gap before EEPROM data) are left out instead.
  return dataBeyond(s.codeImage, encryptedStreamEnd(s, m), s.options.codeFillValue()).has_value();
}

bool encryptedPlacementNeedsRecords(const SessionContext& ctx) {
  const DownloadSettings& s = ctx.settings;
  if (!s.encryptedCode || !programsCodeImage(s.operation) ||
      ctx.target.firmwareVersion >= kFirmware72)
    return false;
  bool placed = addIdArea(ctx) || s.userExchange.enabled;
  for (const SerialField& f : s.serials) placed = placed || (f.enabled && !f.bytes.empty());
  return placed;
}

uint32_t eepromSectorsToErase(const SessionContext& ctx, const ImagePlan& plan) {
  uint32_t length = effectiveLength(ctx, plan, plan.newStyle);
  uint32_t codeSize = ctx.model().codeSize;
  // Rounds up: an image of 0x2201 bytes with a code size of 0x2000 reaches 513 bytes beyond it and
  // needs two sectors.
  return length > codeSize ? (length - codeSize + 511) / 512 : 0;
}

StepResult erase(SessionContext& ctx, const ImagePlan& plan) {
  auto& link = ctx.link;
  auto& t = ctx.target;
  const ModelRecord& m = ctx.model();
  link.pauseMs(10);
  StepTimer timer(link.clock());
  ctx.log.log(kErasing);

  uint32_t length = effectiveLength(ctx, plan, plan.newStyle);
  uint32_t eepromSectors = eepromSectorsToErase(ctx, plan);
  EraseRequest request;
  StepResult r = hooksOf(m.traits().generation).eraseRequest(ctx, length, eepromSectors, request);
  if (r != StepResult::Success) return r;
  sendFrame(link, request.bytes);
  r = awaitFrame(link, ctx.rx, request.timeoutMs);
  if (r != StepResult::Success) return r;
  auto answer = ctx.answer();
  if (t.firmwareVersion <= 0x62) {
    for (size_t i = 0; i < 7; ++i) t.chipId[i] = t.statusByte(31 + i);
  } else {
    for (size_t i = 0; i < 7; ++i) t.chipId[i] = i + 1 < answer.size() ? answer[i + 1] : 0xFF;
  }
  if (ctx.rx.answerCode() != eraseAnswerFor(t.protocolVariant, request.bytes[0]))
    return StepResult::WrongAnswer;
  ctx.log.logf(kStepOkElapsed, timer.seconds());
  const auto& id = t.chipId;
  bool allEqual = std::all_of(id.begin(), id.end(), [&](uint8_t b) { return b == id[0]; });
  if (m.traits().logsChipId && !allEqual)
    ctx.log.logf(kChipId, id[0], id[1], id[2], id[3], id[4], id[5], id[6]);
  return StepResult::Success;
}

// Sends a block, waits for its answer and only then moves on, so the chip sets the pace. The extra
// records follow the last block, and variants 1 and 2 may need a closing command at the end.
StepResult program(SessionContext& ctx, const ProgramImage& image, uint8_t command,
                   bool sendExtraRecords) {
  auto& link = ctx.link;
  auto& t = ctx.target;
  const ModelRecord& m = ctx.model();
  link.pauseMs(10);
  StepTimer timer(link.clock());
  ctx.log.log(kProgramming);
  ProgressSink& progress = ctx.log.progress();
  progress.setPosition(0);

  int variant = t.protocolVariant;
  // Must not be zero, or the position would never advance. Variants 0 to 2 send the block length
  // in a single byte, so for them it must not exceed 255.
  uint32_t blockSize = t.blockSize;
  uint32_t total = image.length;
  bool firstBlock = true;
  bool repeat = false;
  for (uint32_t position = 0; position < total;) {
    uint32_t n = std::min(total - position, blockSize);
    const uint8_t* data = image.buffer.data() + position;
    std::vector<uint8_t> payload;
    uint8_t sent;
    if (variant <= 2) {
      // A block the chip asked for again is marked by its command, while address and data stay the
      // same.
      sent = repeat ? kBlockRepeat : 0x00;
      payload = {sent,
                 static_cast<uint8_t>(position >> 24),
                 static_cast<uint8_t>(position >> 16),
                 static_cast<uint8_t>(position >> 8),
                 static_cast<uint8_t>(position),
                 0x00,
                 static_cast<uint8_t>(n)};
    } else {
      // The first block carries bit 5 and the following ones do not: a command of 0x02 goes out as
      // 0x22, then as 0x02. Variant 4 uses 0x02 throughout.
      sent = variant == 4 ? 0x02
             : firstBlock ? (command | kFirstBlockBit)
                          : (command & ~kFirstBlockBit);
      payload = {sent, static_cast<uint8_t>(position >> 8), static_cast<uint8_t>(position)};
      if (t.firmwareVersion >= kFirmware72) payload.insert(payload.end(), {t.guard1, t.guard2});
    }
    payload.insert(payload.end(), data, data + n);
    auto blockSum = static_cast<uint8_t>(byteSum(data, n));
    // Set before sending, so that a failure during the very first block still counts as having
    // touched the flash.
    ctx.blocksSent = true;
    sendFrame(link, payload);
    StepResult r = awaitFrame(link, ctx.rx, kBlockTimeoutMs);
    if (r != StepResult::Success) return r;
    auto answer = ctx.answer();
    uint8_t code = ctx.rx.answerCode();
    uint8_t second = answer.size() > 1 ? answer[1] : 0;
    if (variant <= 2) {
      // Variants 0 to 2 confirm a block with the byte sum of its data modulo 256, later ones with
      // an acknowledgement byte.
      uint8_t accepted = variant == 0 ? 0x80 : 0x00;
      uint8_t again = variant == 0 ? 0x81 : kBlockRepeat;
      if (code == again) {
        // The position is left alone, so the next pass sends the same block.
        repeat = true;
        continue;
      }
      if (code != accepted || second != blockSum) return StepResult::WrongAnswer;
    } else if (code != lowNibble(sent) || second != kAck) {
      return StepResult::WrongAnswer;
    }
    repeat = false;
    firstBlock = false;
    // Shows the start of the accepted block: with 1024 bytes in blocks of 128 the last value is
    // 87.
    progress.setPosition(static_cast<int>(static_cast<uint64_t>(position) * 100 / total));
    position += blockSize;
  }

  if (sendExtraRecords && t.firmwareVersion >= kFirmware72) {
    for (const ExtraRecord& rec : image.extras) {
      std::vector<uint8_t> payload = {kExtraRecord, static_cast<uint8_t>(rec.address >> 8),
                                      static_cast<uint8_t>(rec.address), t.guard1, t.guard2};
      payload.insert(payload.end(), rec.data.begin(), rec.data.end());
      sendFrame(link, payload);
      // Answers other than the acknowledgement are ignored until the time-out.
      link.startTimer(kBlockTimeoutMs);
      ctx.rx.reset();
      for (;;) {
        // Stop is tested before a lost port, and that before the time-out, which decides the
        // result when several hold at once.
        if (!link.running()) return StepResult::Terminated;
        if (link.lost()) return StepResult::PortLost;
        if (link.timerExpired()) return StepResult::Timeout;
        if (!ctx.rx.receive(link, true)) continue;
        auto a = ctx.answer();
        if (a.size() > 1 && a[0] == kExtraRecord && a[1] == kAck) break;
      }
    }
  }
  // Skipped when the model's options are fixed and the target's cannot be modified.
  if ((variant == 1 || variant == 2) && (t.optionsModifiable || !m.fixedOptions())) {
    sendFrame(link, {kCloseCommand, 0x00, 0x00, 0x36, 0x01, static_cast<uint8_t>(m.magic >> 8),
                     static_cast<uint8_t>(m.magic)});
    StepResult r = awaitAnswer(link, ctx.rx, kCloseTimeoutMs, kCloseAnswer);
    if (r != StepResult::Success) return r;
  }
  progress.setPosition(0);
  ctx.log.logf(kStepOkElapsed, timer.seconds());
  return StepResult::Success;
}

}  // namespace vor
