#pragma once
// The bilingual report of a chip's options: after the handshake under "Current H/W Option:",
// after an option write under "H/W Option upgrade to:". It returns the lines; the caller writes
// them to its log in the user's language. It has no failure path: absent values (0xFFFF counts,
// a 0xFFFFFFFF frequency, seven equal ID bytes) drop their line.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "options/OptionModel.h"
#include "options/StatusOptions.h"
#include "support/MessagePair.h"

namespace vor {

// Printed by the handshake and the session right before the report.
inline constexpr MessagePair kCurrentOptionsHeading{"\r\nCurrent H/W Option:\r\n",
                                                    "\r\n当前芯片的硬件选项为:\r\n"};
inline constexpr MessagePair kUpgradedOptionsHeading{"\r\nH/W Option upgrade to:\r\n",
                                                     "\r\n更新后的硬件选项为:\r\n"};

// What the report reads of the session besides the option values.
struct ReportContext {
  std::string modelName;
  FirmwareVersion firmware;
  uint32_t handshakeBaud = 0;
  uint32_t clockHz = 0;             // the target clock, computed or forced (layouts A..E print it)
  std::array<uint8_t, 7> chipId{};  // seven equal bytes: no ID read yet
  bool trimmed = false;             // trimming ran in this session
  uint32_t userHz = 0;              // the frequency the user asked for
  uint32_t adjustedHz = 0;          // the trimmed frequency
  double trimErrorPercent = 0;
};

class OptionReport {
 public:
  OptionReport(const OptionModel& model, ReportContext context);

  // The report of the handshake's status frame (payload, answer code at byte 0).
  std::vector<OwnedMessage> current(std::span<const uint8_t> statusPayload) const;
  // The report of the values just written: the option-write payload sent and the chip's
  // answer payload to it.
  std::vector<OwnedMessage> afterWrite(std::span<const uint8_t> sentPayload,
                                       std::span<const uint8_t> reply) const;
  // The layout's lines for decoded values, followed by the closing lines.
  std::vector<OwnedMessage> lines(const ChipOptions& values) const;

 private:
  OptionModel model_;
  ReportContext context_;
};

}  // namespace vor
