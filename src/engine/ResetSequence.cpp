#include "engine/ResetSequence.h"

#include <charconv>

#include "support/Format.h"

namespace vor {

namespace {

constexpr MessagePair kBadStep{
    "step %u \"%s\" is not dtr:0|1, rts:0|1 or wait:MS (or a preset: rts-power, "
    "rts-power-inverted, dtr-reset, dtr-reset-inverted)",
    "第 %u 步 \"%s\" 不是 dtr:0|1, rts:0|1 或 wait:毫秒 (或预设: rts-power, rts-power-inverted, "
    "dtr-reset, dtr-reset-inverted)"};
constexpr MessagePair kBadWait{"step %u \"%s\": the wait must be 1 to %u ms",
                               "第 %u 步 \"%s\": 等待时间必须为 1 到 %u 毫秒"};
constexpr MessagePair kTooLong{"more than %u steps", "超过 %u 步"};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<uint32_t> number(std::string_view s) {
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<ResetSequence> parseResetSequence(std::string_view text, OwnedMessage* why) {
  auto fail = [&](OwnedMessage reason) -> std::optional<ResetSequence> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  ResetSequence seq;
  seq.text = std::string(trimmed(text));
  std::string_view body = seq.text;
  for (const ResetPreset& p : kResetPresets)
    if (body == p.name) body = p.sequence;
  if (body.empty()) return seq;
  unsigned index = 0;
  while (true) {
    ++index;
    size_t comma = body.find(',');
    std::string_view token = trimmed(body.substr(0, comma));
    const std::string shown(token);
    size_t colon = token.find(':');
    if (colon == std::string_view::npos) return fail(formatPair(kBadStep, index, shown.c_str()));
    std::string_view name = trimmed(token.substr(0, colon));
    std::optional<uint32_t> value = number(trimmed(token.substr(colon + 1)));
    ResetStep step;
    if ((name == "dtr" || name == "rts") && value && *value <= 1) {
      step.kind = ResetStep::Kind::Line;
      step.line = name == "dtr" ? ModemLine::Dtr : ModemLine::Rts;
      step.asserted = *value == 1;
    } else if (name == "wait") {
      if (!value || *value == 0 || *value > kMaxResetWaitMs)
        return fail(formatPair(kBadWait, index, shown.c_str(), kMaxResetWaitMs));
      step.waitMs = *value;
    } else {
      return fail(formatPair(kBadStep, index, shown.c_str()));
    }
    if (seq.steps.size() == kMaxResetSteps)
      return fail(formatPair(kTooLong, static_cast<unsigned>(kMaxResetSteps)));
    seq.steps.push_back(step);
    if (comma == std::string_view::npos) break;
    body.remove_prefix(comma + 1);
  }
  return seq;
}

}  // namespace vor
