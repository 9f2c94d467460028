#pragma once
// The encryption page's files: key files (exactly the 256 bytes of K), source files to encrypt
// (a HEX file as its binary image) and the encrypted output. Key files are secret: they are
// written for their owner only.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "extensions/Cipher.h"
#include "support/MessagePair.h"

namespace vor {

inline constexpr MessagePair kFileOpenFailed{"File open failed !", "文件打开失败 !"};
// "Open file \"PATH\" failed !\r\n" and its twin; the same for a save.
OwnedMessage openFileFailed(const std::string& path);
OwnedMessage saveFileFailed(const std::string& path);

// A readable regular file of exactly 256 bytes that unwraps to a permutation.
std::optional<UserKey> loadKeyFile(const std::string& path);
bool saveKeyFile(const std::string& path, const UserKey& key, std::string* why = nullptr);

// The plain bytes of a source: a HEX file's binary image, any other file as it is.
std::optional<std::vector<uint8_t>> readSourceFile(const std::string& path, std::string* why);

enum class EncodeMode {
  UserKey,   // with the user key, for the chip to decrypt
  Internal,  // the hidden data mode: the fixed wrapping with the data step
};
std::vector<uint8_t> encodeBytes(EncodeMode mode, const UserKey& key,
                                 std::span<const uint8_t> plain);

// A secret file (a key, a password): written atomically, a new one for its owner only.
bool saveSecretFile(const std::string& path, std::span<const uint8_t> bytes, std::string* why);

}  // namespace vor
