#include "run/ProductionLine.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "support/DataFolder.h"
#include "support/Format.h"
#include "support/Sha256.h"

namespace vor::run {

namespace {

constexpr MessagePair kRecordFailed{
    "warning: the production record was not written (%s); the download's result stands",
    "警告: 生产记录未写入 (%s); 下载结果不变"};

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

}  // namespace

std::string defaultProductionDbPath() {
  return (userDataFolder() / "production.sqlite").string();
}

ProductionLine::ProductionLine(ProductionArgs args, Language lang)
    : args_(std::move(args)), lang_(lang) {
  url_ = args_.db.empty() ? defaultProductionDbPath() : args_.db;
  station_ = args_.station.empty() ? hostName() : args_.station;
}

void ProductionLine::keepSeries(SerialArgs& serial) {
  serial.sharedCounters = counters();
  serial.sharedName = shownName();
}

std::string ProductionLine::shownName() const {
  return maskedUrl(url_);
}

ProductionStore* ProductionLine::store(std::string& error) {
  if (!store_) store_ = openProductionStore(url_, error);
  return store_.get();
}

SharedCounters ProductionLine::counters() {
  return [this](const std::vector<std::string>& names,
                const std::function<bool(CounterMap&)>& change, std::string& error) {
    std::lock_guard lock(mutex_);
    ProductionStore* s = store(error);
    return s && s->updateCounters(names, change, error);
  };
}

bool ProductionLine::record(const ChipRecord& chip, std::string& warning) {
  const SessionReport& r = chip.report;
  ProductionRow row;
  row.time = recordTimeNow();
  row.station = station_;
  row.port = chip.settings.port;
  row.model = !r.detectedModel.empty() ? r.detectedModel : r.chosenModel;
  row.chipId = chipIdText(chip.target);
  if (chip.target.model) row.firmware = firmwareText(chip.target);
  row.serials = chip.serials;
  row.result = r.succeeded() ? "ok" : "failed";
  row.stage = stageKey(r.stage);
  row.cause = causeKey(r.cause);
  row.durationMs = static_cast<int64_t>(chip.seconds * 1000);
  row.dataSha256 = chip.dataSha256;
  row.dataExit = chip.dataExit;
  std::string error;
  ProductionStore* s = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (imageSha256_.empty()) imageSha256_ = sha256Hex(chip.settings.codeImage);
    row.imageSha256 = imageSha256_;
    s = store(error);
  }
  // Outside the line's lock: the store writes the rows of ports that end together at once. An
  // open store stays open as long as the line.
  if (s && s->append(row, error)) return true;
  warning = "vorisp: " + formatPrintf(kRecordFailed.in(lang_), error.c_str());
  return false;
}

void ProductionLine::recordInto(const std::shared_ptr<ProductionLine>& line, ChipHooks& hooks,
                                std::function<void(const std::string& warning)> warn) {
  hooks.station = line->station();
  hooks.recordChip = [line, warn = std::move(warn)](const ChipRecord& chip) {
    std::string warning;
    if (!line->record(chip, warning)) warn(warning);
  };
}

}  // namespace vor::run
