/*
 * Renders a simulated chip and one of its sessions as a single JSON object, built by appending to
 * one string from front to back. Local helpers turn bytes, numbers and memory areas into JSON
 * values. Watch ranges start as text, are parsed into address and length, and are resolved against
 * flash and EEPROM while the object is built. Putting text into a file is a separate call that
 * replaces the file in one step.
 */
#include "sim/ChipState.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/AtomicFile.h"
#include "support/Json.h"
#include "support/Sha256.h"

namespace vor::sim {

namespace {

std::string hex(std::span<const uint8_t> data) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size() * 2);
  for (uint8_t b : data) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Rates and frequencies to the unit, percentages to 1e-4.
std::string number(double v, int decimals = 0) {
  // JSON has no NaN or infinity, and printf would write them as bare words that a reader rejects.
  if (!std::isfinite(v)) return "null";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// The written part of a memory area: up to its last byte that is not erased.
std::string memory(std::span<const uint8_t> area) {
  // Trims from the end only, so erased bytes between written ones stay: 12 FF 34 FF FF gives used
  // 3. A fully erased area gives used 0 and an empty hex string.
  size_t used = area.size();
  while (used > 0 && area[used - 1] == 0xFF) --used;
  auto part = area.first(used);
  // sha256 covers the used part and sha256Area the whole area, so equal contents in areas of
  // different size share the first hash only.
  return "{\"size\":" + std::to_string(area.size()) + ",\"used\":" + std::to_string(used) +
         ",\"sha256\":" + jsonString(sha256Hex(part)) +
         ",\"sha256Area\":" + jsonString(sha256Hex(area)) + ",\"hex\":" + jsonString(hex(part)) +
         "}";
}

}  // namespace

bool parseWatchRange(const std::string& text, WatchRange& out) {
  auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  std::string addr = text.substr(0, colon), len = text.substr(colon + 1);
  // A bare "0x" keeps its prefix here; strtoul then stops at the x and the text is refused.
  if (addr.size() > 2 && addr[0] == '0' && (addr[1] == 'x' || addr[1] == 'X')) addr.erase(0, 2);
  char* end = nullptr;
  unsigned long a = std::strtoul(addr.c_str(), &end, 16);
  // strtoul accepts a minus sign and wraps the value round, hence the test for '-'. The upper
  // bound also catches overflow, which comes back as ULONG_MAX.
  if (addr.empty() || *end != '\0' || addr[0] == '-' || a > 0xFFFFFF) return false;
  unsigned long n = std::strtoul(len.c_str(), &end, 10);
  if (*end != '\0' || len[0] == '-' || n == 0 || n > 256) return false;
  // Written only once both numbers have passed, so a refused text leaves the caller's range as it
  // was.
  out = {static_cast<uint32_t>(a), static_cast<uint32_t>(n)};
  return true;
}

std::string watchedHex(const SimulatedChip& chip, const WatchRange& range) {
  const auto& flash = chip.flash();
  const auto& eeprom = chip.eeprom();
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < range.length; ++i) {
    // Added in 64 bits, so an address near the top of 32 bits cannot wrap round to the start of
    // flash.
    uint64_t a = uint64_t{range.address} + i;
    if (a < flash.size()) {
      bytes.push_back(flash[a]);
    } else if (a - flash.size() < eeprom.size()) {
      // The EEPROM follows the last flash byte directly: with 4096 bytes of flash, address 4098
      // reads eeprom[2].
      bytes.push_back(eeprom[a - flash.size()]);
    } else {
      // One byte beyond the EEPROM drops the whole range; no partial result is returned.
      return {};
    }
  }
  return hex(bytes);
}

