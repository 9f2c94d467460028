// The simulator keeps its own family facts so that it can catch a wrong row in the tool's family
// table; here the two views are held side by side for every family that has a model.
#include <gtest/gtest.h>

#include <set>

#include "model/FamilyTraits.h"
#include "model/ModelTable.h"
#include "sim/Firmware.h"
#include "sim/Oscillator.h"
#include "sim/SimulatedChip.h"

namespace vor::sim::test {
namespace {

OscillatorGroup groupOf(BootGeneration g) {
  switch (g) {
    case BootGeneration::EarlyTrim:
      return OscillatorGroup::Classic;
    case BootGeneration::Current:
      return OscillatorGroup::Current;
    case BootGeneration::Divided:
      return OscillatorGroup::Divided;
    default:
      return OscillatorGroup::None;
  }
}

TEST(FamilyOracle, TheSimulatorAndTheFamilyTableAgreeOnEveryModelsFamily) {
  std::set<unsigned> families;
  for (const ModelRecord& row : ModelTable::shipped().rows()) families.insert(row.family());
  ASSERT_GT(families.size(), 20u);
  for (unsigned f : families) {
    SCOPED_TRACE("family " + std::to_string(f));
    const FamilyTraits& t = traitsOf(f);
    EXPECT_FALSE(t.code.empty());
    EXPECT_NE(t.generation, BootGeneration::None);
    ASSERT_TRUE(t.layout.has_value());
    EXPECT_EQ(static_cast<int>(optionLayoutOf(f)), static_cast<int>(*t.layout));
    EXPECT_EQ(oscillatorGroupOf(f), groupOf(t.generation));
    // The firmware a simulated chip of the family reports is one the tool takes for it.
    const FirmwareVersion fw = FirmwareVersion::defaultFor(f);
    EXPECT_GE(fw.versionByte(), t.oldestFirmware);
    EXPECT_GE(fw.versionByte(), t.firstSupportedFirmware);
  }
}

}  // namespace
}  // namespace vor::sim::test
