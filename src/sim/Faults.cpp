/*
 * Converts fault text to a FaultSpec and back. Parsing eats the text from the left, one item per
 * round, and picks the field to fill by its name. The first bad item ends parsing with no result,
 * so a half-filled spec never reaches the caller. Printing writes the fields in a fixed order, in
 * the syntax parsing accepts.
 */
#include "sim/Faults.h"

#include <charconv>
#include <cstdio>

namespace vor::sim {

namespace {
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Leaves out untouched unless the whole text is a number in range.
bool parseProbability(std::string_view value, double& out) {
  std::string text(value);
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // For "" strtod stops at the text's end and gives 0, so emptiness needs its own test. The range
  // test is negated so that NaN fails too.
  if (text.empty() || end != text.c_str() + text.size() || !(v >= 0.0 && v <= 1.0)) return false;
  out = v;
  return true;
}
}  // namespace

std::optional<FaultSpec> FaultSpec::parse(std::string_view text, std::string* error) {
  FaultSpec spec;
  text = trim(text);
  if (text.empty()) return spec;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view item = trim(text.substr(0, comma));
    // "drop=1," leaves nothing to parse and is accepted, but "drop=1,,hang=1" yields an empty
    // item, which fails for want of '='.
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      fail(error, "fault item \"" + std::string(item) + "\" is not NAME=VALUE");
      return std::nullopt;
    }
    std::string_view name = trim(item.substr(0, eq));
    std::string_view value = trim(item.substr(eq + 1));
    if (name == "seed" || name == "dropat") {
      uint64_t& whole = name == "seed" ? spec.seed : spec.dropAt;
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), whole);
      // from_chars takes no minus sign for an unsigned target and reports overflow in ec; the ptr
      // test rejects trailing text, as in "7x".
      if (ec != std::errc() || ptr != value.data() + value.size() || value.empty()) {
        fail(error, "fault " + std::string(name) + " \"" + std::string(value) +
                        "\" is not a whole number");
        return std::nullopt;
      }
      continue;
    }
    double* target = name == "noise"     ? &spec.noise
                     : name == "corrupt" ? &spec.corrupt
                     : name == "drop"    ? &spec.drop
                     : name == "repeat"  ? &spec.repeat
                     : name == "hang"    ? &spec.hang
                     : name == "refuse"  ? &spec.refuse
                                         : nullptr;
    if (!target) {
      fail(error, "unknown fault \"" + std::string(name) +
                      "\" (known: noise, corrupt, drop, dropat, repeat, hang, refuse, seed)");
      return std::nullopt;
    }
    // A name given twice keeps its last value.
    if (!parseProbability(value, *target)) {
      fail(error, "fault " + std::string(name) + ": \"" + std::string(value) +
                      "\" is not a probability from 0 to 1");
      return std::nullopt;
    }
  }
  return spec;
}

std::string FaultSpec::toString() const {
  char buf[192];
  // %g keeps six significant digits: 0.12345678 prints as 0.123457.
  std::snprintf(buf, sizeof buf,
                "noise=%g,corrupt=%g,drop=%g,repeat=%g,hang=%g,refuse=%g,seed=%llu", noise, corrupt,
                drop, repeat, hang, refuse, static_cast<unsigned long long>(seed));
  std::string text = buf;
  if (dropAt != 0) text += ",dropat=" + std::to_string(dropAt);
  return text;
}

}  // namespace vor::sim
