#include "board/OfflineImage.h"

#include <algorithm>

#include "engine/IspFrame.h"
#include "engine/Programming.h"
#include "extensions/ExchangeRules.h"
#include "support/Format.h"

namespace vor {

namespace {

namespace h = offline_header;

constexpr MessagePair kCommandTooLong{
    "The %s of the user exchange has %u bytes, but an off-line board holds at most %u ; "
    "shorten it\r\n",
    "用户接口通讯的%s有 %u 字节, 但脱机下载板最多只能保存 %u 字节 ; 请缩短\r\n"};
constexpr MessagePair kReadCommandName{"read command", "读取命令"};
constexpr MessagePair kResetCommandName{"reset command", "复位命令"};
constexpr MessagePair kPasswordTooLong{
    "A download password of %u characters is longer than the %u an off-line board holds\r\n",
    "下载口令有 %u 个字符, 超过脱机下载板可保存的 %u 个字符\r\n"};
constexpr MessagePair kDataTooLong{
    "The image reaches 0x%X, beyond the 64 KB an off-line board takes\r\n",
    "代码映像到达 0x%X, 超出了脱机下载板可接受的 64 KB\r\n"};

constexpr uint8_t kMark0 = 0x5A, kMark1 = 0xA5;
// Taken off the flash span of an IAP model to which the flash limit applies: a span of 0x10000
// gives a flash end of 0xF800.
constexpr uint32_t kIapFlashEndReserve = 2048;
constexpr uint32_t kSecondsToTenths = 10;

// Keeps only the low 16 bits: 0x12345 is stored as 23 45.
void put16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v >> 8);
  at[1] = static_cast<uint8_t>(v);
}
void put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The form the board keeps a counter's value in: binary for HEX, packed BCD for DEC and ASCII
// (the format byte tells the board which).
std::vector<uint8_t> counterValueBytes(const IncrementCounter& c) {
  auto format = static_cast<CounterFormat>(c.format);
  return encodeCounter(c.value, 16,
                       format == CounterFormat::Hex ? CounterFormat::Hex : CounterFormat::Dec);
}

struct Channel {
  const IncrementCounter& counter;
  uint32_t address;  // in the image: channel 2 after the code area
};

// Each Channel holds a reference into the inputs, so the array must not outlive them. EEPROM
// addresses count from the end of the code area: address 0x10 with a code size of 0xE000 becomes
// 0xE010.
std::array<Channel, 2> channels(const OfflineImageInputs& in) {
  return {Channel{in.serials.code, in.serials.code.address},
          Channel{in.serials.eeprom, in.serials.eeprom.address + in.model->codeSize}};
}

OwnedMessage commandTooLong(const MessagePair& name, size_t size) {
  OwnedMessage m = formatPair(kCommandTooLong, std::string(name.en).c_str(),
                              static_cast<unsigned>(size), unsigned{kOfflineExchangeBytes});
  // formatPair puts the same English name into both texts, so the Chinese one is formatted again
  // with the Chinese name.
  m.zh = formatPrintf(kCommandTooLong.zh, std::string(name.zh).c_str(), static_cast<unsigned>(size),
                      unsigned{kOfflineExchangeBytes});
  return m;
}

}  // namespace

uint32_t exchangeReplyAddress(const UserExchange& exchange, const ModelRecord& model) {
  // Where an on-line download would put the reply: the same corrections, the same image.
  return exchangeImageAddress(exchange, exchangeLimitsOf(model));
}

uint32_t offlineDataLength(const OfflineImageInputs& in) {
  // Each step can only raise the length. Code of 0x1000 bytes with a 4-byte counter at 0x1FFC
  // gives 0x2000; a counter inside the code changes nothing.
  auto length = static_cast<uint32_t>(in.code.size());
  for (const Channel& ch : channels(in))
    if (ch.counter.enabled) length = std::max(length, ch.address + ch.counter.length);
  if (in.exchange.enabled)
    length = std::max(length, exchangeReplyAddress(in.exchange, *in.model) +
                                  correctExchangeSize(in.exchange.size));
  if (in.options.addIdOrResetCode()) length = std::max(length, in.model->codeSize);
  return length;
}

