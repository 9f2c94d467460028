#pragma once
// Password files: the first 63 bytes, up to the first zero byte, are the password; a save
// writes the text alone (no terminator, no line end) for its owner only.
#include <optional>
#include <span>
#include <string>

#include "extensions/DownloadPassword.h"

namespace vor {

std::string passwordFromBytes(std::span<const uint8_t> bytes);
std::optional<std::string> loadPasswordFile(const std::string& path);
bool savePasswordFile(const std::string& path, const std::string& password,
                      std::string* why = nullptr);

}  // namespace vor
