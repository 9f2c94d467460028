// Hundreds of downloads over the simulated chip with random models, images and line faults.
// VOR_SOAK_RUNS sets how many (scripts/soak runs the long form). Any success whose chip does not
// hold the image, and any result the engine does not define, fails the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>

#include "../session/SessionHarness.h"
#include "image/ImageBuffer.h"

namespace vor {
namespace {

int soakRuns() {
  const char* env = std::getenv("VOR_SOAK_RUNS");
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 200;
}

TEST(Soak, RandomDownloadsNeverFakeASuccess) {
  const ModelTable& table = ModelTable::shipped();
  std::vector<const ModelRecord*> models;
  for (const ModelRecord& m : table.rows())
    if (m.selectable()) models.push_back(&m);
  std::mt19937_64 rng(20261218);
  std::map<std::string, int> outcomes, faultKinds;
  int falseSuccesses = 0;
  const int runs = soakRuns();
  for (int run = 0; run < runs; ++run) {
    const ModelRecord& model = *models[rng() % models.size()];
    sim::ChipConfig config;
    config.seed = rng();
    std::uniform_real_distribution<double> p(0, 1);
    // Half the runs are clean; the others get one or two kinds of fault.
    if (rng() % 2) {
      const char* kinds[] = {"noise", "corrupt", "drop", "repeat", "hang"};
      for (int k = 0; k < 1 + static_cast<int>(rng() % 2); ++k) {
        std::string kind = kinds[rng() % 5];
        double chance = kind == "noise"  ? 0.3 * p(rng)
                        : kind == "hang" ? 0.01 * p(rng)
                                         : 0.05 * p(rng);
        if (kind == "noise") config.faults.noise = chance;
        if (kind == "corrupt") config.faults.corrupt = chance;
        if (kind == "drop") config.faults.drop = chance;
        if (kind == "repeat") config.faults.repeat = chance;
        if (kind == "hang") config.faults.hang = chance;
        ++faultKinds[kind];
      }
      config.faults.seed = rng();
    }
    sim::FirmwareVersion firmware = sim::FirmwareVersion::defaultFor(model.family());
    if (model.family() <= 25 && rng() % 2) firmware = {7, 2, 5, 'T'};  // the newer command set
    test::SessionHarness h(model.name, firmware, config);
    uint32_t usable = model.usableCodeSize();
    std::vector<uint8_t> code(1 + rng() % std::min<uint32_t>(usable, 8192));
    for (auto& b : code) b = static_cast<uint8_t>(rng());
    h.settings.codeImage = code;
    StepResult r = h.run(Operation::Download);
    ++outcomes[toString(r)];
    bool holds = std::equal(code.begin(), code.end(), h.target.chip.flash().begin());
    bool saysComplete = h.log.text.find("Complete !") != std::string::npos;
    if ((r == StepResult::Success || saysComplete) && !holds) {
      ++falseSuccesses;
      ADD_FAILURE() << model.name << ": success reported, chip differs\n" << h.log.text;
    }
    EXPECT_TRUE(r == StepResult::Success || r == StepResult::WrongAnswer ||
                r == StepResult::Timeout || r == StepResult::FailureReported)
        << model.name << " " << toString(r) << "\n"
        << h.log.text;
  }
  std::cout << "soak: " << runs << " downloads\n  faults injected by kind:";
  for (const auto& [k, n] : faultKinds) std::cout << " " << k << "=" << n;
  std::cout << "\n  outcomes:";
  for (const auto& [k, n] : outcomes) std::cout << " " << k << "=" << n;
  std::cout << "\n  false successes: " << falseSuccesses << "\n";
}

}  // namespace
}  // namespace vor
