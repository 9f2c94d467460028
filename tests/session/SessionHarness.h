/*
 * Keeps one simulated target and one set of settings for the harness's whole life, so operations
 * run in turn meet the chip as the previous one left it. Tests may adjust the settings between
 * construction and run(), which builds a fresh session each time; log, info and report then
 * describe the latest run only.
 */
#pragma once
// Runs the engine's download session against the in-process simulated chip on virtual time.
#include <memory>
#include <string>

#include "engine/DownloadSession.h"
#include "engine/Handshake.h"
#include "extensions/ExchangeSteps.h"
#include "model/ModelTable.h"
#include "sim/SimulatedPort.h"

namespace vor::test {

class StringSink final : public LogSink {
 public:
  void append(std::string_view t) override { text += t; }
  void clear() override { text.clear(); }
  std::string text;
};

struct SessionHarness {
  SessionHarness(const std::string& modelName, sim::FirmwareVersion firmware,
                 sim::ChipConfig config = {})
      : model(ModelTable::shipped().findByName(modelName)), target(*model, firmware, config) {
    settings.modelIndex = ModelTable::shipped().indexOf(model);
    settings.modelName = model->name;
    settings.acceptedMagics.fill(model->magic);
    settings.port = "sim";
    settings.silent = true;
    settings.handshakeTimeoutMs = 3000;
  }

  StepResult run(Operation op) {
    settings.operation = op;
    settings.assumeDefaultClock();
    log.text.clear();
    DownloadSession session(settings, ModelTable::shipped(), {log}, target.clock,
                            [this](const std::string&, std::string&) { return target.port(); });
    session.setBeforeHandshake(&userFirmwareSteps());
    StepResult r = session.run();
    info = session.target();
    report = session.report();
    return r;
  }

  // Must stay declared before target: members are initialised in this order, and target's
  // initialiser dereferences model. The name given must be in the shipped table.
  const ModelRecord* model;
  sim::SimulatedTarget target;
  DownloadSettings settings;
  StringSink log;
  TargetInfo info;
  SessionReport report;
};

}  // namespace vor::test
