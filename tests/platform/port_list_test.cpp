/*
 * Builds small sysfs trees and checks which ttys listSerialPorts() reports, with what label,
 * driver and flags, and in what order. The helper class lays out devices first and then ttys that
 * link to them, because the listing has to climb from a tty through its parents to find the USB
 * ids and the driver. Each label is then passed to resolvePortArgument() and must lead back to the
 * same device path. Further tests cover a missing tree and port arguments typed by hand, good and
 * bad.
 */
#include "platform/PortList.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace vor {
namespace {

namespace fs = std::filesystem;

// A sysfs tree in a temporary directory, shaped like the kernel's: devices under sys/devices,
// ttys under sys/class/tty with a "device" link, drivers and subsystems as links.
class FakeSysfs {
 public:
  FakeSysfs() {
    char dir[] = "/tmp/vor_sysfs_XXXXXX";
    root_ = mkdtemp(dir);
    fs::create_directories(root_ / "sys/class/tty");
  }
  ~FakeSysfs() { fs::remove_all(root_); }

  const fs::path& root() const { return root_; }

  // Makes a directory under sys/devices with its subsystem and driver links. The link targets are
  // never created, so only the last part of a target, such as "ch341", carries information. A
  // driver needs a subsystem as well, since its link path contains it. Asking twice for the same
  // path with a subsystem throws, because the link already exists.
  fs::path device(const std::string& rel, const std::string& subsystem = {},
                  const std::string& driver = {}) {
    fs::path d = root_ / "sys/devices" / rel;
    fs::create_directories(d);
    if (!subsystem.empty()) fs::create_symlink(root_ / "sys/bus" / subsystem, d / "subsystem");
    if (!driver.empty()) {
      fs::create_symlink(root_ / "sys/bus" / subsystem / "drivers" / driver, d / "driver");
    }
    return d;
  }
  static void attr(const fs::path& dir, const std::string& name, const std::string& value) {
    std::ofstream(dir / name) << value << "\n";
  }
  fs::path tty(const std::string& name, const fs::path& device) {
    fs::path t = root_ / "sys/class/tty" / name;
    fs::create_directories(t);
    // The link is relative to the tty's own directory, for example
    // ../../../devices/platform/serial8250 for ttyS1, so t is the starting point for
    // fs::relative().
    fs::create_symlink(fs::relative(device, t), t / "device");
    return t;
  }
  // A USB-serial adapter: USB device, interface with the adapter's driver, optionally a
  // usb-serial port node below it (ttyUSB) or the tty straight on the interface (ttyACM).
  void usbAdapter(const std::string& tty, const std::string& bus, const std::string& ifDriver,
                  const std::string& product, bool usbSerialNode) {
    fs::path usb = device("pci0000:00/0000:00:14.0/usb1/" + bus, "usb", "usb");
    attr(usb, "idVendor", "1d6b");
    attr(usb, "idProduct", "0a01");
    if (!product.empty()) attr(usb, "product", product);
    fs::path intf =
        device("pci0000:00/0000:00:14.0/usb1/" + bus + "/" + bus + ":1.0", "usb", ifDriver);
    attr(intf, "bInterfaceNumber", "00");
    fs::path node = intf;
    if (usbSerialNode) {
      // device() expects a path below sys/devices, so the full path is cut back first. The node's
      // driver, such as ch341-uart, differs from the interface's ch341; the expected results name
      // the latter, so the listing must not stop at the nearest driver.
      node = device(fs::relative(intf / tty, root_ / "sys/devices").string(), "usb-serial",
                    ifDriver + "-uart");
    }
    // The parameter tty hides the method of that name, hence this->.
    this->tty(tty, node);
  }

