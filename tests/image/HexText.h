/*
 * Builds Intel HEX text from raw bytes, one record per line. The data, linear and segment helpers
 * all go through hexRecord(), which adds the length, the checksum and the line end; tests join the
 * results and close them with kEndRecord.
 */
#pragma once
// Builds Intel HEX lines for the tests.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vor::test {

inline std::string hexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data,
                             int checksumDelta = 0) {
  std::vector<uint8_t> rec = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                              static_cast<uint8_t>(address & 0xFF), type};
  rec.insert(rec.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (uint8_t b : rec) sum += b;
  // The checksum brings the sum of all record bytes to 0 modulo 256: a sum of 0x01 gives 0xFF, and
  // a sum of 0 wraps from 0x100 to 0x00. A nonzero delta makes a record with a wrong checksum.
  rec.push_back(static_cast<uint8_t>(0x100 - (sum & 0xFF) + checksumDelta));
  std::string line = ":";
  char two[3];
  for (uint8_t b : rec) {
    std::snprintf(two, sizeof two, "%02X", b);
    line += two;
  }
  return line + "\n";
}

inline std::string dataRecord(uint16_t address, const std::vector<uint8_t>& data) {
  return hexRecord(0, address, data);
}
inline std::string linearRecord(uint16_t upper) {
  return hexRecord(4, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
}
inline std::string segmentRecord(uint16_t segment) {
  return hexRecord(2, 0, {static_cast<uint8_t>(segment >> 8), static_cast<uint8_t>(segment)});
}
inline const std::string kEndRecord = ":00000001FF\n";

inline std::vector<uint8_t> bytesOf(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

}  // namespace vor::test
