#pragma once
// The production store of a station: every chip of every front end appends a row to it (an
// SQLite file, by default in the user's data folder, or a PostgreSQL database), and the serial
// series live in it. Writing the record never changes a download's result: a failed write is a
// warning.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "production/ProductionStore.h"
#include "run/ChipHooks.h"
#include "run/SerialSeries.h"

namespace vor::run {

struct ProductionArgs {
  std::string db;       // empty: the default SQLite file
  std::string station;  // empty: the host name
};

// $XDG_DATA_HOME/vorisp/production.sqlite, beside the serial state file.
std::string defaultProductionDbPath();

// The store of one vorisp run, shared by all its ports (and threads).
class ProductionLine {
 public:
  ProductionLine(ProductionArgs args, Language lang);
  ProductionLine(const ProductionLine&) = delete;
  ProductionLine& operator=(const ProductionLine&) = delete;

  // A store other than the default was named.
  bool named() const { return !args_.db.empty(); }
  // The counters for SerialArgs::sharedCounters; a store that cannot be reached fails each
  // reservation with the reason.
  SharedCounters counters();
  // Makes serial take its numbers from this store's series (the default series going on where
  // the state file of earlier versions left it).
  void keepSeries(SerialArgs& serial);
  // The store as messages name it, without a password.
  std::string shownName() const;
  // Appends the chip's row. False with the warning line to show (the download's result stands).
  bool record(const ChipRecord& chip, std::string& warning);
  // The station's name in the record.
  const std::string& station() const { return station_; }
  // Makes hooks write each chip's row into line and tell the line's programs its station; a
  // row that could not be written is a warning, handed to warn.
  static void recordInto(const std::shared_ptr<ProductionLine>& line, ChipHooks& hooks,
                         std::function<void(const std::string& warning)> warn);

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

}  // namespace vor::run
