#pragma once
// The USB boot loader's device: vendor control requests to the n-th attached writer with the
// maker's vendor and product IDs. The libusb implementation is here; the simulator and tests
// supply their own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "support/MessagePair.h"

namespace vor {

constexpr uint16_t kUsbWriterVendorId = 0x564F;
constexpr uint16_t kUsbWriterProductId = 0x5212;
// The rule file that lets a user without root open the writer, and where it goes.
constexpr std::string_view kUdevRuleFile = "60-vorisp.rules";
constexpr std::string_view kUdevRuleSource = "resources/udev/60-vorisp.rules";

enum class UsbStatus {
  Ok,
  Timeout,  // the device did not complete the transfer in time (it may still be working)
  Gone,     // the device was unplugged
  Failed,   // a stall or another error
};

class UsbDevice {
 public:
  virtual ~UsbDevice() = default;
  // A vendor request to the device: request number, the value and index fields, the data stage.
  virtual UsbStatus controlOut(uint8_t request, uint16_t value, uint16_t index,
                               std::span<const uint8_t> data, uint32_t timeoutMs) = 0;
  // A vendor request from the device into buffer; received says how many bytes came.
  virtual UsbStatus controlIn(uint8_t request, uint16_t value, uint16_t index,
                              std::span<uint8_t> buffer, size_t& received, uint32_t timeoutMs) = 0;
};

enum class UsbOpenErrorKind { NotFound, Permission, Busy, Other };

struct UsbOpenResult {
  std::unique_ptr<UsbDevice> device;  // set on success
  UsbOpenErrorKind kind = UsbOpenErrorKind::Other;
  OwnedMessage message;  // why it failed and what to do about it
  explicit operator bool() const { return device != nullptr; }
};

// The writers attached now, in a fixed order (bus, then the port path), so that "USB2" keeps
// naming the same device while nothing is plugged in or out.
int countUsbWriters();
// Opens the ordinal-th writer of that order (1 is the first) and claims its interface.
UsbOpenResult openUsbWriter(int ordinal);

// Calls changed(), from a thread of its own, whenever a writer is plugged in or pulled out, where
// libusb has hot-plug notifications on this system; without them available() is false and the
// caller rescans on a timer instead.
class UsbHotplugWatch {
 public:
  explicit UsbHotplugWatch(std::function<void()> changed);
  ~UsbHotplugWatch();
  UsbHotplugWatch(const UsbHotplugWatch&) = delete;
  UsbHotplugWatch& operator=(const UsbHotplugWatch&) = delete;
  bool available() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The port-list entry of the n-th writer: "VOR USB Writer (USBn)".
std::string usbWriterLabel(int ordinal);

// The message of a failed open, by kind (also for transports other than libusb).
OwnedMessage usbOpenMessage(UsbOpenErrorKind kind, int ordinal, const std::string& detail = {});

}  // namespace vor
