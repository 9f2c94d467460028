#pragma once
// The production record on the command line: every chip of `vorisp download` appends a row to
// the store --db names (an SQLite file, by default in the user's data folder, or a PostgreSQL
// database); with --db the serial counters come from that store too. Writing the record never
// changes a download's result: a failed write is a warning.
#include <memory>
#include <mutex>
#include <string>

#include "cli/CliCommon.h"
#include "cli/SerialOptions.h"
#include "cli/SessionRunner.h"
#include "production/ProductionStore.h"

namespace vor::cli {

struct ProductionArgs {
  std::string db;       // empty: the default SQLite file
  std::string station;  // empty: the host name
};

void addDatabaseOption(CLI::App& command, std::string& db, Language helpLanguage, bool forDownload);
void addProductionOptions(CLI::App& command, ProductionArgs& args, Language helpLanguage);

// The ID the chip reported, in hexadecimal; empty when it reported none (seven equal bytes).
std::string chipIdText(const TargetInfo& target);

// $XDG_DATA_HOME/vorisp/production.sqlite, beside the serial state file.
std::string defaultProductionDbPath();

// The store of one vorisp run, shared by all its ports (and threads).
class ProductionLine {
 public:
  ProductionLine(ProductionArgs args, Language lang);

  // --db was given: the serial counters live in the store.
  bool holdsCounters() const { return !args_.db.empty(); }
  // The counters for SerialArgs::sharedCounters; a store that cannot be reached fails each
  // reservation with the reason.
  SharedCounters counters();
  // The store as messages name it, without a password.
  std::string shownName() const;
  // Appends the chip's row; a failure is one warning line on stderr (naming the port of a gang).
  void record(const ChipRecord& chip, const std::string& gangPort);

 private:
  // Opens the store when it is not open yet (again after a failure, so a store that comes back
  // is used again). Null with the reason in error.
  ProductionStore* store(std::string& error);

  ProductionArgs args_;
  Language lang_;
  std::string url_, station_, imageSha256_;
  std::mutex mutex_;
  std::unique_ptr<ProductionStore> store_;
};

}  // namespace vor::cli
