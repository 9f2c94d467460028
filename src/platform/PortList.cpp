#include "platform/PortList.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

namespace vor {
namespace {

namespace fs = std::filesystem;

// One line of a sysfs attribute, trailing blanks removed; empty when it cannot be read.
std::string readAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string value;
  if (!in || !std::getline(in, value)) return {};
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
  return value;
}

// The name a sysfs link points at ("driver" -> .../drivers/ch341 gives "ch341").
std::string linkName(const fs::path& link) {
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  return ec ? std::string() : target.filename().string();
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct DeviceFacts {
  std::string driver;
  bool usb = false;
  std::string product, manufacturer, vendorId, productId;
};

// Walks from the tty's device up its parents. USB adapters are found by their interface (its
// driver is the one that names the adapter type) and the USB device above it (product strings).
// Elsewhere the first real driver counts; serial-base port and controller nodes are skipped.
DeviceFacts deviceFacts(const fs::path& deviceLink, const fs::path& sysRoot) {
  DeviceFacts facts;
  std::error_code ec;
  fs::path dir = fs::canonical(deviceLink, ec);
  if (ec) return facts;
  const fs::path stop = fs::weakly_canonical(sysRoot / "sys", ec);
  std::string firstDriver;
  for (int depth = 0; depth < 16 && !dir.empty() && dir != stop && dir != dir.root_path();
       ++depth, dir = dir.parent_path()) {
    std::string driver = linkName(dir / "driver");
    if (present(dir / "bInterfaceNumber")) {
      facts.usb = true;
      if (!driver.empty()) facts.driver = driver;
    } else if (present(dir / "idVendor")) {
      facts.usb = true;
      facts.product = readAttribute(dir / "product");
      facts.manufacturer = readAttribute(dir / "manufacturer");
      facts.vendorId = readAttribute(dir / "idVendor");
      facts.productId = readAttribute(dir / "idProduct");
      break;
    } else if (firstDriver.empty() && !driver.empty() &&
               linkName(dir / "subsystem") != "serial-base") {
      firstDriver = driver;
    }
  }
  if (facts.driver.empty()) facts.driver = firstDriver;
  return facts;
}

std::string friendlyName(const DeviceFacts& f) {
  if (!f.usb) return "Serial port";
  std::string name = !f.product.empty()        ? f.product
                     : !f.manufacturer.empty() ? f.manufacturer
                                               : "USB serial " + f.vendorId + ":" + f.productId;
  if (!f.driver.empty() && lower(name).find(lower(f.driver)) == std::string::npos) {
    name += " " + f.driver;
  }
  return name;
}

// Serial-core ports report their UART type; 0 means no UART answered at that address. Without
// the attribute, a bare legacy 8250 platform entry is taken for such a placeholder as well.
bool isPlaceholder(const fs::path& ttyDir, const DeviceFacts& facts) {
  std::string type = readAttribute(ttyDir / "type");
  if (!type.empty()) return type == "0";
  return facts.driver == "serial8250";
}

// Orders "ttyUSB2" before "ttyUSB10": equal prefixes, then the trailing number.
bool naturalLess(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    size_t i = s.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) --i;
    return std::pair{s.substr(0, i), s.substr(i)};
  };
  auto [pa, na] = split(a);
  auto [pb, nb] = split(b);
  if (pa != pb) return pa < pb;
  if (na.size() != nb.size()) return na.size() < nb.size();
  return na < nb;
}

}  // namespace

std::vector<PortEntry> listSerialPorts(const fs::path& sysRoot) {
  std::vector<PortEntry> ports;
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(sysRoot / "sys/class/tty", ec)) {
    const fs::path ttyDir = item.path();
    const fs::path deviceLink = ttyDir / "device";
    if (!present(deviceLink)) continue;  // virtual consoles, ptys
    DeviceFacts facts = deviceFacts(deviceLink, sysRoot);
    if (isPlaceholder(ttyDir, facts)) continue;
    PortEntry e;
    e.device = ttyDir.filename().string();
    e.friendlyName = friendlyName(facts);
    e.driver = facts.driver;
    e.usb = facts.usb;
    e.autoSelect = facts.usb && (facts.driver == "ch341" || facts.driver == "pl2303");
    ports.push_back(std::move(e));
  }
  std::sort(ports.begin(), ports.end(),
            [](const PortEntry& a, const PortEntry& b) { return naturalLess(a.device, b.device); });
  return ports;
}

std::optional<PortArgument> resolvePortArgument(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  if (text.front() == '/') return PortArgument{std::string(text), 0};

  std::string_view name = text;
  if (size_t open = text.rfind('('); open != std::string_view::npos) {
    size_t close = text.find(')', open);
    name = text.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
  }
  if (name.empty()) return std::nullopt;

  // "USBn": a USB-link entry of the port list, not a serial device.
  if (name.size() > 3 && name.size() <= 6 && name.substr(0, 3) == "USB" &&
      std::all_of(name.begin() + 3, name.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    int n = std::stoi(std::string(name.substr(3)));
    if (n > 0) return PortArgument{{}, n};
  }
  // A name is a path below /dev ("ttyUSB0", "pts/3"); it may not leave it.
  for (const auto& part : fs::path(name)) {
    if (part == "..") return std::nullopt;
  }
  return PortArgument{"/dev/" + std::string(name), 0};
}

}  // namespace vor
