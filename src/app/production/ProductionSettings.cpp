/*
 * Reads and writes the production settings and keeps a PostgreSQL password apart from them.
 * splitPassword() divides a typed URL; setStore() sends the password to a file through
 * setPassword() and the remaining URL to the settings. args() brings the two together again by
 * naming that file in the URL, and openRecordToRead() opens the store such args name.
 * ProductionSettings caches nothing, so a value is read anew at each call.
 */
#include "app/production/ProductionSettings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "gui/SettingsStore.h"
#include "production/ProductionStore.h"
#include "support/AtomicFile.h"
#include "support/DataFolder.h"

namespace vor {

namespace k = production_keys;

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX sequences decoded; a broken one stays as typed and the rest is still decoded (the
// masking of store texts keeps the whole text instead).
std::string percentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: a trailing "%4" is copied as it stands, while "%40"
    // becomes "@" and i skips its digits.
    if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
        hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string percentEncoded(const std::string& text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that a byte above 127 still gives table indexes from 0 to 15: 0xE4 becomes "%E4".
  // A "%" is encoded too, as "%25", which keeps the text decodable.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// libpq's password file: one entry for any host, port, database and user (the file serves
// this one store only), with ":" and "\" escaped.
std::string passwordFileText(const std::string& password) {
  std::string escaped;
  for (char c : password) {
    // The password a:b is written as a\:b, since libpq would otherwise end the field at the colon.
    if (c == ':' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return "*:*:*:*:" + escaped + "\n";
}

}  // namespace

SplitUrl splitPassword(const std::string& url) {
  SplitUrl out{url, {}};
  if (!isPostgresUrl(url)) return out;
  std::string& u = out.url;
  // The user part "u:a%40b@h" gives the password "a@b" and leaves "u@h".
  if (const auto span = userInfoPassword(u)) {
    const auto [first, last] = *span;
    out.password = percentDecoded(u.substr(first, last - first));
    u.erase(first - 1, last - first + 1);  // with the ":" after the user name
  }
  // ?password=… or &password=… (the last one counts, as for libpq).
  for (size_t at = u.find('?'); at != std::string::npos && at < u.size();) {
    const size_t end = u.find('&', at + 1);
    const std::string param = u.substr(at + 1, end == std::string::npos ? end : end - at - 1);
    if (param.size() >= 9 && std::equal(param.begin(), param.begin() + 9, "password=",
                                        [](char a, char b) { return std::tolower(a) == b; })) {
      out.password = percentDecoded(param.substr(9));
      if (end == std::string::npos) {
        // The last parameter takes its own "?" or "&" with it; at then equals the size, which ends
        // the loop.
        u.erase(at);
      } else {
        // Removes the parameter and the "&" behind it but keeps the delimiter in front:
        // "?password=a&x=1" becomes "?x=1". at stays where it is, because the next parameter has
        // moved up to it and may be a password too.
        u.erase(at + 1, end - at);
      }
      continue;
    }
    at = end;
  }
  return out;
}

std::string storePasswordPath() {
  return (userDataFolder() / "production.pgpass").string();
}

std::string ProductionSettings::store() const {
  return settings_.read(k::kStore);
}

bool ProductionSettings::setStore(const std::string& typed, std::string& error) {
  const SplitUrl split = splitPassword(typed);
  if (!split.password.empty()) {
    // Done before the settings are written, so that a failure here leaves the old store in place.
    if (!setPassword(split.password, error)) return false;
  } else if (split.url != store()) {
    // The old store's password must not be offered to a new one. The same URL saved again without
    // a password keeps the saved one.
    std::string ignored;
    setPassword({}, ignored);
  }
  settings_.write(k::kStore, split.url);
  return true;
}

bool ProductionSettings::setPassword(const std::string& password, std::string& error) {
  const std::string path = storePasswordPath();
  std::error_code ec;
  if (password.empty()) {
    std::filesystem::remove(path, ec);
    return true;
  }
  // ec is not checked here: without the folder the write below fails and supplies the message.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  AtomicWriteError failure;
  // On Unix, libpq ignores a password file that group or others can access, so the access mode is
  // needed for the login to work.
  if (!atomicWriteFile(path, passwordFileText(password), &failure, FileAccess::OwnerOnly)) {
    error = failure.message;
    return false;
  }
  return true;
}

bool ProductionSettings::passwordSaved() const {
  std::error_code ec;
  return std::filesystem::is_regular_file(storePasswordPath(), ec);
}

std::string ProductionSettings::station() const {
  return settings_.read(k::kStation);
}

void ProductionSettings::setStation(const std::string& name) {
  settings_.write(k::kStation, name);
}

LineCommands ProductionSettings::commands() const {
  // Filled by position: chip data program, result program, time limit.
  return {settings_.read(k::kChipData), settings_.read(k::kOnResult),
          settings_.read(k::kCommandTimeout)};
}

void ProductionSettings::setCommands(const LineCommands& c) {
  settings_.write(k::kChipData, c.chipData);
  settings_.write(k::kOnResult, c.onResult);
  settings_.write(k::kCommandTimeout, c.timeoutSeconds);
}

std::string ProductionSettings::series() const {
  return settings_.read(k::kSeries);
}

void ProductionSettings::setSeries(const std::string& name) {
  settings_.write(k::kSeries, name);
}

run::ProductionArgs ProductionSettings::args() const {
  run::ProductionArgs a;
  a.db = store();
  a.station = station();
  if (isPostgresUrl(a.db) && passwordSaved()) {
    // libpq recognises a URL by its "//", which these two short forms lack, so parameters can be
    // added only after it is supplied.
    const bool bare = a.db == "postgresql:" || a.db == "postgres:";
    // libpq reads the password from the file only where the URL gives none.
    a.db = bare ? "postgresql://" : a.db;
    // A URL that already has parameters goes on with "&": "?x=1" becomes "?x=1&passfile=...". The
    // path is encoded so that a space or "&" in it cannot break the URL.
    a.db += (a.db.find('?') == std::string::npos ? "?" : "&") + std::string("passfile=") +
            percentEncoded(storePasswordPath());
  }
  return a;
}

std::unique_ptr<ProductionStore> openRecordToRead(const run::ProductionArgs& args, bool& missing,
                                                  std::string& error) {
  const std::string url = args.db.empty() ? run::defaultProductionDbPath() : args.db;
  std::error_code ec;
  // With ec, exists() answers false on an error instead of throwing, so a path that cannot be
  // examined counts as missing too.
  missing = !isPostgresUrl(url) && !std::filesystem::exists(url, ec);
  if (missing) return nullptr;
  return openProductionStore(url, error);
}

}  // namespace vor
