// platform/UsbDevice in this process on the stand-in for libusb (beside this test program, as
// beside vorisp in the build tree), against `vorisp-sim --usb`: hot-plug events, and libusb's
// return codes and time-outs as the link sees them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <atomic>
#include <thread>

#include "UsbSim.h"
#include "engine/usb/UsbRequest.h"
#include "platform/UsbDevice.h"

namespace vor {
namespace {

using namespace std::chrono_literals;
using test::UsbWriter;
using Steady = std::chrono::steady_clock;

std::string temp(const std::string& name) {
  return test::tempPath("standin_" + name);
}

// The stand-in reads the sockets at every libusb_init, so each test sets its own.
void showWriters(const std::string& sockets) {
  ASSERT_EQ(::setenv("VORISP_USB_SIM", sockets.c_str(), 1), 0);
}

template <class Pred>
bool within(std::chrono::milliseconds limit, Pred done) {
  const auto until = Steady::now() + limit;
  while (!done()) {
    if (Steady::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

long msSince(Steady::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - t).count());
}

TEST(UsbStandIn, TheHotplugWatchSeesAWriterComeAndGo) {
  const std::string socket = temp("watch.sock");
  showWriters(socket);
  std::atomic<int> changes{0};
  UsbHotplugWatch watch([&changes] { ++changes; });
  ASSERT_TRUE(watch.available());
  EXPECT_EQ(countUsbWriters(), 0);
  for (int plug = 0; plug < 2; ++plug) {
    SCOPED_TRACE(plug == 0 ? "first plug" : "plugged in again");
    const int before = changes.load();
    UsbWriter writer("M8b-20K", {}, socket);
    ASSERT_EQ(writer.socket, socket);
    EXPECT_TRUE(within(3000ms, [&] { return changes.load() == before + 1; }));
    EXPECT_EQ(countUsbWriters(), 1);
    writer.end();
    EXPECT_TRUE(within(3000ms, [&] { return changes.load() == before + 2; }));
    EXPECT_EQ(countUsbWriters(), 0);
  }
  // Nothing happens while nothing changes.
  const int settled = changes.load();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(changes.load(), settled);
}

// What the link gets from the device: a reply, a read that waits its time-out in real time, a
// second program refused, a stall, and a writer pulled out with a handle open.
TEST(UsbStandIn, ReturnCodesAndTimeOutsAsLibusbGivesThem) {
  UsbWriter writer("M8b-20K"), stalling("M8b-20K", {"--usb-faults", "stall=1"});
  ASSERT_FALSE(writer.socket.empty());
  ASSERT_FALSE(stalling.socket.empty());
  showWriters(writer.socket + ":" + stalling.socket);
  ASSERT_EQ(countUsbWriters(), 2);

  UsbOpenResult open = openUsbWriter(1);
  ASSERT_TRUE(open) << open.message.en;
  std::array<uint8_t, kUsbReplySize> buffer{};
  size_t received = 0;
  // Plugged in, the loader has its status reply ready.
  ASSERT_EQ(open.device->controlIn(0, 0, 0, buffer, received, 1000), UsbStatus::Ok);
  EXPECT_TRUE(decodeUsbReply({buffer.data(), received}).has_value());
  // Nothing more to say: the read waits out its time-out, then says so.
  auto started = Steady::now();
  EXPECT_EQ(open.device->controlIn(0, 0, 0, buffer, received, 200), UsbStatus::Timeout);
  EXPECT_GE(msSince(started), 190);
  EXPECT_LT(msSince(started), 1500);

  // The interface is held: another program is told the writer is busy.
  UsbOpenResult second = openUsbWriter(1);
  EXPECT_FALSE(second);
  EXPECT_EQ(second.kind, UsbOpenErrorKind::Busy);
  UsbOpenResult beyond = openUsbWriter(3);
  EXPECT_EQ(beyond.kind, UsbOpenErrorKind::NotFound);

  // A stalled request is a failed transfer.
  UsbOpenResult other = openUsbWriter(2);
  ASSERT_TRUE(other) << other.message.en;
  const std::vector<uint8_t> prepare = encodeUsbRequest(std::vector<uint8_t>{0x03});
  EXPECT_EQ(other.device->controlOut(0x01, 0, 0, prepare, 1000), UsbStatus::Failed);

  // Pulled out with the handle open: the transfers say so at once, without waiting.
  writer.end();
  started = Steady::now();
  EXPECT_EQ(open.device->controlOut(0x01, 0, 0, prepare, 2000), UsbStatus::Gone);
  EXPECT_EQ(open.device->controlIn(0, 0, 0, buffer, received, 2000), UsbStatus::Gone);
  EXPECT_LT(msSince(started), 500);
  EXPECT_EQ(countUsbWriters(), 1);
}

TEST(UsbStandIn, APermissionErrorAtOpenNamesTheFix) {
  UsbWriter denied("M8b-20K", {"--usb-faults", "deny"});
  ASSERT_FALSE(denied.socket.empty());
  showWriters(denied.socket);
  ASSERT_EQ(countUsbWriters(), 1);  // listed, as the bus shows a device one may not open
  UsbOpenResult r = openUsbWriter(1);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.kind, UsbOpenErrorKind::Permission);
  EXPECT_NE(r.message.en.find("60-vorisp.rules"), std::string::npos) << r.message.en;
}

}  // namespace
}  // namespace vor
