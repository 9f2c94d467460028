/*
 * Splits store addresses by prefix: "postgresql:" or "postgres:" selects the Postgres opener, and
 * everything else goes to the SQLite one. Masking relies on the same test to decide which password
 * syntax to replace, so a new prefix has to be added there for both to agree. The record timestamp
 * is independent of the addresses and is formatted in UTC with milliseconds.
 */
#include <chrono>
#include <ctime>
#include <regex>

#include "production/ProductionStore.h"

namespace vor {

bool isPostgresUrl(const std::string& url) {
  return url.rfind("postgresql:", 0) == 0 || url.rfind("postgres:", 0) == 0;
}

std::string maskedUrl(const std::string& url) {
  if (!isPostgresUrl(url)) {
    // An SQLite path, or libpq's keyword form: "host=… password=secret …".
    static const std::regex keyword(R"((password\s*=\s*)('([^'\\]|\\.)*'|[^\s]+))",
                                    std::regex::icase);
    return std::regex_replace(url, keyword, "$1***");
  }
  std::string out = url;
  const size_t slashes = out.find("//");
  if (slashes != std::string::npos) {
    const size_t from = slashes + 2;
    const size_t query = out.find('?', from);
    const size_t at = out.rfind('@', query == std::string::npos ? std::string::npos : query);
    if (at != std::string::npos && at >= from) {
      // With no password the first colon may be the port's; it then lies after the '@' and stays.
      const size_t colon = out.find(':', from);
      if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
  }
  static const std::regex param(R"(([?&]password=)[^&]*)", std::regex::icase);
  return std::regex_replace(out, param, "$1***");
}

std::unique_ptr<ProductionStore> openProductionStore(const std::string& url, std::string& error) {
  return isPostgresUrl(url) ? openPostgresStore(url, error) : openSqliteStore(url, error);
}

std::string recordTimeNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms));
  return buf;
}

}  // namespace vor
