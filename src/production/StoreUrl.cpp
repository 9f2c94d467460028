#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <regex>
#include <string_view>
#include <vector>

#include "production/ProductionStore.h"

namespace vor {

bool isPostgresUrl(const std::string& url) {
  return url.rfind("postgresql:", 0) == 0 || url.rfind("postgres:", 0) == 0;
}

std::optional<std::pair<size_t, size_t>> userInfoPassword(const std::string& url) {
  if (!isPostgresUrl(url)) return std::nullopt;
  const size_t slashes = url.find("//");
  if (slashes == std::string::npos) return std::nullopt;
  const size_t from = slashes + 2;
  const size_t query = url.find('?', from);
  const size_t at = url.rfind('@', query == std::string::npos ? std::string::npos : query);
  if (at == std::string::npos || at < from) return std::nullopt;
  const size_t colon = url.find(':', from);
  if (colon == std::string::npos || colon >= at) return std::nullopt;
  return std::pair{colon + 1, at};
}

namespace {

using Span = std::pair<size_t, size_t>;  // [first, last) of url

// Where the connection text holds a password: the URL's user information after the user name,
// every password parameter, or the value of libpq's keyword form "password=…".
std::vector<Span> passwordSpans(const std::string& url) {
  std::vector<Span> spans;
  const auto addMatches = [&](const std::regex& re, int group) {
    for (std::sregex_iterator it(url.begin(), url.end(), re), end; it != end; ++it) {
      const size_t at = static_cast<size_t>(it->position(group));
      spans.emplace_back(at, at + static_cast<size_t>(it->length(group)));
    }
  };
  if (!isPostgresUrl(url)) {
    static const std::regex keyword(R"((password\s*=\s*)('([^'\\]|\\.)*'|[^\s]+))",
                                    std::regex::icase);
    addMatches(keyword, 2);
    return spans;
  }
  if (const std::optional<Span> user = userInfoPassword(url)) spans.push_back(*user);
  static const std::regex param(R"(([?&]password=)([^&]*))", std::regex::icase);
  addMatches(param, 2);
  return spans;
}

// %XX sequences decoded, as libpq reads them; a text with a broken one stays as it is.
std::string percentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
      return text;
    out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return out;
}

void replaceAll(std::string& text, const std::string& from, std::string_view to) {
  if (from.empty()) return;
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

}  // namespace

std::string maskedUrl(const std::string& url) {
  std::string out = url;
  std::vector<Span> spans = passwordSpans(url);
  // From the end, so that the earlier positions stay right.
  std::sort(spans.rbegin(), spans.rend());
  for (const auto& [first, last] : spans) out.replace(first, last - first, "***");
  return out;
}

std::string maskedStoreText(const std::string& text, const std::string& url) {
  const std::vector<Span> spans = passwordSpans(url);
  if (spans.empty()) return text;
  std::vector<std::string> secrets;
  for (const auto& [first, last] : spans) {
    if (first == last) continue;
    secrets.push_back(url.substr(first, last - first));
    const std::string decoded = percentDecoded(secrets.back());
    if (!decoded.empty() && decoded != secrets.back()) secrets.push_back(decoded);
  }
  // A quoted piece of the URL that reaches into a password (libpq quotes the part it could not
  // read, and may cut the URL elsewhere than we do) is masked whole.
  const auto touchesSecret = [&](const std::string& piece) {
    if (piece.empty()) return false;
    for (size_t at = url.find(piece); at != std::string::npos; at = url.find(piece, at + 1))
      for (const auto& [first, last] : spans)
        if (at < last && first < at + piece.size()) return true;
    for (const std::string& secret : secrets)
      if (secret.find(piece) != std::string::npos || piece.find(secret) != std::string::npos)
        return true;
    return false;
  };
  const std::string shown = maskedUrl(url);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t close = text[i] == '"' ? text.find('"', i + 1) : std::string::npos;
    if (close == std::string::npos) {
      out += text[i];
      continue;
    }
    const std::string piece = text.substr(i + 1, close - i - 1);
    out += '"';
    out += piece == url ? shown : touchesSecret(piece) ? "***" : piece;
    out += '"';
    i = close;
  }
  replaceAll(out, url, shown);
  for (const std::string& secret : secrets) replaceAll(out, secret, "***");
  return out;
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
