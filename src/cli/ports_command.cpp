/*
 * Registers the ports subcommand, which merges two sources into one listing: the serial ports from
 * listSerialPorts and the USB writers counted by countUsbWriters. The callback gathers both first,
 * then prints them as one JSON object or as text lines, serial ports before writers in either
 * form. A serial port's USB id is looked up in sysfs entry by entry, while the writers share one
 * id built from constants.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/CliCommon.h"
#include "platform/PortList.h"
#include "platform/UsbDevice.h"
#include "run/MachineOutput.h"
#include "support/Json.h"

namespace vor::cli {

namespace {

// A file that cannot be opened gives an empty string, since getline then leaves the line empty.
std::string firstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The USB vendor and product id of the device behind a tty ("1a86:7523"), empty for others:
// the nearest folder above the tty's device that holds both.
std::string usbId(const std::string& device) {
  // The sysfs link is resolved first so that the climb follows the real device tree. A device that
  // does not resolve sets error and skips the loop. The limit of 6 also ends the climb at the root
  // folder, whose parent is itself.
  std::error_code error;
  auto dir = std::filesystem::canonical("/sys/class/tty/" + device + "/device", error);
  for (int up = 0; !error && up < 6 && dir.has_parent_path(); ++up, dir = dir.parent_path()) {
    if (std::filesystem::exists(dir / "idVendor", error) &&
        std::filesystem::exists(dir / "idProduct", error))
      return firstLine(dir / "idVendor") + ":" + firstLine(dir / "idProduct");
  }
  return {};
}

}  // namespace

void registerPortsCommand(CLI::App& app, CommandContext& ctx) {
  auto* cmd =
      app.add_subcommand("ports", ctx.help({"List the serial ports and USB writers of this machine",
                                            "列出本机的串口和USB下载器"}));
  cmd->callback([&ctx] {
    const auto ports = listSerialPorts();
    // The USB writers follow the serial ports, as in the window's list; -p takes their "USBn".
    const int writers = countUsbWriters();
    char writerId[16];
    std::snprintf(writerId, sizeof writerId, "%04x:%04x", kUsbWriterVendorId, kUsbWriterProductId);
    if (ctx.global.json) {
      std::ostringstream out;
      out << "{\"ports\":[";
      for (size_t i = 0; i < ports.size(); ++i) {
        const PortEntry& p = ports[i];
        out << (i ? "," : "") << "{\"path\":" << jsonString(p.devicePath())
            << ",\"name\":" << jsonString(p.friendlyName) << ",\"driver\":" << jsonString(p.driver)
            << ",\"usb\":" << (p.usb ? "true" : "false");
        if (std::string id = usbId(p.device); !id.empty()) out << ",\"usbId\":" << jsonString(id);
        out << "}";
      }
      for (int n = 1; n <= writers; ++n) {
        // Only a first writer with no serial port before it goes without the comma.
        out << (ports.empty() && n == 1 ? "" : ",")
            << "{\"path\":" << jsonString("USB" + std::to_string(n))
            << ",\"name\":" << jsonString(usbWriterLabel(n)) << ",\"driver\":\"libusb\""
            << ",\"usb\":true,\"usbId\":" << jsonString(writerId) << "}";
      }
      out << "]}";
      run::machineOutput().resultObject(out.str(), kExitSuccess);
      ctx.exitStatus = kExitSuccess;
      return;
    }
    // Finding nothing still ends in success; the JSON form answers it with an empty array.
    if (ports.empty() && writers == 0) {
      static constexpr MessagePair kNoPorts{"No serial ports found.", "未找到串口。"};
      std::cout << kNoPorts.in(ctx.global.language()) << "\n";
    }
    for (const auto& port : ports) {
      std::cout << port.devicePath() << "  " << port.friendlyName;
      if (std::string id = usbId(port.device); !id.empty()) std::cout << "  [" << id << "]";
      std::cout << "\n";
    }
    for (int n = 1; n <= writers; ++n) {
      std::cout << "USB" << n << "  " << usbWriterLabel(n) << "  [" << writerId << "]\n";
    }
    ctx.exitStatus = kExitSuccess;
  });
}

}  // namespace vor::cli
