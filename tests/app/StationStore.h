#pragma once
// The station's production store as the window tests read it back: the file in the fixture's
// data folder, the next number of a channel of the default series, and the record's rows (of
// that store, or of another the test has the station use).
#include <memory>
#include <string>
#include <vector>

#include "production/ProductionStore.h"
#include "support/DataFolder.h"

namespace vor::test {

inline std::string stationStorePath() {
  return (userDataFolder() / "production.sqlite").string();
}

inline std::unique_ptr<ProductionStore> openStationStore(
    const std::string& path = stationStorePath()) {
  std::string error;
  return openSqliteStore(path, error);
}

// The next number the station's default series issues on a channel ("code", "eeprom"); empty
// when the series has none.
inline std::string seriesNext(const std::string& channel) {
  auto store = openStationStore();
  std::string next, error;
  if (!store) return next;
  store->updateCounters(
      {channel},
      [&](CounterMap& counters) {
        if (counters.count(channel)) next = counters[channel].next;
        return false;
      },
      error);
  return next;
}

inline std::vector<ProductionRow> recordRows(const std::string& path = stationStorePath()) {
  std::vector<ProductionRow> rows;
  std::string error;
  if (auto store = openStationStore(path)) store->rowsSince({}, rows, error);
  return rows;
}

}  // namespace vor::test
