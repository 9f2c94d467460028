#include "board/BoardLists.h"

#include <cstdlib>

namespace vor {

BoardSettings boardSettingsForModel(const ModelRecord& model, BoardSettings s) {
  s.highestBaud = model.traits().boardHighestBaud;
  s.svccVoltage = model.is5V() ? kSvcc5V : kSvcc3V3;
  s.powerOnDelay = 1;
  return s;
}

uint8_t handshakeTimeoutFromText(const std::string& text) {
  // strtoul accepts a minus sign and wraps the value, hence the separate search for one: "-3" and
  // "20" both give 16, "abc" gives 0.
  const unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
  const bool negative = text.find('-') != std::string::npos;
  return negative || v > kMaxBoardHandshakeTimeout ? kMaxBoardHandshakeTimeout
                                                   : static_cast<uint8_t>(v);
}

}  // namespace vor
