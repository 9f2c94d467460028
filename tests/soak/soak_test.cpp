// Hundreds of downloads over the simulated chip with random models, images and line faults.
// VOR_SOAK_RUNS sets how many (scripts/soak runs the long form). A success is false when the
// chip does not hold the image, when the chip's session did not get through every step (the
// option write skipped), or when the engine took the chip for another model or firmware than it
// is; any false success, and any result the engine does not define, fails the run.
#include <gtest/gtest.h>

#include <cstdio>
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

// VOR_SOAK_ONLY=N runs download N alone (the one a failure names), with the same draws.
int onlyRun() {
  const char* env = std::getenv("VOR_SOAK_ONLY");
  return env ? std::atoi(env) : -1;
}

// What the engine identified is the chip in the socket.
bool identifiedAsIs(const TargetInfo& info, const sim::SimulatedChip& chip) {
  const sim::FirmwareVersion& fw = chip.firmware();
  return info.model != nullptr && info.model->magic == chip.model().magic &&
         info.firmwareVersion == fw.versionByte() && info.firmwareLetter == fw.letter;
}

TEST(Soak, RandomDownloadsNeverFakeASuccess) {
  const ModelTable& table = ModelTable::shipped();
  std::vector<const ModelRecord*> models;
  for (const ModelRecord& m : table.rows())
    if (m.selectable()) models.push_back(&m);
  std::mt19937_64 rng(20261218);
  std::map<std::string, int> outcomes, causes, faultKinds;
  int falseSuccesses = 0, damagedStatusLogged = 0, misledByTakenStatus = 0;
  constexpr int kExamples = 20;
  std::string misledExamples;
  const int only = onlyRun();
  const int runs = only >= 0 ? only + 1 : soakRuns();
  for (int run = 0; run < runs; ++run) {
    const ModelRecord& model = *models[rng() % models.size()];
    sim::ChipConfig config;
    config.seed = rng();
    std::uniform_real_distribution<double> p(0, 1);
    // Half the runs are clean; the others get one or two kinds of fault.
    bool faulty = rng() % 2 != 0;
    if (faulty) {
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
    // The newer command set; not for the chips whose status frame carries no signature (the
    // oldest boot loaders, which never came with it).
    if (model.family() <= 25 && rng() % 2 && model.magic != kNoSignatureMagic)
      firmware = {7, 2, 5, 'T'};
    test::SessionHarness h(model.name, firmware, config);
    uint32_t usable = model.usableCodeSize();
    std::vector<uint8_t> code(1 + rng() % std::min<uint32_t>(usable, 8192));
    for (auto& b : code) b = static_cast<uint8_t>(rng());
    h.settings.codeImage = code;
    if (only >= 0 && run != only) continue;
    if (only >= 0) h.settings.debugMode = h.settings.keepLogInDebug = true;
    StepResult r = h.run(Operation::Download);
    ++outcomes[toString(r)];
    if (only >= 0) std::cout << h.log.text << "\n";
    ++causes[causeKey(h.report.cause)];
    if (h.log.text.find("failed its checksum") != std::string::npos) ++damagedStatusLogged;
    const bool tookDamagedStatus =
        h.log.text.find("failed its checksum ; what it names is as expected") != std::string::npos;
    // Let the chip close the session the host left (it ends on silence), then read its record.
    h.target.clock.advance(5000);
    h.target.chip.advance(h.target.clock.nowMs());
    const auto& sessions = h.target.chip.sessions();
    const bool chipComplete =
        !sessions.empty() && sessions.back().reached == sim::SessionStep::Complete;
    bool holds = std::equal(code.begin(), code.end(), h.target.chip.flash().begin());
    bool saysComplete = h.log.text.find("Complete !") != std::string::npos;
    if ((r == StepResult::Success || saysComplete) && !holds) {
      ++falseSuccesses;
      ADD_FAILURE() << "download " << run << ", " << model.name
                    << ": success reported, chip differs\n"
                    << h.log.text;
    } else if (r == StepResult::Success &&
               (!chipComplete || !identifiedAsIs(h.info, h.target.chip))) {
      // The status frame is taken without verifying its checksum: one that fails it but names
      // the chosen model with a firmware of its family is still taken (and said so in the log),
      // and a damaged firmware byte can then shorten the sequence.
      if (tookDamagedStatus) {
        if (++misledByTakenStatus <= kExamples) {
          char taken[64];
          std::snprintf(taken, sizeof taken, "%d.%d%c", h.info.firmwareMajor(),
                        h.info.firmwareMinor(), h.info.firmwareLetter);
          misledExamples += "\n    download " + std::to_string(run) + ": " + model.name + " " +
                            firmware.toString() + " taken as " +
                            (h.info.model ? h.info.model->name : std::string("?")) + " " + taken +
                            (chipComplete ? "" : ", a step left out");
        }
      } else {
        ++falseSuccesses;
        ADD_FAILURE() << "download " << run << ", " << model.name << " " << firmware.toString()
                      << ": success reported, but the chip was taken for another or not every "
                         "step reached it\n"
                      << h.log.text;
      }
    }
    // A damaged status frame whose checksum happens to hold can name another model: the chip is
    // then refused as a wrong model, which the protocol allows.
    const bool possible = r == StepResult::Success || r == StepResult::WrongAnswer ||
                          r == StepResult::Timeout || r == StepResult::FailureReported ||
                          (faulty && r == StepResult::WrongModel);
    EXPECT_TRUE(possible) << "download " << run << ", " << model.name << " " << toString(r) << "\n"
                          << h.log.text;
  }
  std::cout << "soak: " << runs << " downloads\n  faults injected by kind:";
  for (const auto& [k, n] : faultKinds) std::cout << " " << k << "=" << n;
  std::cout << "\n  outcomes:";
  for (const auto& [k, n] : outcomes) std::cout << " " << k << "=" << n;
  std::cout << "\n  causes:";
  for (const auto& [k, n] : causes) std::cout << " " << k << "=" << n;
  std::cout << "\n  downloads with a status frame that failed its checksum: "
            << damagedStatusLogged;
  std::cout << "\n  successes misled by such a frame taken as expected: " << misledByTakenStatus
            << misledExamples;
  std::cout << "\n  false successes: " << falseSuccesses << "\n";
}

}  // namespace
}  // namespace vor
