/*
 * Finds a version line in a downloaded text, compares it with the program's own version and builds
 * the upgrade message and the archive address. findRemoteVersion and ownVersionNumber share
 * readVersion, so both sides are parsed by the same rules. The comparison uses a single number
 * made of major and minor; the letter appears only in text().
 */
#include "support/UpdateCheck.h"

#include <cctype>
#include <climits>

#include "support/Format.h"

namespace vor {

namespace {

bool isBlank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  return line;
}

// A decimal number as scanf's %d reads it: white space, a sign, at least one digit. Numbers
// beyond int saturate instead of wrapping.
std::optional<int> readNumber(std::string_view& text) {
  // text moves forward only on success; on failure the caller's view is unchanged.
  size_t at = 0;
  while (at < text.size() && isBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const size_t digits = at;
  long long value = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    // Growth stops once value reaches INT_MAX, so long long cannot overflow. "99999999999" stops
    // at 9999999999 and is then cut to 2147483647.
    if (value < INT_MAX) value = value * 10 + (text[at] - '0');
    ++at;
  }
  if (at == digits) return std::nullopt;
  if (value > INT_MAX) value = INT_MAX;
  text.remove_prefix(at);
  return static_cast<int>(negative ? -value : value);
}

bool startsWithVer(std::string_view line) {
  if (line.size() < 3) return false;
  return std::toupper(static_cast<unsigned char>(line[0])) == 'V' &&
         std::toupper(static_cast<unsigned char>(line[1])) == 'E' &&
         std::toupper(static_cast<unsigned char>(line[2])) == 'R';
}

// major "." minor [letter], the letter being the character right after the minor number.
std::optional<RemoteVersion> readVersion(std::string_view text) {
  RemoteVersion version;
  const auto major = readNumber(text);
  if (!major || text.empty() || text.front() != '.') return std::nullopt;
  text.remove_prefix(1);
  const auto minor = readNumber(text);
  if (!minor) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  // Any character that is not blank counts: "6.92B" gives 6, 92 and 'B', while "6.92 B" has no
  // letter.
  if (!text.empty() && !isBlank(text.front())) version.letter = text.front();
  return version;
}

}  // namespace

int RemoteVersion::number() const {
  // Only the low eight bits of each part count. 6.92 gives 6 * 256 + 92 = 1628, with or without a
  // letter.
  return (major & 0xFF) * 256 + (minor & 0xFF);
}

std::string RemoteVersion::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor);
  if (letter != 0) out += letter;
  return out;
}

std::optional<RemoteVersion> findRemoteVersion(std::string_view fileText) {
  while (!fileText.empty()) {
    const size_t end = fileText.find('\n');
    const std::string_view line = trimmed(fileText.substr(0, end));
    fileText.remove_prefix(end == std::string_view::npos ? fileText.size() : end + 1);
    // The first line starting with "ver" in any case decides, even if no version can be read from
    // it; later lines are not tried.
    if (startsWithVer(line)) return readVersion(line.substr(3));
  }
  return std::nullopt;
}

int ownVersionNumber(std::string_view version) {
  const auto own = readVersion(version);
  // An unreadable own version becomes 0, which is below every remote number that offersUpdate
  // accepts.
  return own ? own->number() : 0;
}

bool offersUpdate(const RemoteVersion& remote, int ownNumber) {
  return remote.number() != 0 && ownNumber < remote.number();
}

OwnedMessage upgradeText(const RemoteVersion& remote) {
  // The letter is written as text, so that no letter leaves no gap in the sentence.
  static constexpr MessagePair kFound{"Found newer version: Ver%s\r\nPlease upgrade timely !",
                                      "ISP下载软件有新版本: Ver%s\r\n请及时更新软件 !"};
  // The temporary string lives until formatPair returns, so the pointer stays valid for both
  // texts.
  return formatPair(kFound, remote.text().c_str());
}

std::string releaseArchiveAddress(std::string_view releasePath, const RemoteVersion& remote) {
  // Nothing is put between the parts, so releasePath must end with whatever comes before the
  // version.
  return std::string(releasePath) + remote.text() + ".zip";
}

}  // namespace vor