std::optional<OwnedMessage> offlineImageRefusal(const OfflineImageInputs& in) {
  // offlineHeader copies the commands without checking their size, so this limit protects the next
  // field: the read command starts at 165, and 165 + 32 = 197 is already the reply length. With
  // the exchange off the commands are not written, and their size does not matter.
  if (in.exchange.enabled) {
    if (in.exchange.readCommand.size() > kOfflineExchangeBytes)
      return commandTooLong(kReadCommandName, in.exchange.readCommand.size());
    if (in.exchange.resetCommand.size() > kOfflineExchangeBytes)
      return commandTooLong(kResetCommandName, in.exchange.resetCommand.size());
  }
  for (const std::string* p : {&in.downloadPassword, &in.newPassword})
    if (p->size() > kOfflinePasswordMax)
      return formatPair(kPasswordTooLong, static_cast<unsigned>(p->size()),
                        unsigned{kOfflinePasswordMax});
  uint32_t length = offlineDataLength(in);
  // The difference is 0x10000, so an image of exactly 64 KB passes and one byte more is refused.
  if (length > kOfflineImageCapacity - kOfflineHeaderSize) return formatPair(kDataTooLong, length);
  return std::nullopt;
}

std::array<uint8_t, kOfflineHeaderSize> offlineHeader(const OfflineImageInputs& in,
                                                      const std::vector<uint8_t>& data) {
  std::array<uint8_t, kOfflineHeaderSize> hd;
  hd.fill(0xFF);
  uint8_t* b = hd.data();
  const ModelRecord& model = *in.model;
  const HardwareOptions& o = in.options;
  const uint32_t length = offlineDataLength(in);

  b[h::kMark] = kMark0;
  b[h::kMark + 1] = kMark1;
  put16(b + h::kDataSum, byteSum(data.data(), std::min<size_t>(length, data.size())));
  put32(b + h::kDataLength, length);
  b[h::kMinBaud] = static_cast<uint8_t>(in.minBaud / 1200);
  b[h::kMaxBaudIndex] = in.board.highestBaud;
  put16(b + h::kMagic, model.magic);
  put16(b + h::kAltMagic, model.altMagic);

  uint8_t a = flags_a::kAlways;
  if (in.userKey) a |= flags_a::kUserKey;
  if (in.encryptedCode) a |= flags_a::kEncrypted;
  if (o.rs485Enabled()) {
    a |= flags_a::kRs485;
    if ((o[16] & 0x02) == 0) a |= flags_a::kRs485RxHigh;
    if ((o[16] & 0x04) == 0) a |= flags_a::kRs485TxHigh;
  }
  if (boardSvcc5V(in.board)) a |= flags_a::kSvcc5V;
  if (model.fixedOptions()) a |= flags_a::kFixedOptions;
  b[h::kFlagsA] = a;

  const bool idBlock = o.addIdOrResetCode();
  const bool newerFamily = model.traits().newer;
  uint8_t fb = 0;
  if (in.serials.code.enabled) fb |= flags_b::kSerial1;
  if (in.serials.eeprom.enabled) fb |= flags_b::kSerial2;
  if (in.board.keepPowerOffline) fb |= flags_b::kKeepPower;
  if (in.soundsOn) fb |= flags_b::kSoundsOn;
  if (in.exchange.enabled) fb |= flags_b::kExchange;
  if (idBlock && newerFamily) fb |= flags_b::kIdBlockNewer;
  b[h::kFlagsB] = fb;
  const bool flashLimit = flashLimitApplies(model);
  uint8_t fc = 0;
  if (idBlock && !newerFamily) fc |= flags_c::kIdBlockOlder;
  if (flashLimit) fc |= flags_c::kFlashLimit;
  b[h::kFlagsC] = fc;
  b[h::kZero] = 0x00;

  put32(b + h::kTargetFrequency, in.targetFrequencyHz);
  put32(b + h::kClock, in.clockHz);
  std::copy_n(o.bytes.begin(), HardwareOptions::kPanelBytes, b + h::kOptions);
  if (o.rs485Enabled()) {
    b[h::kRs485Receive] = o[17];
    b[h::kRs485Transmit] = o[18];
  }
  b[h::kSvccVoltage] = in.board.svccVoltage;
  b[h::kFamily] = model.family();

  auto chs = channels(in);
  for (size_t i = 0; i < chs.size(); ++i) {
    const Channel& ch = chs[i];
    if (!ch.counter.enabled) continue;
    put32(b + h::kSerialAddress + 4 * i, ch.address);
    b[h::kSerialLength + i] = static_cast<uint8_t>(ch.counter.length);
    b[h::kSerialFormat + i] = ch.counter.format;
    std::vector<uint8_t> inc = encodeCounter(ch.counter.increment, 16, CounterFormat::Hex);
    std::copy(inc.begin(), inc.end(), b + h::kSerialIncrement + 16 * i);
    std::vector<uint8_t> value = counterValueBytes(ch.counter);
    std::copy(value.begin(), value.end(), b + h::kSerialValue + 16 * i);
  }
  b[h::kPowerOnDelay] = boardPowerOnDelay(in.board);

  if (in.exchange.enabled) {
    const UserExchange& x = in.exchange;
    b[h::kExchangeBaud] = static_cast<uint8_t>(x.line.baud / 1200);
    b[h::kReadLength] = static_cast<uint8_t>(x.readCommand.size());
    std::copy(x.readCommand.begin(), x.readCommand.end(), b + h::kReadCommand);
    b[h::kReplyLength] = x.size;
    put32(b + h::kReplyAddress, exchangeReplyAddress(x, model));
    b[h::kResetLength] = static_cast<uint8_t>(x.resetCommand.size());
    std::copy(x.resetCommand.begin(), x.resetCommand.end(), b + h::kResetCommand);
  }

  put32(b + h::kCodeSize, model.codeSize);
  // Both cases high byte first, as every other field of the header: the board reads one
  // field one way.
  put32(b + h::kFlashEnd, flashLimit && model.isIap() ? model.flashSpan - kIapFlashEndReserve
                                                      : model.codeSize + model.eepromSize);
  b[h::kHandshakeTimeout] = static_cast<uint8_t>(
      std::min(in.board.handshakeTimeout, kMaxBoardHandshakeTimeout) * kSecondsToTenths);

  auto putPassword = [&](size_t lengthAt, size_t at, const std::string& p) {
    const size_t n = std::min(p.size(), kOfflinePasswordMax);
    b[lengthAt] = static_cast<uint8_t>(n);
    std::fill_n(b + at, kOfflinePasswordMax + 1, 0x00);
    std::copy_n(p.begin(), n, b + at);
  };
  putPassword(h::kPasswordLength, h::kPassword, in.downloadPassword);
  putPassword(h::kNewPasswordLength, h::kNewPassword, in.newPassword);
  if (in.userKey) std::copy(in.userKey->begin(), in.userKey->end(), b + h::kUserKey);

  put16(b + h::kHeaderSum, byteSum(b, h::kSummedEnd - h::kSummedFrom, h::kSummedFrom));
  return hd;
}

