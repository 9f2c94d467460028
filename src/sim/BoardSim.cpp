/*
 * Simulates a programming board that sits between a host and a simulated chip. A sync byte from
 * the host opens a session; after that, whole frames either command the board, fill its memories
 * or are relayed to the chip, whose answers are framed anew for the host. Nothing runs by itself:
 * fromHost, toHost and setHostLine first call advance, which brings sync bytes, chip and answers
 * up to the given time. Output gathers in out_ until toHost takes it. When a session that sent an
 * image ends, the board replays that image to the chip as off-line runs.
 */
#include "sim/BoardSim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "board/BoardIdentity.h"
#include "board/OfflineImage.h"
#include "extensions/SerialNumbers.h"

namespace vor::sim {

namespace {

constexpr double kSyncIntervalMs = 10;
// A host that went away without releasing the board: after this much silence the board
// listens for the next one (longer than any wait of a host for the chip behind it).
constexpr double kHostGoneMs = 30000;
constexpr size_t kStatusPayloadSize = 20;
constexpr uint8_t kUpdatedMajor = 1, kUpdatedMinor = 31;  // the firmware an update installs

// Feeds the frame decoder a single byte and then reports no more, so the caller can act as soon as
// a frame is complete, before it looks at the next byte.
class OneByte final : public ByteReader {
 public:
  explicit OneByte(uint8_t b) : b_(b) {}
  size_t read(uint8_t* buffer, size_t n) override {
    if (n == 0 || used_) return 0;
    used_ = true;
    buffer[0] = b_;
    return 1;
  }

 private:
  uint8_t b_;
  bool used_ = false;
};

struct FlashRow {
  uint32_t kb;
  uint8_t code;
};
// Serves both to check flash= and to fill the status. Size 0, no external flash, is not in the
// table and is handled apart.
constexpr FlashRow kFlash[] = {{64, 16}, {128, 17}, {256, 18}, {512, 19}};

// Codes below 0x80 count in steps of 1200, the others in steps of 115200: 8 gives 9600 and 0x82
// gives 230400.
double rateOfCode(uint8_t code) {
  return code < 0x80 ? code * 1200.0 : (code - 0x80) * 115200.0;
}

void writeAt(std::vector<uint8_t>& store, uint32_t address, std::span<const uint8_t> data) {
  // A gap before the address is filled with 0xFF: four bytes at address 8 of an empty store make
  // it 12 long, the first eight 0xFF.
  if (store.size() < address + data.size()) store.resize(address + data.size(), 0xFF);
  std::copy(data.begin(), data.end(), store.begin() + address);
}

// The value as the header keeps it: binary for HEX, packed BCD for DEC and ASCII.
Uint128 headerValue(const uint8_t* at, uint8_t format) {
  Uint128 v{};
  for (int i = 0; i < 16; ++i) {
    // The highest byte comes first. Ending in 0x12 0x34 after zeros, the value is 4660 as binary
    // and 1234 as BCD.
    if (format == 0) {
      v = multiplyAdd(v, 256, at[i]);
    } else {
      v = multiplyAdd(v, 10, static_cast<uint32_t>(at[i] >> 4));
      v = multiplyAdd(v, 10, static_cast<uint32_t>(at[i] & 0x0F));
    }
  }
  return v;
}

std::string hexOf(std::span<const uint8_t> bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : bytes) {
    s += d[b >> 4];
    s += d[b & 15];
  }
  return s;
}

}  // namespace

// Reads a type followed by items in any order, such as "B3-5V,fw=1.31,flash=64K". Items left out
// keep the defaults of BoardConfig, and a repeated item overrides the earlier one.
std::optional<BoardConfig> parseBoardSpec(const std::string& text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<BoardConfig> {
    if (error) *error = why;
    return std::nullopt;
  };
  BoardConfig c;
  size_t comma = text.find(',');
  std::string type = text.substr(0, comma);
  std::optional<uint8_t> code = boardTypeCode(type);
  if (!code) return fail("unknown board type \"" + type + "\" (B3-5V, B3-3V, B3X, B2-5V, ...)");
  c.typeCode = *code;
  while (comma != std::string::npos) {
    size_t next = text.find(',', comma + 1);
    std::string item = text.substr(comma + 1, next == std::string::npos ? next : next - comma - 1);
    comma = next;
    if (item.rfind("fw=", 0) == 0) {
      unsigned major = 0, minor = 0;
      char tail = 0;
      // The extra %c catches trailing text: "1.31" gives two matches, "1.31a" three and "1" one,
      // so only the first passes. The limit of 255 lets both numbers fit their bytes.
      if (std::sscanf(item.c_str() + 3, "%u.%u%c", &major, &minor, &tail) != 2 || major > 255 ||
          minor > 255)
        return fail("fw=" + item.substr(3) + " is not MAJOR.MINOR (e.g. 1.31)");
      c.major = static_cast<uint8_t>(major);
      c.minor = static_cast<uint8_t>(minor);
    } else if (item.rfind("flash=", 0) == 0) {
      std::string v = item.substr(6);
      if (!v.empty() && (v.back() == 'K' || v.back() == 'k')) v.pop_back();
      c.flashKb = static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
      bool known = c.flashKb == 0;
      for (const FlashRow& r : kFlash) known = known || r.kb == c.flashKb;
      if (!known) return fail("flash=" + item.substr(6) + " is not 0, 64K, 128K, 256K or 512K");
    } else {
      return fail("unknown board item \"" + item + "\" (fw=, flash=)");
    }
  }
  return c;
}

