#pragma once
// The encryption page's state a download and a project need: the two download flags and the
// wrapped user key K. The key is secret: it is never logged or shown outside its own page.
#include <array>
#include <cstdint>

namespace vor {

constexpr size_t kUserKeySize = 256;

struct EncryptionSettings {
  bool encryptedCode = false;  // "The code ready to download is encrypted code"
  bool updateKey = false;      // "Update the user KEY before download user code"
  bool keyPresent = false;
  std::array<uint8_t, kUserKeySize> key{};  // K, as key files hold it

  friend bool operator==(const EncryptionSettings&, const EncryptionSettings&) = default;
};

}  // namespace vor
