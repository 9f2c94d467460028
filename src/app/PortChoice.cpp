/*
 * Turns scan results into list labels plus one selected index, and a label or typed text back into
 * something a session can open. choosePorts settles the selection by letting later rules overwrite
 * earlier ones. portTargetOf parses the text instead of looking up an entry, so it works without
 * the list that choosePorts made.
 */
#include "app/PortChoice.h"

#include <cctype>

#include "platform/UsbDevice.h"

namespace vor {

std::string usbLinkLabel(int number) {
  return usbWriterLabel(number);
}

PortChoice choosePorts(const std::vector<PortEntry>& ports, int usbLinkCount, int savedIndex) {
  PortChoice choice;
  int selected = savedIndex;
  for (const PortEntry& port : ports) {
    if (port.autoSelect) selected = static_cast<int>(choice.labels.size());
    choice.labels.push_back(port.label());
  }
  for (int n = 1; n <= usbLinkCount; ++n) {
    // With two serial ports, the first auto-selected, savedIndex 1 and two writers, selected goes
    // 1, 0, 2, and the list has four labels.
    if (n == 1) selected = static_cast<int>(choice.labels.size());
    choice.labels.push_back(usbLinkLabel(n));
  }
  if (selected < 0 || selected >= static_cast<int>(choice.labels.size())) selected = 0;
  choice.selected = choice.labels.empty() ? -1 : selected;
  return choice;
}

PortTarget portTargetOf(const std::string& label) {
  std::string_view name = label;
  // Text without a parenthesis is taken whole, which lets a typed path through.
  if (const size_t open = name.rfind('('); open != std::string_view::npos) {
    name.remove_prefix(open + 1);
  }
  while (!name.empty() && (name.back() == ')' || name.back() == ' ')) name.remove_suffix(1);
  const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  if (name.size() >= 3 && lower(name[0]) == 'u' && lower(name[1]) == 's' && lower(name[2]) == 'b') {
    int number = 0;
    for (char c : name.substr(3)) {
      // A non-digit, or another digit once the number is above 255, gives 0; the limit also keeps
      // int from overflowing.
      if (!std::isdigit(static_cast<unsigned char>(c)) || number > 255)
        return {PortTarget::Kind::UsbLink, {}, 0};
      number = number * 10 + (c - '0');
    }
    return {PortTarget::Kind::UsbLink, {}, number};
  }
  const std::optional<PortArgument> resolved = resolvePortArgument(name);
  if (!resolved || resolved->devicePath.empty()) return {};
  return {PortTarget::Kind::Serial, resolved->devicePath};
}

std::string sessionPortOf(const PortTarget& target) {
  return target.kind == PortTarget::Kind::UsbLink ? "USB" + std::to_string(target.usbLink)
                                                  : target.devicePath;
}

bool samePorts(const std::vector<PortEntry>& a, const std::vector<PortEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Position counts too: the same ports in another order are a change, as the selection is an
    // index.
    if (a[i].device != b[i].device || a[i].friendlyName != b[i].friendlyName) return false;
  }
  return true;
}

}  // namespace vor
