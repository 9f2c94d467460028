/*
 * Parses the text description of a user program, then plays that program's receiving side. The
 * parser fills a spec, and the firmware object compares the tail of its recent bytes with the
 * spec's commands after each byte. A completed command clears that history and comes back as an
 * action; sending the reply or starting the boot loader is left to the caller.
 */
#include "sim/UserFirmware.h"

#include <algorithm>
#include <charconv>

namespace vor::sim {

namespace {

std::string quoted(std::string_view text) {
  std::string q(1, '"');
  q.append(text).push_back('"');
  return q;
}

std::optional<std::vector<uint8_t>> hexBytes(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size(); i += 2) {
    uint8_t b = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, b, 16);
    // from_chars stops at the first character that is not a hex digit and still reports success,
    // so "1G" would pass as 1 without the check on end.
    if (ec != std::errc() || end != text.data() + i + 2) return std::nullopt;
    out.push_back(b);
  }
  return out;
}

}  // namespace

// Items apply from left to right over the defaults, so a repeated name replaces the earlier value.
// Empty text yields the default spec and a trailing comma is accepted, but an empty item before
// another comma fails because it has no equals sign.
std::optional<UserFirmwareSpec> UserFirmwareSpec::parse(std::string_view text, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<UserFirmwareSpec> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  UserFirmwareSpec spec;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) return fail(quoted(item) + " is not NAME=VALUE");
    std::string_view name = item.substr(0, eq), value = item.substr(eq + 1);
    std::vector<uint8_t>* bytes = name == "read"    ? &spec.read
                                  : name == "reply" ? &spec.reply
                                  : name == "reset" ? &spec.reset
                                  : name == "entry" ? &spec.entry
                                                    : nullptr;
    if (bytes) {
      auto parsed = hexBytes(value);
      if (!parsed)
        return fail(std::string(name) + ": " + quoted(value) +
                    " is not hexadecimal bytes (two digits each)");
      *bytes = *parsed;
    } else if (name == "baud") {
      uint32_t baud = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), baud);
      // Comparing end with the end of the value rejects trailing text such as "9600x", whose
      // leading digits parse without an error.
      if (ec != std::errc() || end != value.data() + value.size() || baud < 300 || baud > 4000000)
        return fail("baud: " + quoted(value) + " is not a rate from 300 to 4000000");
      spec.line.baud = baud;
    } else if (name == "parity") {
      constexpr std::pair<std::string_view, Parity> kNames[] = {{"none", Parity::None},
                                                                {"odd", Parity::Odd},
                                                                {"even", Parity::Even},
                                                                {"mark", Parity::Mark},
                                                                {"space", Parity::Space}};
      auto it = std::find_if(std::begin(kNames), std::end(kNames),
                             [&](const auto& p) { return p.first == value; });
      if (it == std::end(kNames))
        return fail("parity: " + quoted(value) + " is not none, odd, even, mark or space");
      spec.line.parity = it->second;
    } else if (name == "stop") {
      if (value == "1")
        spec.line.stopBitCode = 0;
      else if (value == "1.5")
        spec.line.stopBitCode = 1;
      else if (value == "2")
        spec.line.stopBitCode = 2;
      else
        return fail("stop: " + quoted(value) + " is not 1, 1.5 or 2");
    } else {
      return fail("unknown item " + quoted(name) +
                  " (read, reply, reset, entry, baud, parity, stop)");
    }
  }
  return spec;
}

bool UserFirmware::endsWith(const std::vector<uint8_t>& command) const {
  // An empty command must never match: std::equal on an empty range is true, so a missing reset
  // would otherwise fire on the first byte received.
  return !command.empty() && recent_.size() >= command.size() &&
         std::equal(command.rbegin(), command.rend(), recent_.rbegin());
}

UserFirmware::Action UserFirmware::receive(uint8_t byte) {
  // The history needs to be only as long as the longest command. With a one-byte read and an
  // eight-byte entry it holds eight bytes.
  const size_t keep =
      std::max({spec_.read.size(), spec_.reset.size(), spec_.entry.size(), size_t{1}});
  recent_.push_back(byte);
  while (recent_.size() > keep) recent_.pop_front();
  // Boot entry is tested before the read command, so with read=A2 and reset=A1A2 the bytes A1 A2
  // enter the boot loader. A shorter command that completes earlier wins instead: with read=A1 the
  // reply clears the history before A2 arrives.
  if (endsWith(spec_.reset) || endsWith(spec_.entry)) {
    ++bootEntries_;
    recent_.clear();
    return Action::EnterBootLoader;
  }
  if (endsWith(spec_.read)) {
    ++replies_;
    recent_.clear();
    return Action::Reply;
  }
  return Action::None;
}

}  // namespace vor::sim