SimulatedBoard::SimulatedBoard(BoardConfig config, SimulatedChip& chip)
    : config_(config), chip_(chip) {}

// Bytes not set here stay 0, and so does the flash type when there is no flash.
std::vector<uint8_t> SimulatedBoard::statusPayload() const {
  std::vector<uint8_t> p(kStatusPayloadSize, 0x00);
  p[0] = kBoardAnswer;
  p[board_status::kMajor] = config_.major;
  p[board_status::kMinor] = config_.minor;
  for (const FlashRow& r : kFlash)
    if (r.kb == config_.flashKb) p[board_status::kFlashType] = r.code;
  p[board_status::kFlashPresent] = config_.flashKb != 0 ? 1 : 0;
  p[board_status::kTypeCode] = config_.typeCode;
  return p;
}

void SimulatedBoard::setHostLine(const UartLine& line, double nowMs) {
  // Time up to now is played out before the new line settings take effect.
  advance(nowMs);
  host_ = line;
}

void SimulatedBoard::answer(std::span<const uint8_t> payload) {
  // The host's side uses one fixed frame form, while relayToChip and chipBytes choose theirs by
  // the chip's protocol variant.
  std::vector<uint8_t> f = buildFrame(kFrameFromTarget, payload, true);
  out_.insert(out_.end(), f.begin(), f.end());
}

void SimulatedBoard::fromHost(std::span<const uint8_t> bytes, double nowMs) {
  advance(nowMs);
  // This comes after advance, so a host that returns after too long a silence first ends the old
  // session, and its sync byte then opens a new one. An empty read does not count as a sign of
  // life.
  if (!bytes.empty()) lastHostMs_ = nowMs;
  for (uint8_t b : bytes) {
    if (mode_ == Mode::Listening) {
      // The board answers the host's first sync byte with its status.
      if (b != 0x7F) continue;
      // Opening a session clears the command list and any half-received frame. The sync byte
      // itself is not passed to the decoder.
      mode_ = Mode::Board;
      ++sessions_;
      commands_.clear();
      fromHost_.reset();
      answer(statusPayload());
      continue;
    }
    OneByte reader(b);
    if (!fromHost_.receive(reader, true, true, false)) continue;
    std::span<const uint8_t> p = fromHost_.payload(true);
    // The payload is a view into the decoder, so it is copied before the reset.
    std::vector<uint8_t> payload(p.begin(), p.end());
    fromHost_.reset();
    if (!payload.empty()) hostFrame(payload, nowMs);
  }
}

void SimulatedBoard::hostFrame(std::span<const uint8_t> p, double nowMs) {
  switch (p[0]) {
    case 0xFF:
      boardCommand(p, nowMs);
      return;
    case 0xF8:
      // The first sync byte is due at once. They go on until the chip sends a whole frame, the
      // power goes off or the session ends.
      note("start-target");
      powered_ = true;
      syncing_ = true;
      nextSyncMs_ = nowMs;
      fromChip_.reset();
      return;
    case 0xF1:
    case 0xF2:
    case 0xF3:
    case 0xF4:
    case 0xF6:
      transfer(p);
      return;
    default:
      relayToChip(p, nowMs);
  }
}

