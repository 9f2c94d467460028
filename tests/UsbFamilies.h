#pragma once
// The families whose boot loader the USB link speaks to: the option block families with the
// status layout that reports trim values and the adjusted frequency.
#include <set>
#include <vector>

#include "model/ModelTable.h"

namespace vor::test {

// One selectable model of each of them, in the table's order.
inline std::vector<const ModelRecord*> oneModelPerUsbFamily() {
  std::vector<const ModelRecord*> models;
  std::set<unsigned> seen;
  for (const ModelRecord& m : ModelTable::shipped().rows()) {
    const unsigned f = m.family();
    if (f < 35 || f > 51 || m.protocolVariant() != 3 || !m.selectable() || seen.count(f)) continue;
    seen.insert(f);
    models.push_back(&m);
  }
  return models;
}

}  // namespace vor::test