std::string chipStateJson(const SimulatedChip& chip, const SessionRecord& s,
                          const std::vector<WatchRange>& watches) {
  const ModelRecord& m = chip.model();
  const StoredOptions& o = chip.options();
  std::string j = "{";
  // The first member has no leading comma; later ones bring their own, so new members belong after
  // this one.
  j +=
      "\"model\":" + jsonString(m.name) + ",\"firmware\":" + jsonString(chip.firmware().toString());
  j += ",\"protocolVariant\":" + std::to_string(chip.protocolVariant());
  j += ",\"chipId\":" + jsonString(hex(chip.chipId()));

  j += ",\"session\":{\"index\":" + std::to_string(s.index);
  j += ",\"result\":" + jsonString(sessionStepName(s.reached));
  j += ",\"complete\":" + std::string(s.reached == SessionStep::Complete ? "true" : "false");
  j += ",\"endedByHost\":" + std::string(s.endedByHost ? "true" : "false");
  // Where the time went (milliseconds): first to last byte, bytes on the wire in both
  // directions, the chip at work, the union of those (the shortest the session could be), and
  // the rest, in which the chip waited for the host, with its pauses of 5 ms or more.
  const SessionTiming& t = s.timing;
  j += ",\"durationMs\":" + number(t.durationMs(), 3);
  j += ",\"wireMs\":" + number(t.wireMs(), 3);
  j += ",\"hostWireMs\":" + number(t.hostWireMs, 3);
  j += ",\"chipWireMs\":" + number(t.chipWireMs, 3);
  j += ",\"chipBusyMs\":" + number(t.chipBusyMs, 3);
  j += ",\"minimumMs\":" + number(t.minimumMs, 3);
  j += ",\"programMs\":" + number(t.programMs(), 3);
  j += ",\"programMinimumMs\":" + number(t.programMinimumMs, 3);
  j += ",\"idleMs\":" + number(t.idleMs(), 3);
  j += ",\"idleGaps\":" + std::to_string(t.idleGaps);
  j += ",\"pauses\":" + std::to_string(t.pauses);
  j += ",\"pauseMs\":" + number(t.pauseMs, 3);
  j += ",\"hostBytes\":" + std::to_string(t.hostBytes);
  j += ",\"chipBytes\":" + std::to_string(t.chipBytes);
  j += ",\"answers\":" + std::to_string(t.answers);
  j += ",\"blocksWritten\":" + std::to_string(s.blocksWritten);
  j += ",\"blockRepeatsAsked\":" + std::to_string(s.blockRepeatsAsked);
  j += ",\"garbageBytes\":" + std::to_string(s.garbageBytes);
  j += ",\"bauds\":[";
  for (size_t i = 0; i < s.bauds.size(); ++i) {
    if (i) j += ",";
    j += "{\"phase\":" + jsonString(s.bauds[i].phase) + ",\"chip\":" + number(s.bauds[i].chipBaud) +
         ",\"host\":" + number(s.bauds[i].hostBaud) + "}";
  }
  j += "],\"errors\":[";
  for (size_t i = 0; i < s.errors.size(); ++i) {
    if (i) j += ",";
    // Error times are made relative to the session start: atMs 1250 with startMs 1000 is written
    // as 250.
    j += "{\"atMs\":" + number(s.errors[i].atMs - s.startMs) +
         ",\"text\":" + jsonString(s.errors[i].text) + "}";
  }
  j += "],\"faults\":[";
  for (size_t i = 0; i < s.faults.size(); ++i) j += (i ? "," : "") + jsonString(s.faults[i]);
  j += "]}";

  // Leaves out the reserved tail: codeSize 4096 with reservedTail 7 reports 4089 bytes. The result
  // must not exceed the flash size, since first() does not check it. Watches read the full flash,
  // tail included.
  auto code = std::span<const uint8_t>(chip.flash()).first(m.codeSize - m.reservedTail);
  j += ",\"code\":" + memory(code);
  j += ",\"eeprom\":" + memory(chip.eeprom());

  j += ",\"options\":{\"bytes\":" + jsonString(hex(o.bytes));
  j += ",\"trimValue\":" + std::to_string(o.trimValue) +
       ",\"trimRange\":" + std::to_string(o.trimRange);
  j += ",\"divider\":" + std::to_string(o.divider);
  j += ",\"rs485\":" + jsonString(hex(o.rs485)) + "}";

  double run = chip.runFrequencyHz();
  // Both values count as no programmed frequency. Zero must be excluded because it is the divisor
  // in the error below.
  bool programmed = o.programmedHz != 0xFFFFFFFF && o.programmedHz != 0;
  j += ",\"frequency\":{\"runHz\":" + number(run);
  j += ",\"external\":" + std::string(chip.usesExternalClock() ? "true" : "false");
  j += ",\"programmedHz\":" + (programmed ? number(o.programmedHz) : std::string("null"));
  // Signed, positive when the chip runs fast: 11100000 Hz against 11000000 programmed gives
  // 0.9091.
  j += ",\"errorPercent\":" + (programmed
                                   ? number((run - o.programmedHz) / o.programmedHz * 100.0, 4)
                                   : std::string("null"));
  j += ",\"downloadClockHz\":" + number(chip.downloadClockHz()) + "}";

  // Only the presence of a password, and of the user key below, is written here, not the contents.
  j += ",\"password\":{\"set\":" + std::string(chip.password().empty() ? "false" : "true");
  j += ",\"required\":" + std::string(chip.passwordRequired() ? "true" : "false");
  j += ",\"wrongTries\":" + std::to_string(chip.wrongPasswords());
  j += ",\"locked\":" + std::string(chip.locked() ? "true" : "false") + "}";
  j += ",\"userKey\":" + std::string(chip.userKey() ? "true" : "false");
  j += ",\"sessions\":" + std::to_string(chip.sessions().size());
  // Without watches the key is absent rather than an empty array, so readers must treat it as
  // optional.
  if (!watches.empty()) {
    j += ",\"watch\":[";
    for (size_t i = 0; i < watches.size(); ++i) {
      // The address is written in decimal although it is parsed as hexadecimal: "1F0:8" appears as
      // address 496, length 8.
      j += (i ? ",{" : "{") + std::string("\"address\":") + std::to_string(watches[i].address) +
           ",\"length\":" + std::to_string(watches[i].length) +
           ",\"hex\":" + jsonString(watchedHex(chip, watches[i])) + "}";
    }
    j += "]";
  }
  j += "}";
  return j;
}

bool writeFileAtomically(const std::string& path, const std::string& text, std::string* error) {
  AtomicWriteError failed;
  // The newline is added here, so callers pass the text without one.
  if (atomicWriteFile(path, text + '\n', &failed)) return true;
  if (error) *error = failed.message;
  return false;
}

}  // namespace vor::sim