// None of these commands is answered. Many are only noted; a known code with too few bytes falls
// through to "unknown".
void SimulatedBoard::boardCommand(std::span<const uint8_t> p, double nowMs) {
  if (p.size() == 1) {
    note("power-off");
    powered_ = false;
    syncing_ = false;
    return;
  }
  const uint8_t c = p[1];
  // Codes 3 and 5 mean power-on only in a frame of exactly three bytes; at other lengths they
  // reach the switch and are noted as unknown.
  if (p.size() == 3 && (c == 3 || c == 5)) {
    note("power-on");
    powered_ = true;
    return;
  }
  switch (c) {
    case 0x02:
      if (p.size() < 4) break;
      note("link-baud");
      chipLineBaud_ = rateOfCode(p[2]);
      chipParity_ = p[3] != 0;
      chip_.setHostLine({chipLineBaud_, chipParity_ ? Parity::Even : Parity::None, 0}, nowMs);
      return;
    case 0x04:
      note(p.size() > 2 && p[2] ? "result-state-1" : "result-state-0");
      return;
    case 0x01:
      note("voltage");
      return;
    case 0x0C:
      note("end-online");
      return;
    case 0x0D:
      note("result-signal");
      return;
    case 0x06:
      note("fast-link");
      return;
    case 0x0A:
      if (p.size() > 2 && p[2] == 0xD0) {
        note("enter-update");
        mode_ = Mode::Update;
      } else {
        note("continue");
      }
      return;
    case 0x08:
      note("restart");
      // A restart counts as an update only if firmware bytes arrived in update mode. The new
      // version lives in config_, so it shows in the status of later sessions.
      if (mode_ == Mode::Update && !firmware_.empty()) {
        config_.major = kUpdatedMajor;
        config_.minor = kUpdatedMinor;
      }
      return;
    case 0x07:
      note("release");
      endSession();
      return;
    default:
      break;
  }
  note("unknown");
}

void SimulatedBoard::transfer(std::span<const uint8_t> p) {
  auto noteOnce = [&](const char* name) {
    // A run of equal blocks gives one entry in the command list, which keeps the session summary
    // short.
    if (commands_.empty() || commands_.back() != name) note(name);
  };
  const bool update = mode_ == Mode::Update;
  // Three bytes, highest first: 01 02 00 is 0x010200. The size test in each case comes before the
  // call, so the bytes are there when they are read.
  auto address = [&] { return static_cast<uint32_t>(p[1] << 16 | p[2] << 8 | p[3]); };
  auto data = [&] { return p.subspan(4); };
  bool ok = true;
  switch (p[0]) {
    case 0xF1:
      noteOnce("begin");
      (update ? loader_ : driver_).clear();
      break;
    case 0xF2:
      noteOnce("loader-block");
      if ((ok = p.size() > 4)) writeAt(update ? loader_ : driver_, address(), data());
      break;
    case 0xF3:
      noteOnce("erase");
      if (update) {
        firmware_.clear();
      } else {
        image_.clear();
        imageStored_ = false;
      }
      break;
    case 0xF4:
      noteOnce("image-block");
      if ((ok = p.size() > 4)) writeAt(update ? firmware_ : image_, address(), data());
      // The image counts as stored once it is at least as long as its header, which runOffline
      // needs.
      if (!update) imageStored_ = image_.size() >= kOfflineHeaderSize;
      break;
    case 0xF6:
      noteOnce("firmware-block");
      if ((ok = update && p.size() > 4)) writeAt(firmware_, address(), data());
      break;
    default:
      ok = false;
  }
  // Every transfer frame is answered with its own code and 0x54, or 0x00 if it was refused, for
  // example a firmware block outside update mode.
  const uint8_t reply[2] = {p[0], static_cast<uint8_t>(ok ? 0x54 : 0x00)};
  answer(reply);
}

void SimulatedBoard::relayToChip(std::span<const uint8_t> p, double nowMs) {
  // Without power the frame is dropped and the host gets no answer.
  if (!powered_) return;
  std::vector<uint8_t> f = buildFrame(kFrameFromHost, p, chip_.protocolVariant() != 0);
  chip_.fromHost(f, nowMs);
  // The older boot loaders answer a baud change at the new rate: the board confirms the
  // command to the host at once (0x8F for the test, 0x8E for the change itself) so that the
  // host sets the new rate behind it.
  const bool baudCommand = p[0] == 0x8F || p[0] == 0x8E || p[0] == 0x01;
  // The byte goes out bare, without a frame, and ahead of the chip's own answer, which chipBytes
  // collects later.
  if (baudCommand && chip_.protocolVariant() <= 2) out_.push_back(p[0] == 0x8F ? 0x8F : 0x8E);
}

void SimulatedBoard::chipBytes(double nowMs) {
  const bool two = chip_.protocolVariant() != 0;
  for (uint8_t b : chip_.toHost(nowMs)) {
    // Bytes from an unpowered chip are still taken out of it, but thrown away.
    if (!powered_) continue;
    OneByte reader(b);
    if (!fromChip_.receive(reader, true, two, false)) continue;
    // A whole frame shows that the chip has found the rate, so the sync bytes stop.
    syncing_ = false;
    std::span<const uint8_t> p = fromChip_.payload(two);
    std::vector<uint8_t> payload(p.begin(), p.end());
    fromChip_.reset();
    answer(payload);
  }
}

