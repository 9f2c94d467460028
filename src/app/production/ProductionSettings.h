#pragma once
// The window's production settings: the store (the default SQLite file, another SQLite file or
// a PostgreSQL URL), the station's name in the record, the serial series and the line's programs. A
// password in a PostgreSQL URL never reaches the settings file: it is split off into a libpq
// password file of its own, readable by the user only, which the connection names; the settings
// keep the URL without it, and the window shows only whether one is saved.
#include <memory>
#include <string>

#include "gui/SettingsKeys.h"
#include "run/LineCommands.h"
#include "run/ProductionLine.h"

namespace vor {

class ProductionStore;
class SettingsStore;

namespace production_keys {
inline constexpr settings::StringKey kStore{"Production_Store", ""};
inline constexpr settings::StringKey kStation{"Production_Station", ""};
inline constexpr settings::StringKey kSeries{"Production_Series", ""};
// The Production page's ports, one to a line.
inline constexpr settings::StringKey kPorts{"Production_Ports", ""};
// The line's programs around each chip, and the time limit of each run.
inline constexpr settings::StringKey kChipData{"Production_ChipData", ""};
inline constexpr settings::StringKey kOnResult{"Production_OnResult", ""};
inline constexpr settings::IntKey kCommandTimeout{"Production_CommandTimeout",
                                                  kDefaultCommandTimeoutS, 1, kMaxCommandTimeoutS};
}  // namespace production_keys

// A URL with its password taken out: the URL without it and the password (percent-decoded);
// the URL unchanged and an empty password when it holds none.
struct SplitUrl {
  std::string url, password;
};
SplitUrl splitPassword(const std::string& url);

// $XDG_DATA_HOME/vorisp/production.pgpass
std::string storePasswordPath();

class ProductionSettings {
 public:
  explicit ProductionSettings(SettingsStore& settings) : settings_(settings) {}

  // The store as the settings keep it (never with a password); empty: the default file.
  std::string store() const;
  // Saves the typed store; a password in it goes to the password file (replacing the saved
  // one), the rest to the settings. Another store forgets the saved password. False with the
  // reason when the password could not be saved (then nothing changed).
  bool setStore(const std::string& typed, std::string& error);
  // Saves a password for the store; empty forgets it. False with the reason.
  bool setPassword(const std::string& password, std::string& error);
  bool passwordSaved() const;

  std::string station() const;
  void setStation(const std::string& name);
  std::string series() const;
  void setSeries(const std::string& name);
  LineCommands commands() const;
  void setCommands(const LineCommands& commands);

  // What the window's downloads open: the store with the password file named, the station.
  run::ProductionArgs args() const;

 private:
  SettingsStore& settings_;
};

// The store the args name, opened to be read: an SQLite file that is not there is not made
// (null, missing set, no error). Null with the reason (never the password) when it failed.
std::unique_ptr<ProductionStore> openRecordToRead(const run::ProductionArgs& args, bool& missing,
                                                  std::string& error);

}  // namespace vor
