#pragma once
// SHA-256 of a byte range, as lower-case hex, for the state file's content checks.
#include <cstdint>
#include <span>
#include <string>

namespace vor::sim {

std::string sha256Hex(std::span<const uint8_t> data);

}  // namespace vor::sim
