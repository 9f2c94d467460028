#pragma once
// The rules of the user-exchange and self-define pages that do not need a window: command text
// to bytes, the tooltip of a command box, the size and address corrections, what a download
// takes, and where the received bytes may go.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DownloadSettings.h"
#include "engine/UserExchange.h"
#include "model/ModelRecord.h"
#include "platform/SerialDevice.h"
#include "support/MessagePair.h"

namespace vor {

constexpr uint8_t kMinExchangeSize = 1;
constexpr uint8_t kMaxExchangeSize = 8;
// The line lists of both pages start at 9600 baud, no parity, one stop bit.
constexpr int kDefaultExchangeBaudIndex = 3;
inline constexpr std::string_view kDefaultSelfDefineText =
    "12 34 56 78 90 AB CD EF\r\n1234567890ABCDEF";

// The bytes of a command box's HEX-mode text, cut to what a download takes (255).
std::vector<uint8_t> commandBytes(std::string_view text);
// The command box's tooltip: each byte "%02X " and "\r\n" after every eighth. With noneText
// (the exchange page) an empty command reads "No Send".
std::string commandTooltip(std::span<const uint8_t> bytes, bool noneText, Language lang);

// A number typed in the Size or Address box, as strtoul with base 0 reads it (decimal, 0x hex,
// 0 octal; reading stops at the first character that is no digit). Negative text gives 0.
uint32_t boxNumber(std::string_view text);
// The Size box: 0 becomes 1, more than 8 becomes 8.
uint8_t correctExchangeSize(uint32_t size);

// The areas a reply may go to, from the model row.
struct ExchangeAreaLimits {
  uint32_t codeSize = 0;
  uint32_t usableCodeSize = 0;
  bool hasEeprom = false;
  uint32_t eepromBase = 0;
  uint32_t eepromSize = 0;
};
ExchangeAreaLimits exchangeLimitsOf(const ModelRecord& model);

// The Address box (the address of the reply's last byte in its area), corrected so that all
// size bytes lie in the area.
uint32_t correctExchangeAddress(uint32_t shown, uint8_t size, ExchangeArea area,
                                const ExchangeAreaLimits& limits);
// The reply's first address in the download's flat image.
uint32_t exchangeImageAddress(const UserExchange& exchange, const ExchangeAreaLimits& limits);
// What a download takes of the page: commands cut to 255 bytes, the size and address corrected.
UserExchangeRequest exchangeRequestOf(const UserExchange& exchange,
                                      const ExchangeAreaLimits& limits);

// The reply as a field of the image, like a serial number's.
SerialField exchangeField(const UserExchangeRequest& request, std::span<const uint8_t> reply);
// The reply must not share bytes with a serial number, nor with the chip ID and reset block the
// download writes at the end of the code area (option byte 15 bit 1), and must fit the image.
std::optional<OwnedMessage> exchangePlacementRefusal(const UserExchangeRequest& request,
                                                     const std::array<SerialField, 2>& serials,
                                                     uint32_t codeSize,
                                                     const HardwareOptions& options);

// The line of a page: parity list position 0 none, 1 odd, 2 even, 3 mark, 4 space; 8 data bits.
LineSettings lineSettingsOf(const ExchangeLine& line);

// The words the command line and the project view use for the list positions.
inline constexpr std::array<std::string_view, 5> kParityWords{"none", "odd", "even", "mark",
                                                              "space"};
inline constexpr std::array<std::string_view, 3> kStopWords{"1", "1.5", "2"};

}  // namespace vor
