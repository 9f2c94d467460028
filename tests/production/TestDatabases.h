#pragma once
// The databases the production tests run on: SQLite always, PostgreSQL when scripts/test has
// started a throw-away server (VOR_TEST_PG), where a test that must start from an empty record
// makes a database of its own.
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace vor::test {

struct StoreKind {
  const char* name;
  bool postgres;
};

inline void PrintTo(const StoreKind& k, std::ostream* out) {
  *out << k.name;
}

// An empty database named name_<pid> on the test server, as a URL; empty when there is no
// server or the database could not be made.
inline std::string freshPostgresDatabase(const std::string& name) {
  const char* base = std::getenv("VOR_TEST_PG");
  if (!base || !*base) return {};
  const std::string url = base;
  const std::string db = name + "_" + std::to_string(::getpid());
  const std::string admin = "psql -q -v ON_ERROR_STOP=1 '" + url + "' -c ";
  if (std::system((admin + "'DROP DATABASE IF EXISTS " + db + "' >/dev/null 2>&1").c_str()) != 0 ||
      std::system((admin + "'CREATE DATABASE " + db + "' >/dev/null").c_str()) != 0)
    return {};
  const auto slashes = url.find(":///");
  const auto query = url.find('?');
  if (slashes == std::string::npos) return {};
  return url.substr(0, slashes + 4) + db + (query == std::string::npos ? "" : url.substr(query));
}

}  // namespace vor::test
