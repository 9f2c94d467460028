/*
 * Translates between USB control transfers and the serial command payloads the simulated chip
 * understands. An OUT transfer is stripped of its check bytes, tested for the guard value and
 * rebuilt as a serial command; an IN transfer polls the chip on the virtual clock, takes one
 * serial frame from its output and repacks it as a USB reply. Opening a device on the bus plugs
 * its writer in, which starts the chip's session and the reply count afresh.
 */
#include "sim/SimulatedUsbWriter.h"

#include <algorithm>
#include <numeric>

namespace vor::sim {

namespace {

constexpr size_t kGroup = 7;
constexpr uint8_t kReplyStart1 = 0x46;
constexpr uint8_t kReplyStart2 = 0xB9;

// Requests that carry the guard in their value field, and the serial command each stands for.
bool guarded(uint8_t request) {
  // A request not listed here, such as 0x01 or 0xFF, goes on to toChip() whatever its value field
  // holds.
  switch (request) {
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x07:
    case 0x26:
    case 0x06:
    case 0x22:
    case 0x02:
    case 0xA2:
    case 0x82:
      return true;
    default:
      return false;
  }
}

// Hands the frame receiver the chip's bytes one call at a time.
class BytesReader final : public ByteReader {
 public:
  explicit BytesReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  size_t read(uint8_t* buffer, size_t n) override {
    size_t k = std::min(n, bytes_.size() - at_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), k, buffer);
    at_ += k;
    return k;
  }
  bool done() const { return at_ == bytes_.size(); }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

// Forwards to a writer the bus keeps, so that a test reads the writer after the session.
class Handle final : public UsbDevice {
 public:
  explicit Handle(SimulatedUsbWriter& w) : w_(w) {}
  UsbStatus controlOut(uint8_t r, uint16_t v, uint16_t i, std::span<const uint8_t> d,
                       uint32_t t) override {
    return w_.controlOut(r, v, i, d, t);
  }
  UsbStatus controlIn(uint8_t r, uint16_t v, uint16_t i, std::span<uint8_t> b, size_t& n,
                      uint32_t t) override {
    return w_.controlIn(r, v, i, b, n, t);
  }

