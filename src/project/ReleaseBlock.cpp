#include "project/ReleaseBlock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "support/Format.h"

namespace vor {

namespace {

constexpr int kTexts = 16;
// Only the decoder uses this index. The encoder places the icon by its place in the texts array,
// so moving it there means changing this number too.
constexpr int kIconPosition = 12;
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr MessagePair kNoEnd{"the release block does not end with a zero byte",
                             "发布信息块没有以零字节结束"};
constexpr MessagePair kBadIcon{"the icon of the release block is damaged",
                               "发布信息块中的图标已损坏"};

std::string base64(std::span<const uint8_t> in) {
  std::string out;
  // Each started group of three bytes becomes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((in.size() + 2) / 3 * 4);
  for (size_t i = 0; i < in.size(); i += 3) {
    // The group fills 24 bits from the top and is cut into four 6-bit indexes. The single byte
    // 0x4D gives 19 and 16, hence "TQ==".
    uint32_t v = uint32_t{in[i]} << 16;
    if (i + 1 < in.size()) v |= uint32_t{in[i + 1]} << 8;
    if (i + 2 < in.size()) v |= in[i + 2];
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < in.size() ? kBase64[(v >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kBase64[v & 63] : '=';
  }
  return out;
}

// Empty text gives an empty vector, not nullopt, so a block without an icon still decodes.
std::optional<std::vector<uint8_t>> unbase64(const std::string& in) {
  if (in.size() % 4 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(in.size() / 4 * 3);
  for (size_t i = 0; i < in.size(); i += 4) {
    uint32_t v = 0;
    int pad = 0;
    for (size_t j = 0; j < 4; ++j) {
      const char c = in[i + j];
      const char* at = std::find(kBase64, kBase64 + 64, c);
      // '=' counts only in the last two places of the last group, and nothing but '=' may follow
      // it: "TQ==" passes, "TQ=A" fails on the pad test below.
      if (c == '=' && j >= 2 && i + 4 == in.size()) {
        ++pad;
      } else if (at == kBase64 + 64 || pad > 0) {
        return std::nullopt;
      }
      v = (v << 6) | static_cast<uint32_t>(c == '=' ? 0 : at - kBase64);
    }
    out.push_back(static_cast<uint8_t>(v >> 16));
    // One '=' leaves two bytes in the group, two leave one.
    if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

void put(std::vector<uint8_t>& out, const std::string& text) {
  for (char c : text)
    if (c != '\0') out.push_back(static_cast<uint8_t>(c));
  out.push_back(0);
}

// A decimal number with nothing after it, or fallback.
template <typename T>
T number(const std::string& text, T fallback) {
  // Without this test empty text would read as 0, because strtoll stops at once on the closing
  // zero.
  if (text.empty()) return fallback;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  return *end == '\0' ? static_cast<T>(v) : fallback;
}

}  // namespace

std::vector<uint8_t> encodeReleaseBlock(const ReleaseBlock& b) {
  char limits[64];
  std::snprintf(limits, sizeof limits, "%d,%d,%d,%u", b.minBaudIndex, b.maxBaudIndex,
                b.repeatDelayIndex, b.incrementColor);
  const std::string texts[kTexts] = {
      b.language == Language::Chinese ? "CH" : "EN",
      b.title,
      b.buttonCaption,
      b.incrementName,
      b.helpText,
      limits,
      b.repeatCaption,
      {},
      {},
      b.modelName,
      b.incrementName2,
      b.releaseId,
      base64(b.icon),
      b.series,
      {},
      {},
  };
  std::vector<uint8_t> out;
  for (const std::string& t : texts) put(out, t);
  return out;
}

std::optional<ReleaseBlock> decodeReleaseBlock(std::span<const uint8_t> bytes, OwnedMessage* why) {
  if (!bytes.empty() && bytes.back() != 0) {
    if (why) *why = formatPair(kNoEnd);
    return std::nullopt;
  }
  std::vector<std::string> texts;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != 0) continue;
    texts.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                       bytes.begin() + static_cast<std::ptrdiff_t>(i));
    start = i + 1;
  }
  texts.resize(std::max<size_t>(texts.size(), kTexts));
  ReleaseBlock b;
  b.language = texts[0] == "CH" ? Language::Chinese : Language::English;
  b.title = texts[1];
  b.buttonCaption = texts[2];
  b.incrementName = texts[3];
  b.helpText = texts[4];
  std::vector<std::string> parts(4);
  size_t part = 0;
  for (char c : texts[5]) {
    if (c == ',')
      ++part;
    else if (part < parts.size())
      parts[part] += c;
  }
  b.minBaudIndex = number(parts[0], b.minBaudIndex);
  b.maxBaudIndex = number(parts[1], b.maxBaudIndex);
  b.repeatDelayIndex = number(parts[2], b.repeatDelayIndex);
  b.incrementColor = number(parts[3], b.incrementColor);
  b.repeatCaption = texts[6];
  b.modelName = texts[9];
  b.series = texts[13];
  b.incrementName2 = texts[10];
  b.releaseId = texts[11];
  auto icon = unbase64(texts[kIconPosition]);
  if (!icon) {
    if (why) *why = formatPair(kBadIcon);
    return std::nullopt;
  }
  b.icon = std::move(*icon);
  return b;
}

std::string releaseIdText(uint64_t fileTime) {
  char text[24];
  // Two braces, 16 digits and the closing zero take 19 of the 24 bytes.
  std::snprintf(text, sizeof text, "{%016llX}", static_cast<unsigned long long>(fileTime));
  return text;
}

std::string newReleaseId() {
  // 100 ns steps between 1601-01-01 and 1970-01-01.
  constexpr uint64_t kUnixEpoch = 116444736000000000ULL;
  static std::atomic<uint64_t> last{0};
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  uint64_t now =
      kUnixEpoch + static_cast<uint64_t>(
                       std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
  uint64_t seen = last.load();
  do {
    // If the clock stood still or went back, the next free value is taken: last 500 and clock 500
    // give 501. A failed exchange reloads seen, so a value another thread stored meanwhile is
    // passed as well.
    if (now <= seen) now = seen + 1;
  } while (!last.compare_exchange_weak(seen, now));
  return releaseIdText(now);
}

uint32_t releaseBaudRate(int index) {
  // Positions decoded from a block are not range-checked there, so they are bounded here: -1 gives
  // 1200 and 42 gives 115200.
  return kReleaseBaudRates[std::clamp(index, 0, kReleaseBaudCount - 1)];
}

}  // namespace vor