 private:
  fs::path root_;
};

struct Expected {
  std::string label;
  std::string driver;
  bool usb;
  bool autoSelect;
};

TEST(PortList, ListsRealPortsWithFriendlyNames) {
  FakeSysfs sys;
  sys.usbAdapter("ttyUSB0", "1-2", "ch341", "USB Serial", true);
  sys.usbAdapter("ttyUSB10", "1-3", "pl2303", "USB-Serial Controller", true);
  sys.usbAdapter("ttyUSB2", "1-4", "uart_bridge", "", true);  // no product string
  sys.usbAdapter("ttyACM0", "1-5", "cdc_acm", "Bench Probe", false);

  // A UART behind the serial-base port and controller nodes of recent kernels.
  sys.device("pnp0/00:04", "pnp", "serial");
  sys.device("pnp0/00:04/00:04:0", "serial-base", "ctrl");
  // The expected driver for ttyS0 is "serial", two levels above this node, so the drivers "port"
  // and "ctrl" on the way up have to be passed over.
  fs::path port0 = sys.device("pnp0/00:04/00:04:0/00:04:0.0", "serial-base", "port");
  // A type other than 0 marks a real UART; ttyS1 below differs in having 0 and is left out.
  FakeSysfs::attr(sys.tty("ttyS0", port0), "type", "4");
  // Legacy placeholders with no UART: type 0, or an old tree with no type attribute at all.
  fs::path legacy = sys.device("platform/serial8250", "platform", "serial8250");
  FakeSysfs::attr(sys.tty("ttyS1", legacy), "type", "0");
  sys.tty("ttyS2", legacy);
  // No device behind it, or a device that is gone.
  fs::create_directories(sys.root() / "sys/class/tty/tty1");
  fs::create_directories(sys.root() / "sys/class/tty/ttyUSB7");
  // The target is never created. Making a symlink does not check it, so the link dangles as if the
  // adapter had been pulled out.
  fs::create_symlink(sys.root() / "sys/devices/gone", sys.root() / "sys/class/tty/ttyUSB7/device");

  // The order is part of the test: ttyUSB2 comes before ttyUSB10, although comparing the device
  // names as plain text would put ttyUSB10 first. An adapter without a product string is labelled
  // by its ids, 1d6b:0a01.
  const Expected expected[] = {
      {"Bench Probe cdc_acm (ttyACM0)", "cdc_acm", true, false},
      {"Serial port (ttyS0)", "serial", false, false},
      {"USB Serial ch341 (ttyUSB0)", "ch341", true, true},
      {"USB serial 1d6b:0a01 uart_bridge (ttyUSB2)", "uart_bridge", true, false},
      {"USB-Serial Controller pl2303 (ttyUSB10)", "pl2303", true, true},
  };
  auto ports = listSerialPorts(sys.root());
  // Has to stop the test on a mismatch, because the loop uses the number of ports to index
  // expected.
  ASSERT_EQ(ports.size(), std::size(expected));
  for (size_t i = 0; i < ports.size(); ++i) {
    SCOPED_TRACE(expected[i].label);
    EXPECT_EQ(ports[i].label(), expected[i].label);
    EXPECT_EQ(ports[i].driver, expected[i].driver);
    EXPECT_EQ(ports[i].usb, expected[i].usb);
    EXPECT_EQ(ports[i].autoSelect, expected[i].autoSelect);
    // A label shown to the user must also work as an argument, so it is resolved back to its
    // device.
    auto back = resolvePortArgument(ports[i].label());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->devicePath, ports[i].devicePath());
  }
}

TEST(PortList, MissingSysfsGivesNoPorts) {
  EXPECT_TRUE(listSerialPorts("/nonexistent-root").empty());
}

TEST(PortArgument, NamesADeviceOrAUsbLink) {
  struct Case {
    std::string text;
    std::string path;
    int usbLink;
  };
  // Outer white space is dropped, a bare name gets /dev/ in front, and the last pair of
  // parentheses wins: "Adapter (rev 2) (ttyUSB4)" gives ttyUSB4. A USB link has a number and an
  // empty path; a device has link 0.
  const Case cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0", 0},
      {"ttyUSB0", "/dev/ttyUSB0", 0},
      {" ttyACM1 \n", "/dev/ttyACM1", 0},
      {"pts/3", "/dev/pts/3", 0},
      {"Adapter (rev 2) (ttyUSB4)", "/dev/ttyUSB4", 0},
      {"USB1", "", 1},
      {"VOR USB Writer (USB12)", "", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = resolvePortArgument(c.text);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->devicePath, c.path);
    EXPECT_EQ(r->usbLink, c.usbLink);
  }
  // A slash by itself is allowed, as pts/3 shows, but ".." is refused both bare and inside a
  // label, so an argument cannot climb out of /dev.
  for (const char* bad : {"", "   ", "()", "../etc/passwd", "Cable (../../tmp/x)"}) {
    EXPECT_FALSE(resolvePortArgument(bad)) << bad;
  }
}

}  // namespace
}  // namespace vor
