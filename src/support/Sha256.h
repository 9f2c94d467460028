#pragma once
// SHA-256 of a byte range, as lower-case hex: the fingerprint `vorisp project show` gives each
// buffer, so that a production line can compare what a project holds with a released file.
#include <cstdint>
#include <span>
#include <string>

namespace vor {

std::string sha256Hex(std::span<const uint8_t> data);

}  // namespace vor
