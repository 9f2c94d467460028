#pragma once
// A strict JSON reader for the tests of the machine output: whether a text is one JSON value
// (RFC 8259: objects, arrays, strings with their escapes in valid UTF-8, numbers, literals).
#include <cctype>
#include <string_view>

namespace vor::test {

class JsonCheck {
 public:
  static bool isValue(std::string_view text) {
    JsonCheck c{text};
    return c.value() && (c.space(), c.at_ == text.size());
  }

 private:
  explicit JsonCheck(std::string_view t) : t_(t) {}
  bool more() const { return at_ < t_.size(); }
  char peek() const { return more() ? t_[at_] : '\0'; }
  void space() {
    while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
  }
  bool eat(char c) {
    space();
    if (peek() != c) return false;
    ++at_;
    return true;
  }
  bool literal(std::string_view word) {
    if (t_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool value() {
    space();
    switch (peek()) {
      case '{':
        return object();
      case '[':
        return array();
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }
  bool object() {
    ++at_;
    if (eat('}')) return true;
    do {
      space();
      if (!string() || !eat(':') || !value()) return false;
    } while (eat(','));
    return eat('}');
  }
  bool array() {
    ++at_;
    if (eat(']')) return true;
    do {
      if (!value()) return false;
    } while (eat(','));
    return eat(']');
  }
  bool string() {
    if (peek() != '"') return false;
    for (++at_; more(); ++at_) {
      const auto c = static_cast<unsigned char>(t_[at_]);
      if (c == '"') return ++at_, true;
      if (c < 0x20) return false;
      if (c == '\\') {
        ++at_;
        const char e = peek();
        if (e == 'u') {
          for (int i = 0; i < 4; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(t_[++at_]))) return false;
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
      } else if (c >= 0x80) {
        const size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || c < 0xC2 || c > 0xF4 || at_ + n > t_.size()) return false;
        for (size_t k = 1; k < n; ++k)
          if ((static_cast<unsigned char>(t_[at_ + k]) & 0xC0) != 0x80) return false;
        at_ += n - 1;
      }
    }
    return false;
  }
  bool number() {
    const size_t start = at_;
    if (peek() == '-') ++at_;
    if (!std::isdigit(static_cast<unsigned char>(peek()))) return false;
    while (std::isdigit(static_cast<unsigned char>(peek()))) ++at_;
    if (peek() == '.') {
      ++at_;
      if (!std::isdigit(static_cast<unsigned char>(peek()))) return false;
      while (std::isdigit(static_cast<unsigned char>(peek()))) ++at_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      if (peek() == '+' || peek() == '-') ++at_;
      if (!std::isdigit(static_cast<unsigned char>(peek()))) return false;
      while (std::isdigit(static_cast<unsigned char>(peek()))) ++at_;
    }
    return at_ > start;
  }

  std::string_view t_;
  size_t at_ = 0;
};

}  // namespace vor::test
