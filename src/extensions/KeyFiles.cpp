/*
 * Moves keys, passwords and source data between disk and memory, and picks the encoding for a
 * block of plain bytes. Failures come back as an empty optional or false; the why pointers may be
 * null, and then the reason is dropped.
 */
#include "extensions/KeyFiles.h"

#include "image/ImageLoader.h"
#include "support/AtomicFile.h"
#include "support/SmallFile.h"

namespace vor {

OwnedMessage openFileFailed(const std::string& path) {
  return {"Open file \"" + path + "\" failed !\r\n", "打开文件 \"" + path + "\" 失败 !\r\n"};
}

OwnedMessage saveFileFailed(const std::string& path) {
  return {"Save file \"" + path + "\" failed !\r\n", "保存文件 \"" + path + "\" 失败 !\r\n"};
}

std::optional<UserKey> loadKeyFile(const std::string& path) {
  const std::optional<std::vector<uint8_t>> bytes = readSmallFile(path, kUserKeySize);
  // Tested before unwrapping, so fromWrapped gets a whole key and not the bytes of a shorter file.
  if (!bytes || bytes->size() != kUserKeySize) return std::nullopt;
  return UserKey::fromWrapped(*bytes);
}

bool saveSecretFile(const std::string& path, std::span<const uint8_t> bytes, std::string* why) {
  AtomicWriteError error;
  if (atomicWriteFile(path, bytes, &error, FileAccess::OwnerOnly)) return true;
  if (why) *why = error.message;
  return false;
}

bool saveKeyFile(const std::string& path, const UserKey& key, std::string* why) {
  return saveSecretFile(path, key.k, why);
}

std::optional<std::vector<uint8_t>> readSourceFile(const std::string& path, std::string* why) {
  FileImage image = readImageFile(path, 0xFF);
  if (!image.ok) {
    if (why) *why = image.error;
    return std::nullopt;
  }
  // A plain return would copy the whole image, since a member of a local is not moved by itself.
  return std::move(image.bytes);
}

std::vector<uint8_t> encodeBytes(EncodeMode mode, const UserKey& key,
                                 std::span<const uint8_t> plain) {
  // The key is not used in this mode.
  if (mode == EncodeMode::Internal) return wrap(plain, kDataStep);
  return encryptCode(key, plain);
}

}  // namespace vor
