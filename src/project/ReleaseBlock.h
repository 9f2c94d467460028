#pragma once
// The release block: what a release program shows besides the project it carries (its title,
// captions, serial-number labels, help text, baud limits and target model). Sixteen texts, each
// followed by a zero byte, in a fixed order; a pure encoding over bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/MessagePair.h"

namespace vor {

// The entries of the window's two baud lists; the block stores positions in this list.
inline constexpr uint32_t kReleaseBaudRates[] = {1200,  2400,  4800,  9600,  14400,
                                                 19200, 28800, 38400, 57600, 115200};
inline constexpr int kReleaseBaudCount = 10;

struct ReleaseBlock {
  Language language = Language::English;  // "CH" or "EN"
  std::string title;
  std::string buttonCaption;
  std::string incrementName;  // serial-number channel 1 (code area)
  std::string helpText;
  int minBaudIndex = 1;  // positions in kReleaseBaudRates
  int maxBaudIndex = 9;
  int repeatDelayIndex = 0;     // the window's repeat-delay list: n + 1 seconds
  uint32_t incrementColor = 0;  // 0x00BBGGRR, as the settings store keeps it
  std::string repeatCaption;
  std::string modelName;
  std::string incrementName2;  // channel 2 (EEPROM area)
  std::string releaseId;       // "{XXXXXXXXXXXXXXXX}", different for every release
  std::vector<uint8_t> icon;   // a PNG or ICO file, or empty
  // The serial series the release numbers its chips from (the project's); empty: the station's
  // default series. In a spare text, so that older readers skip it.
  std::string series;

  friend bool operator==(const ReleaseBlock&, const ReleaseBlock&) = default;
};

// Texts lose any zero byte (it would end the text early); the icon goes as base64 text into
// the first spare position, so that a reader that knows only the texts still reads them all.
std::vector<uint8_t> encodeReleaseBlock(const ReleaseBlock& block);

// Missing trailing texts read as empty and numbers that do not parse keep their defaults; a
// block is refused only when it does not end with a zero byte or its icon text is no base64.
std::optional<ReleaseBlock> decodeReleaseBlock(std::span<const uint8_t> bytes,
                                               OwnedMessage* why = nullptr);

// A release identifier from a Windows file time (100 ns steps since 1601-01-01 UTC).
std::string releaseIdText(uint64_t fileTime);
// The identifier for a release made now; never the same twice within one process.
std::string newReleaseId();

// The baud rate at a list position, clamped into the list.
uint32_t releaseBaudRate(int index);

}  // namespace vor
