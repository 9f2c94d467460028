/*
 * Builds a JSON object as text, member by member. Every add overload turns its value into finished
 * JSON and hands it to raw, which puts in the comma and the escaped key; str() adds the braces.
 * Members keep the order of the calls, and a repeated key is written again.
 */
#pragma once
// One-line JSON for --json and the simulator's state file: strings, numbers, nested objects.
#include <cstdio>
#include <string>
#include <string_view>

namespace vor {

inline std::string jsonString(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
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
        // The cast keeps bytes from 0x80 up out of this branch where char is signed, so UTF-8 text
        // passes unchanged.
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
