#include "gui/SettingsStore.h"

#include <QByteArray>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include "gui/SettingsParse.h"

namespace vor {
namespace {

QString keyOf(std::string_view name) {
  return QStringLiteral("%1/%2")
      .arg(QLatin1String(settings::kGroup))
      .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A text entry as written; an unquoted entry with commas comes back from the INI reader as a
// list and is joined again. Anything else is not a text.
std::optional<std::string> textOf(const QVariant& value) {
  if (!value.isValid()) return std::nullopt;
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(',').toStdString();
  if (value.typeId() == QMetaType::QByteArray) return std::nullopt;
  if (!value.canConvert<QString>()) return std::nullopt;
  return value.toString().toStdString();
}

}  // namespace

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            settings::kOrganisation, settings::kApplication)) {}

SettingsStore::SettingsStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;

int SettingsStore::read(const settings::IntKey& key) const {
  const std::optional<std::string> text = textOf(settings_->value(keyOf(key.name)));
  if (!text) return key.defaultValue;
  return settings::intValueOf(key, std::string_view(*text));
}

void SettingsStore::write(const settings::IntKey& key, int value) {
  settings_->setValue(keyOf(key.name), value);
}

std::string SettingsStore::read(const settings::StringKey& key) const {
  return textOf(settings_->value(keyOf(key.name))).value_or(std::string(key.defaultValue));
}

void SettingsStore::write(const settings::StringKey& key, std::string_view value) {
  settings_->setValue(keyOf(key.name), fromUtf8(value));
}

std::string SettingsStore::read(const settings::TextKey& key, Language lang) const {
  return textOf(settings_->value(keyOf(key.name))).value_or(std::string(key.defaultValue.in(lang)));
}

void SettingsStore::write(const settings::TextKey& key, std::string_view value) {
  settings_->setValue(keyOf(key.name), fromUtf8(value));
}

settings::Bytes16 SettingsStore::read(const settings::BinaryKey& key) const {
  const QVariant value = settings_->value(keyOf(key.name));
  if (value.typeId() != QMetaType::QByteArray) return key.defaultValue;
  const QByteArray bytes = value.toByteArray();
  if (bytes.size() != static_cast<qsizetype>(key.defaultValue.size())) return key.defaultValue;
  settings::Bytes16 out{};
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<uint8_t>(bytes[static_cast<qsizetype>(i)]);
  return out;
}

void SettingsStore::write(const settings::BinaryKey& key, const settings::Bytes16& value) {
  QByteArray bytes(static_cast<qsizetype>(value.size()), '\0');
  for (size_t i = 0; i < value.size(); ++i)
    bytes[static_cast<qsizetype>(i)] = static_cast<char>(value[i]);
  settings_->setValue(keyOf(key.name), bytes);
}

int SettingsStore::read(const settings::IndexedIntKey& key, int index) const {
  std::string name;
  return read(key.at(index, name));
}

void SettingsStore::write(const settings::IndexedIntKey& key, int index, int value) {
  std::string name;
  write(key.at(index, name), value);
}

std::string SettingsStore::read(const settings::IndexedStringKey& key, int index) const {
  std::string name;
  return read(key.at(index, name));
}

void SettingsStore::write(const settings::IndexedStringKey& key, int index,
                          std::string_view value) {
  std::string name;
  write(key.at(index, name), value);
}

RecentList SettingsStore::readRecent() const {
  RecentList list = emptyRecentList();
  for (int i = 0; i < static_cast<int>(list.size()); ++i)
    list[static_cast<size_t>(i)] = read(settings::kRecentMcu, i);
  return list;
}

void SettingsStore::writeRecent(const RecentList& list) {
  for (int i = 0; i < static_cast<int>(list.size()); ++i)
    write(settings::kRecentMcu, i, list[static_cast<size_t>(i)]);
}

void SettingsStore::sync() {
  settings_->sync();
}

QString SettingsStore::fileName() const {
  return settings_->fileName();
}

}  // namespace vor
