/*
 * Holds the table of selectable pins, built at compile time, and carries RS485 settings from the
 * command line's text to the option record. parseRs485Spec looks its pins up by name in that
 * table, and applyRs485 writes the resulting codes and levels. Both use level 0 for high and 1 for
 * low, the index order of kRs485Levels.
 */
#include "extensions/Rs485Pins.h"

namespace vor {

namespace {

constexpr std::array<Rs485Pin, kRs485PinCount> makePins() {
  std::array<Rs485Pin, kRs485PinCount> pins{};
  constexpr std::string_view kNames[] = {
      "P0.0", "P0.1", "P0.2", "P0.3", "P0.4", "P0.5", "P0.6", "P0.7", "P1.0", "P1.1",
      "P1.2", "P1.3", "P1.4", "P1.5", "P1.6", "P1.7", "P2.0", "P2.1", "P2.2", "P2.3",
      "P2.4", "P2.5", "P2.6", "P2.7", "P3.2", "P3.3", "P3.4", "P3.5", "P3.6", "P3.7",
      "P4.0", "P4.1", "P4.2", "P4.3", "P4.4", "P4.5", "P4.6", "P4.7", "P5.0", "P5.1",
      "P5.2", "P5.3", "P5.4", "P5.5", "P5.6", "P5.7"};
  // Port n's bit addresses start at these; P3.0 and P3.1 are the download UART.
  constexpr uint8_t kPortBase[] = {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xC8};
  for (size_t i = 0; i < kRs485PinCount; ++i) {
    std::string_view n = kNames[i];
    // Relies on the fixed form "Pn.b", with one digit each for port and bit. "P3.2" gives 0xB0 + 2
    // = 0xB2 and "P5.1" gives 0xC8 + 1 = 0xC9.
    auto port = static_cast<size_t>(n[1] - '0');
    auto bit = static_cast<uint8_t>(n[3] - '0');
    pins[i] = {n, static_cast<uint8_t>(kPortBase[port] + bit)};
  }
  return pins;
}

constexpr auto kPins = makePins();

}  // namespace

const std::array<Rs485Pin, kRs485PinCount>& rs485Pins() {
  return kPins;
}

std::optional<size_t> rs485PinIndex(uint8_t code) {
  for (size_t i = 0; i < kPins.size(); ++i)
    if (kPins[i].code == code) return i;
  return std::nullopt;
}

std::optional<uint8_t> rs485PinCode(std::string_view name) {
  for (const Rs485Pin& p : kPins) {
    if (p.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size(); ++i) {
      // Accepts "p3.2" as well as "P3.2".
      char c = name[i] == 'p' ? 'P' : name[i];
      same = same && c == p.name[i];
    }
    if (same) return p.code;
  }
  return std::nullopt;
}

void applyRs485(const Rs485Control& r, HardwareOptions& o) {
  o[16] = 0xFF;
  // With control off, bytes 17 and 18 keep what they held.
  if (!r.enableAtNextProgram) return;
  // The flags are active low: a cleared bit 0 turns control on, and a cleared bit 1 or 2 means
  // high for receive or transmit. Receive low with transmit high gives 0xFE, then 0xFA.
  uint8_t b = 0xFF & static_cast<uint8_t>(~0x01);
  if (r.receiveLevel == 0) b &= static_cast<uint8_t>(~0x02);
  if (r.transmitLevel == 0) b &= static_cast<uint8_t>(~0x04);
  o[16] = b;
  o[17] = r.receivePin;
  o[18] = r.transmitPin;
}

std::optional<Rs485Control> parseRs485Spec(std::string_view text, OwnedMessage& why) {
  // The loop eats text, so the full input is kept for the message about a missing side.
  const std::string_view whole = text;
  Rs485Control r;
  r.enableAtNextProgram = true;
  bool rx = false, tx = false;
  auto bad = [&](std::string_view part) {
    why = {"--rs485 \"" + std::string(part) +
               "\" is not rx=PIN:LEVEL,tx=PIN:LEVEL (e.g. rx=P3.4:low,tx=P3.5:high)",
           "--rs485 \"" + std::string(part) +
               "\" 不是 rx=引脚:电平,tx=引脚:电平 (例如 rx=P3.4:low,tx=P3.5:high)"};
    return std::nullopt;
  };
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view part = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    // The colon must follow the equals sign, or the length colon - eq - 1 below would wrap. Blanks
    // are not trimmed and make a part fail.
    size_t eq = part.find('='), colon = part.find(':');
    if (eq == std::string_view::npos || colon == std::string_view::npos || colon < eq)
      return bad(part);
    std::string_view side = part.substr(0, eq);
    std::optional<uint8_t> pin = rs485PinCode(part.substr(eq + 1, colon - eq - 1));
    std::string_view level = part.substr(colon + 1);
    if (!pin || (level != "low" && level != "high")) return bad(part);
    uint8_t levelIndex = level == "high" ? 0 : 1;
    // A side given twice fails this test and lands in the last branch, so a second "rx" is refused
    // instead of replacing the first.
    if (side == "rx" && !rx) {
      rx = true;
      r.receivePin = *pin;
      r.receiveLevel = levelIndex;
    } else if (side == "tx" && !tx) {
      tx = true;
      r.transmitPin = *pin;
      r.transmitLevel = levelIndex;
    } else {
      return bad(part);
    }
  }
  if (!rx || !tx) return bad(whole);
  return r;
}

}  // namespace vor