TraceMask offlineSecretBytes(uint32_t at, uint32_t n) {
  namespace h = offline_header;
  // The two password fields lie side by side; the key field is there whether a key is or not.
  constexpr std::array<TraceMask::Span, 3> kSecret{{
      {h::kHeaderSum, 2},
      {h::kPassword, h::kNewPassword + kOfflinePasswordMax + 1 - h::kPassword},
      {h::kUserKey, h::kSummedEnd - h::kUserKey},
  }};
  TraceMask mask;
  for (const TraceMask::Span& s : kSecret) {
    const size_t from = std::max<size_t>(s.from, at),
                 end = std::min<size_t>(s.from + s.length, size_t{at} + n);
    if (from < end) mask.add(from - at, end - from);
  }
  return mask;
}

std::vector<uint8_t> buildOfflineImage(const OfflineImageInputs& in) {
  // The model test has to come first, since the refusal check dereferences the pointer.
  if (!in.model || offlineImageRefusal(in)) return {};
  // The length is never below the code size, so the copy fits. Gaps, for instance between the code
  // and a counter beyond it, stay 0xFF.
  std::vector<uint8_t> data(offlineDataLength(in), 0xFF);
  std::copy(in.code.begin(), in.code.end(), data.begin());
  std::array<uint8_t, kOfflineHeaderSize> header = offlineHeader(in, data);
  std::vector<uint8_t> image(kOfflineHeaderSize + data.size());
  std::copy(header.begin(), header.end(), image.begin());
  std::copy(data.begin(), data.end(), image.begin() + kOfflineHeaderSize);
  return image;
}

uint32_t headerWord32(const uint8_t* header, size_t at) {
  // Each byte is widened before shifting, because a byte of 0x80 or more shifted by 24 would not
  // fit a signed int. The caller must ensure that at + 3 lies within the header.
  return static_cast<uint32_t>(header[at]) << 24 | static_cast<uint32_t>(header[at + 1]) << 16 |
         static_cast<uint32_t>(header[at + 2]) << 8 | header[at + 3];
}

}  // namespace vor
