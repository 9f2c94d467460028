/*
 * Looks a file name up in a published digest list, hashes the file on disk and compares the two.
 * checkPublishedDigest runs these steps in order and stops at the first that fails, so a file that
 * is not listed is not read at all. Both digests are lower-case hex, which makes a plain string
 * comparison enough. digestFailureText turns the outcome into a message in both languages;
 * deleting the file is left to the caller.
 */
#include "support/Digest.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/Format.h"
#include "support/Sha256.h"

namespace vor {

namespace {

constexpr size_t kDigestDigits = 64;
constexpr size_t kReadBlock = 1 << 16;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// Exactly 64 hex digits or nothing. Lowering the case here lets a list in capitals match what
// sha256OfFile returns.
std::optional<std::string> hexDigest(std::string_view text) {
  if (text.size() != kDigestDigits) return std::nullopt;
  std::string out;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Some lists are made with paths such as "./a.bin"; only that one prefix is forgiven, so "x/a.bin"
// does not match "a.bin".
bool sameName(std::string_view listed, std::string_view fileName) {
  if (listed.substr(0, 2) == "./") listed.remove_prefix(2);
  return listed == fileName;
}

// One line: the digest and the name it vouches for.
std::optional<std::pair<std::string, std::string_view>> readLine(std::string_view line) {
  line = trimmed(line);
  if (line.substr(0, 8) == "SHA256 (") {
    // The last ") = " ends the name, so the name itself may contain brackets. In "SHA256 (a) =
    // ..." close is 9 and the name is the one character at 8.
    const size_t close = line.rfind(") = ");
    if (close == std::string_view::npos || close < 8) return std::nullopt;
    auto digest = hexDigest(trimmed(line.substr(close + 4)));
    if (!digest) return std::nullopt;
    return std::pair{*digest, line.substr(8, close - 8)};
  }
  // The digits, a space and at least one more character. When "  a.bin" follows the digits, the
  // name is first " a.bin" and then loses the second space, which stands where binary mode has
  // "*".
  if (line.size() < kDigestDigits + 2 || line[kDigestDigits] != ' ') return std::nullopt;
  auto digest = hexDigest(line.substr(0, kDigestDigits));
  if (!digest) return std::nullopt;
  std::string_view name = line.substr(kDigestDigits + 1);
  if (!name.empty() && (name.front() == ' ' || name.front() == '*')) name.remove_prefix(1);
  return std::pair{*digest, name};
}

}  // namespace

// Lines that cannot be read are passed over, and the first entry with the name wins. The last line
// needs no newline.
std::optional<std::string> findPublishedDigest(std::string_view list, std::string_view fileName) {
  while (!list.empty()) {
    const size_t end = list.find('\n');
    const std::string_view line = list.substr(0, end);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    if (auto entry = readLine(line); entry && sameName(entry->second, fileName)) {
      return entry->first;
    }
  }
  return std::nullopt;
}

std::optional<std::string> sha256OfFile(const std::string& path, std::string* why) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (why) *why = std::strerror(errno);
    return std::nullopt;
  }
  Sha256 hash;
  std::vector<uint8_t> block(kReadBlock);
  size_t got = 0;
  while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
    hash.add(std::span(block.data(), got));
  }
  // fread returns 0 both at the end and on an error, so ferror has to tell them apart. errno is
  // saved because fclose may change it.
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) {
    if (why) *why = std::strerror(error);
    return std::nullopt;
  }
  return hash.finishHex();
}

DigestCheck checkPublishedDigest(const std::string& path, std::string_view list,
                                 std::string_view fileName) {
  DigestCheck check;
  auto expected = findPublishedDigest(list, fileName);
  if (!expected) {
    check.verdict = DigestVerdict::NotListed;
    return check;
  }
  // Filled in before the file is read, so an Unreadable result still carries the listed digest.
  check.expected = *expected;
  auto actual = sha256OfFile(path, &check.why);
  if (!actual) {
    check.verdict = DigestVerdict::Unreadable;
    return check;
  }
  check.actual = *actual;
  check.verdict = check.actual == check.expected ? DigestVerdict::Match : DigestVerdict::Mismatch;
  return check;
}

OwnedMessage digestFailureText(const DigestCheck& check, std::string_view path) {
  static constexpr MessagePair kMismatch{
      "The downloaded file \"%s\" does not match the SHA-256 digest its site publishes (%s, the "
      "file has %s); it has been deleted and is not opened.",
      "下载的文件 \"%s\" 与网站公布的 SHA-256 摘要不符 (公布 %s, 文件 %s), 已删除, 不会打开。"};
  static constexpr MessagePair kNotListed{
      "The downloaded file \"%s\" is not named in the SHA-256 digest list of its site, so it "
      "cannot be checked; it has been deleted and is not opened.",
      "下载的文件 \"%s\" 不在网站的 SHA-256 摘要列表中, 无法校验, 已删除, 不会打开。"};
  static constexpr MessagePair kUnreadable{
      "The downloaded file \"%s\" cannot be read to check its SHA-256 digest (%s); it has been "
      "deleted and is not opened.",
      "无法读取下载的文件 \"%s\" 以校验其 SHA-256 摘要 (%s), 已删除, 不会打开。"};
  // The %s conversions need a terminated string, which a string_view does not promise.
  const std::string file(path);
  // Each text is formatted twice from the same arguments, so both languages must name them in the
  // same order.
  switch (check.verdict) {
    case DigestVerdict::Mismatch:
      return formatPair(kMismatch, file.c_str(), check.expected.c_str(), check.actual.c_str());
    case DigestVerdict::NotListed:
      return formatPair(kNotListed, file.c_str());
    case DigestVerdict::Unreadable:
      return formatPair(kUnreadable, file.c_str(), check.why.c_str());
    case DigestVerdict::Match:
      break;
  }
  return {};
}

}  // namespace vor
