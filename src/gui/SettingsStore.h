#pragma once
// The per-user settings: an INI file through QSettings (organisation "VORISP-VC6", application
// "VOR-ISP", group "Settings"). Every read names its key from SettingsKeys.h, so kinds and
// defaults cannot drift apart between the places that read and write a value.
#include <memory>
#include <string>
#include <string_view>

#include <QString>

#include "gui/SettingsKeys.h"
#include "model/ModelLists.h"
#include "support/MessagePair.h"

class QSettings;

namespace vor {

class SettingsStore {
 public:
  // The user's own store (~/.config/VORISP-VC6/VOR-ISP.ini).
  SettingsStore();
  // A store in the given INI file: tests, or a portable installation.
  explicit SettingsStore(const QString& iniFile);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  int read(const settings::IntKey& key) const;
  void write(const settings::IntKey& key, int value);
  std::string read(const settings::StringKey& key) const;
  void write(const settings::StringKey& key, std::string_view value);
  std::string read(const settings::TextKey& key, Language lang) const;
  void write(const settings::TextKey& key, std::string_view value);
  settings::Bytes16 read(const settings::BinaryKey& key) const;
  void write(const settings::BinaryKey& key, const settings::Bytes16& value);

  int read(const settings::IndexedIntKey& key, int index) const;
  void write(const settings::IndexedIntKey& key, int index, int value);
  std::string read(const settings::IndexedStringKey& key, int index) const;
  void write(const settings::IndexedStringKey& key, int index, std::string_view value);

  // Recent_MCU0..9; missing or malformed values read as -1.
  RecentList readRecent() const;
  void writeRecent(const RecentList& list);

  // Writes pending changes to the file now (QSettings also does it on its own).
  void sync();
  QString fileName() const;

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace vor
