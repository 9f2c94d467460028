#include "app/PortChoice.h"

namespace vor {

std::string usbLinkLabel(int number) {
  return "VOR USB Writer (USB" + std::to_string(number) + ")";
}

PortChoice choosePorts(const std::vector<PortEntry>& ports, int usbLinkCount, int savedIndex) {
  PortChoice choice;
  int selected = savedIndex;
  for (const PortEntry& port : ports) {
    if (port.autoSelect) selected = static_cast<int>(choice.labels.size());
    choice.labels.push_back(port.label());
  }
  for (int n = 1; n <= usbLinkCount; ++n) {
    if (n == 1) selected = static_cast<int>(choice.labels.size());
    choice.labels.push_back(usbLinkLabel(n));
  }
  if (selected < 0 || selected >= static_cast<int>(choice.labels.size())) selected = 0;
  choice.selected = choice.labels.empty() ? -1 : selected;
  return choice;
}

bool samePorts(const std::vector<PortEntry>& a, const std::vector<PortEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].device != b[i].device || a[i].friendlyName != b[i].friendlyName) return false;
  }
  return true;
}

}  // namespace vor
