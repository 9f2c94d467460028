#pragma once
// One-line JSON for --json and the simulator's state file: strings, numbers, nested objects.
#include <cstdio>
#include <string>
#include <string_view>

namespace vor {

// The length of the well-formed UTF-8 sequence at s[i], or 0 when the bytes there are none.
inline size_t utf8SequenceAt(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2) || c > 0xF4) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  if (n == 3 && ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) >= 0xA0))) return 0;
  if (n == 4 && ((c == 0xF0 && b(i + 1) < 0x90) || (c == 0xF4 && b(i + 1) >= 0x90))) return 0;
  return n;
}

// A JSON string; bytes that are no UTF-8 (a file or port name in another encoding) become
// U+FFFD, so that the text is always valid JSON.
inline std::string jsonString(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      const size_t n = utf8SequenceAt(s, i);
      if (n == 0) {
        out += "\\ufffd";
        continue;
      }
      out.append(s.substr(i, n));
      i += n - 1;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Only the low 16 bits are shown: 0x12345 gives "2345".
inline std::string hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}

class JsonObject {
 public:
  JsonObject& add(std::string_view key, std::string_view value) {
    return raw(key, jsonString(value));
  }
  // Without this overload a string literal would convert to bool and be written as true. The
  // pointer must not be null.
  JsonObject& add(std::string_view key, const char* value) {
    return add(key, std::string_view(value));
  }
  JsonObject& add(std::string_view key, long long value) { return raw(key, std::to_string(value)); }
  JsonObject& add(std::string_view key, int value) { return raw(key, std::to_string(value)); }
  JsonObject& add(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
  JsonObject& addObject(std::string_view key, const JsonObject& o) { return raw(key, o.str()); }
  std::string str() const { return "{" + body_ + "}"; }

 private:
  // The value goes in as it is, so it must already be valid JSON.
  JsonObject& raw(std::string_view key, const std::string& value) {
    if (!body_.empty()) body_ += ",";
    body_ += jsonString(key) + ":" + value;
    return *this;
  }
  std::string body_;
};

}  // namespace vor
