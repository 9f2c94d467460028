#pragma once
// The steps of a download over the USB boot loader. There is no handshake, trimming or baud
// switch: the device is ready once open, reports its trim values in its status reply and runs its
// download clock from the start. Identification, the option block and its report and the key
// blocks are the serial session's own; only the container differs.
#include "engine/SessionContext.h"
#include "engine/StepResult.h"
#include "engine/usb/UsbLink.h"

namespace vor {

constexpr uint32_t kUsbStatusTimeoutMs = 5000;
constexpr uint32_t kUsbReplyTimeoutMs = 2000;
// The chip erases on its own after the erase request; its reply follows once it is done.
constexpr uint32_t kUsbEraseReplyTimeoutMs = 15000;
constexpr size_t kUsbProgramBlock = 128;
constexpr uint32_t kUsbEraseTickMs = 100;
constexpr int kUsbEraseTickUnits = 100;

// Request numbers of the USB boot loader.
namespace usb_request {
constexpr uint8_t kPrepare = 0x01;
constexpr uint8_t kErase = 0x03;
constexpr uint8_t kOptions = 0x04;
constexpr uint8_t kPassword = 0x05;
constexpr uint8_t kNewPassword = 0x07;
constexpr uint8_t kProgramFirst = 0x22;
constexpr uint8_t kProgramEncryptedFirst = 0xA2;
constexpr uint8_t kEnd = 0xFF;
}  // namespace usb_request

// The status reply into the target, then identification; with the chip's trim values taken over.
StepResult usbIdentify(SessionContext& ctx, UsbLink& usb);
// The prepare request, the password check, the erase with its timed progress, the chip ID.
StepResult usbErase(SessionContext& ctx, UsbLink& usb);
StepResult usbWriteUserKey(SessionContext& ctx, UsbLink& usb);
StepResult usbProgram(SessionContext& ctx, UsbLink& usb);
// The option block (and a new password), then the report of what the chip now holds.
StepResult usbWriteOptions(SessionContext& ctx, UsbLink& usb);
// The request that ends every session, whatever came before.
void usbEndSession(UsbLink& usb, Clock& clock);

// The timed erase progress: 25 units per 512-byte page to erase.
int usbEraseProgressUnits(const SessionContext& ctx, uint32_t eepromSectors);

}  // namespace vor
