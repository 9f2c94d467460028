/*
 * Turns password files into strings and back with one length cap for both directions, so what is
 * saved never exceeds what a load can take.
 */
#include "extensions/PasswordFiles.h"

#include <algorithm>
#include <vector>

#include "extensions/KeyFiles.h"
#include "support/SmallFile.h"

namespace vor {

std::string passwordFromBytes(std::span<const uint8_t> bytes) {
  // span::first past the end is undefined, hence the min. The bytes "abc", 0, "x" give "abc";
  // without a zero the whole head is the password.
  auto head = bytes.first(std::min(bytes.size(), kMaxPasswordLength));
  auto end = std::find(head.begin(), head.end(), uint8_t{0});
  return std::string(head.begin(), end);
}

std::optional<std::string> loadPasswordFile(const std::string& path) {
  const std::optional<std::vector<uint8_t>> bytes = readSmallFile(path, kMaxPasswordLength);
  if (!bytes) return std::nullopt;
  return passwordFromBytes(*bytes);
}

bool savePasswordFile(const std::string& path, const std::string& password, std::string* why) {
  std::string_view text(password);
  text = text.substr(0, std::min(text.size(), kMaxPasswordLength));
  return saveSecretFile(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
      why);
}

}  // namespace vor
