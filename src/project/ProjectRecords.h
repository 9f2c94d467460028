#pragma once
// The record stream of a project file: "VOR" and a zero byte, then records of an 8-byte header
// ('p', type, check byte, 0, little-endian data length) and their data, ending with the end
// record. The check byte makes the byte sum of the whole record 0 modulo 256.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vor {

inline constexpr std::array<uint8_t, 4> kProjectMagic{'V', 'O', 'R', 0};
inline constexpr std::string_view kLegacyProjectHeader = "VER: 1.2\r\n";
constexpr uint8_t kRecordStart = 0x70;
constexpr size_t kRecordHeaderSize = 8;

// The version this program writes, and the numbers that change the serial-number record.
inline constexpr std::string_view kProjectVersionText = "ISP.6.20";
constexpr uint32_t kProjectVersion = 0x620;        // 128-bit counters
constexpr uint32_t kCounterFormatVersion = 0x619;  // 64-bit counters with their format bytes

namespace record {
constexpr uint8_t kEnd = 0;
constexpr uint8_t kVersion = 1;
constexpr uint8_t kSavedTime = 2;  // seconds since 1970, not read back
constexpr uint8_t kModel = 16;
constexpr uint8_t kOptions = 17;
constexpr uint8_t kFrequency = 18;
constexpr uint8_t kSerialNumbers = 19;
constexpr uint8_t kRs485 = 20;
constexpr uint8_t kEncryptedCode = 21;
constexpr uint8_t kPins = 22;
constexpr uint8_t kSelfDefine = 23;
constexpr uint8_t kUserExchange = 24;
constexpr uint8_t kBeepOff = 25;
constexpr uint8_t kCurrentPassword = 26;
constexpr uint8_t kNextPassword = 27;
constexpr uint8_t kBoard = 28;
constexpr uint8_t kDebugFrequency = 29;
constexpr uint8_t kDebugBaudDelay = 30;
constexpr uint8_t kDebug7FSize = 31;
// Records of this program's own, which other readers skip by their length: the user exchange's
// area (1 byte, 0 code, 1 EEPROM), the reset sequence of the modem lines (text and a zero) and
// the line's programs.
constexpr uint8_t kExchangeArea = 128;
constexpr uint8_t kResetSequence = 129;
// The line's programs: the chip-data command line and a zero, the on-result command line and a
// zero, the time limit in seconds (4 bytes).
constexpr uint8_t kLineCommands = 130;
constexpr uint8_t kReleaseBlock = 252;
constexpr uint8_t kUserKey = 253;
constexpr uint8_t kEeprom = 254;
constexpr uint8_t kCode = 255;
}  // namespace record

// Sizes of the serial-number record by the file's version number.
constexpr size_t kCountersSize = 84;         // version 0x620 and later
constexpr size_t kCounters64Size = 52;       // 0x619 .. 0x61F: with the two format bytes
constexpr size_t kCounters64PlainSize = 50;  // before 0x619
constexpr size_t serialNumberRecordSize(uint32_t version) {
  return version >= kProjectVersion         ? kCountersSize
         : version >= kCounterFormatVersion ? kCounters64Size
                                            : kCounters64PlainSize;
}

// Appends one record with its check byte.
void appendProjectRecord(std::vector<uint8_t>& out, uint8_t type, std::span<const uint8_t> data);

// Little-endian numbers as the records hold them.
inline uint32_t readLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void appendLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The version number of a version text: "ISP." then two hexadecimal numbers separated by one
// character, first * 256 + second ("ISP.6.20" gives 0x620). Nothing when the text does not start
// with "ISP.".
bool parseProjectVersion(std::string_view text, uint32_t& version);

}  // namespace vor
