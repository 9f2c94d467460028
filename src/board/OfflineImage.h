#pragma once
// The off-line image a board programs chips from on its own: a 2048-byte header with every
// download setting, then the code (and EEPROM data) as the code image holds it. Pure functions
// of the settings, so that each header field can be checked against them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/BoardSettings.h"
#include "engine/TraceLog.h"
#include "engine/UserExchange.h"
#include "extensions/SerialNumbers.h"
#include "model/ModelRecord.h"
#include "options/HardwareOptions.h"
#include "support/MessagePair.h"

namespace vor {

constexpr size_t kOfflineHeaderSize = 2048;
// The header and the largest code image together.
constexpr size_t kOfflineImageCapacity = kOfflineHeaderSize + 0x10000;
// The header's fields for the exchange commands and the reply hold this much.
constexpr size_t kOfflineExchangeBytes = 32;
constexpr size_t kOfflinePasswordMax = 63;

struct OfflineImageInputs {
  const ModelRecord* model = nullptr;
  std::vector<uint8_t> code;  // code, EEPROM data after the code area when present
  HardwareOptions options;
  BoardSettings board;
  uint32_t minBaud = 2400;
  uint32_t targetFrequencyHz = 11059200;
  uint32_t clockHz = 11059200;
  bool soundsOn = true;
  bool encryptedCode = false;
  std::optional<std::array<uint8_t, 256>> userKey;  // the wrapped key, when it is written
  SerialNumberSettings serials;
  UserExchange exchange;
  std::string downloadPassword;
  std::string newPassword;
};

// Header offsets.
namespace offline_header {
constexpr size_t kMark = 0;
constexpr size_t kHeaderSum = 2;
constexpr size_t kDataSum = 4;
constexpr size_t kDataLength = 6;
constexpr size_t kMinBaud = 10;
constexpr size_t kMaxBaudIndex = 11;
constexpr size_t kMagic = 12;
constexpr size_t kAltMagic = 14;
constexpr size_t kFlagsA = 16;
constexpr size_t kFlagsB = 17;
constexpr size_t kFlagsC = 18;
constexpr size_t kZero = 19;
constexpr size_t kTargetFrequency = 20;
constexpr size_t kClock = 24;
constexpr size_t kOptions = 32;
constexpr size_t kRs485Receive = 48;
constexpr size_t kRs485Transmit = 49;
constexpr size_t kSvccVoltage = 50;
constexpr size_t kFamily = 51;
constexpr size_t kSerialAddress = 52;    // + 4 × channel
constexpr size_t kSerialLength = 60;     // + channel
constexpr size_t kSerialFormat = 62;     // + channel
constexpr size_t kSerialIncrement = 64;  // + 16 × channel
constexpr size_t kSerialValue = 96;      // + 16 × channel
constexpr size_t kPowerOnDelay = 128;
constexpr size_t kExchangeBaud = 163;
constexpr size_t kReadLength = 164;
constexpr size_t kReadCommand = 165;
constexpr size_t kReplyLength = 197;
constexpr size_t kReplyAddress = 198;
constexpr size_t kResetLength = 202;
constexpr size_t kResetCommand = 203;
constexpr size_t kCodeSize = 271;
constexpr size_t kFlashEnd = 275;
constexpr size_t kHandshakeTimeout = 279;
constexpr size_t kPasswordLength = 280;
constexpr size_t kNewPasswordLength = 281;
constexpr size_t kPassword = 282;
constexpr size_t kNewPassword = 346;
constexpr size_t kUserKey = 768;
constexpr size_t kSummedFrom = 4;
constexpr size_t kSummedEnd = 1024;
}  // namespace offline_header

namespace flags_a {
constexpr uint8_t kUserKey = 0x01, kEncrypted = 0x02, kRs485 = 0x04, kRs485RxHigh = 0x08,
                  kRs485TxHigh = 0x10, kAlways = 0x20, kSvcc5V = 0x40, kFixedOptions = 0x80;
}
namespace flags_b {
constexpr uint8_t kSerial1 = 0x01, kSerial2 = 0x02, kKeepPower = 0x04, kSoundsOn = 0x10,
                  kExchange = 0x40, kIdBlockNewer = 0x80;
}
namespace flags_c {
constexpr uint8_t kIdBlockOlder = 0x01, kFlashLimit = 0x02;
}

// The image end the board programs up to: the code image, raised to cover the serial fields,
// the exchange reply and, with the ID option, the whole code area.
uint32_t offlineDataLength(const OfflineImageInputs& in);
// Where the exchange reply goes in the image (the page shows the address of its last byte).
uint32_t exchangeReplyAddress(const UserExchange& exchange, const ModelRecord& model);
// Why these settings make no image (a command longer than the header holds, a password too
// long, more data than the board's buffer); none when they make one.
std::optional<OwnedMessage> offlineImageRefusal(const OfflineImageInputs& in);
// The header for data of dataLength bytes (data: the image's data part, at least that long).
std::array<uint8_t, kOfflineHeaderSize> offlineHeader(const OfflineImageInputs& in,
                                                      const std::vector<uint8_t>& data);
// Header and data; empty when offlineImageRefusal has a reason.
std::vector<uint8_t> buildOfflineImage(const OfflineImageInputs& in);

// The image bytes [at, at + n) that give a secret away, as spans from at: both password fields,
// the user key and the header sum over them. A trace shows them masked, as the on-line path
// masks the passwords and the key it sends.
TraceMask offlineSecretBytes(uint32_t at, uint32_t n);

// Reading a header back (the simulated board, tests): a 32-bit big-endian field.
uint32_t headerWord32(const uint8_t* header, size_t at);

}  // namespace vor