 private:
  SimulatedUsbWriter& w_;
};

}  // namespace

// Replies are counted from the latest plug-in, so the reply numbers used for tampering and silence
// start again at 0. Resetting the receiver drops a frame left half read by the session before.
void SimulatedUsbWriter::plugIn() {
  repliesSent_ = 0;
  gone_ = false;
  rx_.reset();
  chip_.usbPlugIn(clock_.nowMs());
}

// Reply 0 is the first after plugging in. The change runs on the finished reply, check byte
// included, so it can break the checksum; several changes for one reply run in the order they were
// added.
void SimulatedUsbWriter::tamperReply(int n, std::function<void(std::vector<uint8_t>&)> change) {
  tampers_.emplace_back(n, std::move(change));
}

bool SimulatedUsbWriter::decodeStage(std::span<const uint8_t> stage,
                                     std::vector<uint8_t>& payload) {
  payload.clear();
  // Each group is up to seven data bytes and a check byte that brings the sum to 0 modulo 256: 01
  // 02 FD passes, as 1 + 2 + 253 = 256. Ten data bytes travel as 8 + 4 bytes. A lone last byte is
  // refused, while an empty stage is valid and gives an empty payload.
  for (size_t at = 0; at < stage.size(); at += kGroup + 1) {
    size_t n = std::min(kGroup + 1, stage.size() - at);
    auto group = stage.subspan(at, n);
    if (n < 2 || (std::accumulate(group.begin(), group.end(), 0u) & 0xFF) != 0) return false;
    payload.insert(payload.end(), group.begin(), group.end() - 1);
  }
  return true;
}

void SimulatedUsbWriter::toChip(const Request& r) {
  const double now = clock_.nowMs();
  const std::vector<uint8_t>& d = r.payload;
  const auto hi = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
  const auto lo = [](uint16_t v) { return static_cast<uint8_t>(v); };
  // The serial loader's form of the same command: the guard bytes come from the value field.
  std::vector<uint8_t> p;
  // Every command built below has the same five-byte head, with the guard in bytes 3 and 4 and the
  // data from byte 5. Where the index is used it fills bytes 1 and 2, high byte first; requests
  // 0x26 and 0x06 carry only its low byte.
  switch (r.request) {
    case 0x01:
      chip_.usbPrepare(now);
      return;
    case 0xFF:
      chip_.usbEnd(now);
      return;
    case 0x05:
    case 0x07: {
      p = {r.request, 0x00, 0x00, hi(r.value), lo(r.value)};
      // Passwords are text: the one zero byte a request without one carries is no password.
      if (!(d.size() == 1 && d[0] == 0x00)) p.insert(p.end(), d.begin(), d.end());
      break;
    }
    case 0x03:
      p = {0x03, d.empty() ? uint8_t{0} : d[0], 0x00, hi(r.value), lo(r.value)};
      if (d.size() != 1)
        errors_.push_back("erase request with " + std::to_string(d.size()) + " bytes");
      break;
    case 0x04:
      p = {0x04, 0x00, 0x00, hi(r.value), lo(r.value)};
      p.insert(p.end(), d.begin(), d.end());
      break;
    case 0x26:
    case 0x06:
      p = {r.request, 0x00, lo(r.index), hi(r.value), lo(r.value)};
      p.insert(p.end(), d.begin(), d.end());
      break;
    case 0x22:
    case 0x02:
    case 0xA2:
    case 0x82:
      p = {r.request, hi(r.index), lo(r.index), hi(r.value), lo(r.value)};
      p.insert(p.end(), d.begin(), d.end());
      break;
    default:
      errors_.push_back("request " + std::to_string(r.request) + " is not one this loader knows");
      return;
  }
  chip_.usbCommand(p, now);
}

UsbStatus SimulatedUsbWriter::controlOut(uint8_t request, uint16_t value, uint16_t index,
                                         std::span<const uint8_t> data, uint32_t) {
  if (gone_) return UsbStatus::Gone;
  Request r{request, value, index, {}};
  if (!decodeStage(data, r.payload)) {
    errors_.push_back("request " + std::to_string(request) + " with a wrong check byte");
    return UsbStatus::Failed;
  }
  // Recorded before the guard test, so the list also holds requests that the chip never gets to
  // see.
  requests_.push_back(r);
  if (guarded(request) && value != kUsbGuardValue) {
    errors_.push_back("request " + std::to_string(request) + " without the guard value");
    return UsbStatus::Ok;  // the loader takes the transfer and ignores the command
  }
  toChip(r);
  return UsbStatus::Ok;
}

std::optional<std::vector<uint8_t>> SimulatedUsbWriter::takeAnswer() {
  // This takes the bytes out of the chip's queue, so a frame still incomplete lives on only in
  // rx_, which is why the receiver is a member and not a local.
  const std::vector<uint8_t> bytes = chip_.toHost(clock_.nowMs());
  BytesReader reader(bytes);
  while (!reader.done()) {
    if (rx_.receive(reader, true, true, false)) {
      auto payload = rx_.payload(true);
      std::vector<uint8_t> reply = {kReplyStart1, kReplyStart2,
                                    static_cast<uint8_t>(payload.size())};
      reply.insert(reply.end(), payload.begin(), payload.end());
      // The extra 1 makes the whole reply, check byte included, sum to 0xFF modulo 256, not to 0
      // as a request group does. For the payload 05 the sum is 0xFF + 1 + 5 + 1 = 0x106, which
      // gives the check byte 0xFA.
      unsigned sum = std::accumulate(reply.begin(), reply.end(), 0u) + 1;
      reply.push_back(static_cast<uint8_t>(0x100 - (sum & 0xFF)));
      rx_.reset();
      return reply;
    }
  }
  return std::nullopt;
}

UsbStatus SimulatedUsbWriter::controlIn(uint8_t, uint16_t, uint16_t, std::span<uint8_t> buffer,
                                        size_t& received, uint32_t timeoutMs) {
  received = 0;
  const uint32_t deadline = clock_.nowMs() + timeoutMs;
  for (;;) {
    if (gone_) return UsbStatus::Gone;
    // A negative silentFrom_ turns this off. While silent, the chip's answer is not fetched and
    // the count stands still, so the silence lasts until the next plug-in.
    bool silent = silentFrom_ >= 0 && repliesSent_ >= silentFrom_;
    if (!silent) {
      if (auto reply = takeAnswer()) {
        for (auto& [n, change] : tampers_)
          if (n == repliesSent_) change(*reply);
        ++repliesSent_;
        received = std::min(buffer.size(), reply->size());
        std::copy_n(reply->begin(), received, buffer.begin());
        return UsbStatus::Ok;
      }
    }
    // Nothing yet: move the clock to the chip's next event, or let the time-out pass.
    const uint32_t now = clock_.nowMs();
    // Tested after the attempt to fetch, so an answer due exactly at the deadline is still
    // delivered and a time-out of 0 looks once.
    if (now >= deadline) return UsbStatus::Timeout;
    std::optional<uint32_t> next = chip_.nextEventMs();
    uint32_t to = next && *next > now && *next < deadline ? *next : deadline;
    if (silent || !next) to = deadline;
    clock_.advance(std::max<uint32_t>(to - now, 1));
  }
}

SimulatedChip& SimulatedUsbBus::attach(const ModelRecord& model, FirmwareVersion firmware,
                                       ChipConfig config) {
  // The writer keeps using this chip, and holding both by pointer leaves their addresses unchanged
  // when the vectors grow. Both lists are filled in step.
  chips.push_back(std::make_unique<SimulatedChip>(model, firmware, config));
  writers.push_back(std::make_unique<SimulatedUsbWriter>(*chips.back(), clock));
  return *chips.back();
}

std::unique_ptr<UsbDevice> SimulatedUsbBus::open(int ordinal, std::string& error) {
  if (ordinal < 1 || static_cast<size_t>(ordinal) > writers.size()) {
    error = "no simulated writer USB" + std::to_string(ordinal);
    return nullptr;
  }
  SimulatedUsbWriter& w = writer(ordinal);
  w.plugIn();
  return std::make_unique<Handle>(w);
}

}  // namespace vor::sim
