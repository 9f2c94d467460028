/*
 * Turns the text of a baud rate into a number by trimming its spaces and letting strtoul read the
 * rest.
 */
#include "platform/UartLists.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace vor::uart {

std::optional<uint32_t> parseBaudText(std::string_view text) {
  std::string s(text);
  size_t start = s.find_first_not_of(' ');
  if (start == std::string::npos || s[start] == '-' || s[start] == '+') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  // Base 0 goes by the prefix: "0x2580" gives 9600, "010" gives 8.
  unsigned long value = std::strtoul(s.c_str() + start, &end, 0);
  while (end != nullptr && *end == ' ') ++end;
  if (errno != 0 || end == nullptr || *end != '\0' || value == 0 || value > 20000000UL) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace vor::uart
