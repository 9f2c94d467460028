// Two ports numbering chips from one series of the station's store: what each chip used up, as
// the record's row names it. A chip that failed before anything was written gives its number
// back when it is still the latest; when another port has taken a later one meanwhile, the
// number stays spent and is named, so the record explains every gap in the series.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "model/ModelTable.h"
#include "run/ProductionLine.h"
#include "run/SerialSeries.h"

namespace vor::run {
namespace {

struct Port {
  DownloadSettings settings;
  ChipHooks hooks;
  // Reserves the next chip's numbers: the values, or empty when refused.
  std::string reserve() {
    const ModelRecord& model = *ModelTable::shipped().findByName("M8-6K-E2K");
    std::array<SerialField, 2> fields = settings.serials;
    OwnedMessage why;
    if (!hooks.reserveSerials(model, settings.options, fields, why)) return {};
    return hooks.serialValues();
  }
};

class SeriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("series-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    line_ = std::make_unique<ProductionLine>(
        ProductionArgs{(dir_ / "production.sqlite").string(), "test"}, Language::English);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  Port port() {
    Port p;
    SerialArgs serial;
    serial.code = "17f0:4:dec";
    serial.codeValue = "1";
    serial.valueIsFloor = true;
    serial.sharedCounters = line_->counters();
    serial.sharedName = "test";
    serial.output = [this](bool warning, const std::string& text) {
      if (warning) warnings_.push_back(text);
    };
    GlobalOptions global;
    global.quiet = true;
    const ModelRecord& model = *ModelTable::shipped().findByName("M8-6K-E2K");
    EXPECT_TRUE(prepareSerialNumbers(serial, model, global, p.settings, p.hooks));
    return p;
  }
  std::filesystem::path dir_;
  std::unique_ptr<ProductionLine> line_;
  std::vector<std::string> warnings_;
};

TEST_F(SeriesTest, ProductionSeriesNamesEveryNumberAChipUsedUp) {
  Port a = port(), b = port();
  EXPECT_EQ(a.reserve(), "code=1");
  EXPECT_EQ(b.reserve(), "code=2");
  // A's chip failed before anything was written, but B holds a later number: 1 is spent.
  EXPECT_EQ(a.hooks.afterChip(false, false), "code=1");
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("serial number 1 at 0x17F0 is spent: nothing was written"),
            std::string::npos)
      << warnings_[0];
  // B's is still the latest: it goes back and is named nowhere.
  EXPECT_EQ(b.hooks.afterChip(false, false), "");
  EXPECT_EQ(a.reserve(), "code=2");
  // Written to the chip: used up, whether it succeeded or failed after the first block.
  EXPECT_EQ(a.hooks.afterChip(false, true), "code=2");
  EXPECT_EQ(b.reserve(), "code=3");
  EXPECT_EQ(b.hooks.afterChip(true, true), "code=3");
  EXPECT_EQ(a.reserve(), "code=4");
  EXPECT_EQ(warnings_.size(), 2u);  // the spent 2
}

}  // namespace
}  // namespace vor::run