void SimulatedBoard::advance(double nowMs) {
  if (mode_ != Mode::Listening && nowMs - lastHostMs_ > kHostGoneMs) {
    note("host-gone");
    endSession();
  }
  if (syncing_ && powered_) {
    // Missed sync bytes are made up with the times they were due: with the next at 100 and now at
    // 125, the chip gets them at 100, 110 and 120, and the next is due at 130.
    while (nextSyncMs_ <= nowMs) {
      const uint8_t sync = 0x7F;
      chip_.fromHost({&sync, 1}, nextSyncMs_);
      nextSyncMs_ += kSyncIntervalMs;
    }
  }
  chip_.advance(nowMs);
  chipBytes(nowMs);
}

std::optional<double> SimulatedBoard::nextEventAt() const {
  std::optional<double> next = chip_.nextEventAt();
  // The silence limit of the host is not among these events; it is noticed at the next call of
  // advance.
  if (syncing_ && powered_ && (!next || nextSyncMs_ < *next)) next = nextSyncMs_;
  return next;
}

std::vector<uint8_t> SimulatedBoard::toHost(double nowMs) {
  advance(nowMs);
  std::vector<uint8_t> bytes(out_.begin(), out_.end());
  out_.clear();
  return bytes;
}

void SimulatedBoard::endSession() {
  mode_ = Mode::Listening;
  syncing_ = false;
  // commands_ holds this session only, so an image kept from an earlier session is not run again.
  // The list is cleared when the next session opens, not here, so the end handler can still read
  // it.
  const bool stored =
      imageStored_ && !commands_.empty() &&
      std::find(commands_.begin(), commands_.end(), "image-block") != commands_.end();
  if (stored)
    for (int i = 0; i < config_.offlineRuns; ++i) runOffline();
  if (onSessionEnd_) onSessionEnd_(*this);
}

bool SimulatedBoard::runOffline() {
  namespace h = offline_header;
  if (!imageStored_ || image_.size() < kOfflineHeaderSize) return false;
  uint8_t* hd = image_.data();
  const uint32_t length = headerWord32(hd, h::kDataLength);
  // Data the header announces but the image lacks stays 0xFF.
  std::vector<uint8_t> data(length, 0xFF);
  for (uint32_t i = 0; i < length && kOfflineHeaderSize + i < image_.size(); ++i)
    data[i] = image_[kOfflineHeaderSize + i];
  OfflineRun run;
  run.dataLength = length;
  const uint8_t flagsB = hd[h::kFlagsB];
  for (size_t ch = 0; ch < 2; ++ch) {
    if ((flagsB & (ch == 0 ? flags_b::kSerial1 : flags_b::kSerial2)) == 0) continue;
    const uint32_t address = headerWord32(hd, h::kSerialAddress + 4 * ch);
    const uint8_t n = hd[h::kSerialLength + ch];
    const uint8_t format = hd[h::kSerialFormat + ch];
    Uint128 value = headerValue(hd + h::kSerialValue + 16 * ch, format);
    // The step is read as binary in every format, unlike the value: a DEC value of 9 with step 1
    // is kept as BCD 0x10.
    Uint128 step = headerValue(hd + h::kSerialIncrement + 16 * ch, 0);
    std::vector<uint8_t> field = encodeCounter(value, n, static_cast<CounterFormat>(format));
    // Bytes of the number that would fall beyond the data are left out.
    for (size_t i = 0; i < field.size() && address + i < data.size(); ++i)
      data[address + i] = field[i];
    (ch == 0 ? run.serial1 : run.serial2) = hexOf(field);
    // The board keeps the next number in its header.
    std::vector<uint8_t> next =
        encodeCounter(add(value, step), 16, format == 0 ? CounterFormat::Hex : CounterFormat::Dec);
    std::copy(next.begin(), next.end(), hd + h::kSerialValue + 16 * ch);
  }
  // The numbers in the header may just have changed, so its sum is made anew. The low 16 bits are
  // kept, high byte first: a sum of 0x1234A is stored as 23 4A.
  const uint32_t sum = byteSum(hd, h::kSummedEnd - h::kSummedFrom, h::kSummedFrom);
  hd[h::kHeaderSum] = static_cast<uint8_t>(sum >> 8);
  hd[h::kHeaderSum + 1] = static_cast<uint8_t>(sum);
  const uint32_t codeSize = chip_.model().codeSize;
  // Only the part within the chip's code size is written, from address 0 on.
  chip_.presetFlash(0, std::span<const uint8_t>(data).first(std::min(length, codeSize)));
  runs_.push_back(run);
  return true;
}

}  // namespace vor::sim
