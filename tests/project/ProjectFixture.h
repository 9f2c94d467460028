#pragma once
// A project with every stored field away from its default, the records of a stream, and a
// field-by-field comparison for the project tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/ProjectFile.h"
#include "project/ProjectRecords.h"

namespace vor::test {

constexpr ModelKey kModelA = 0xF449;  // M8-60K-E2K: code size 61440, 2 KB EEPROM
constexpr ModelKey kModelB = 0xF440;  // M8-6K-E2K: code size 6144
constexpr uint32_t kModelBCodeSize = 6144;

inline std::vector<uint8_t> pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + seed + (i >> 8));
  return v;
}

inline ProjectData fullProject() {
  ProjectData p;
  p.modelKey = kModelB;
  for (size_t i = 0; i < HardwareOptions::kPanelBytes; ++i) {
    p.options.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  }
  p.frequencyHz = 24000000;
  p.serialNumbers.code = {true, {0x1122334455667788, 0x99AABBCCDDEEFF00}, {5, 1}, 16, 2, 0x1000};
  p.serialNumbers.eeprom = {true, {1234, 0}, {7, 0}, 8, 1, 0x10};
  p.rs485 = {0xB4, 0, 0xC7, 1, true, true};
  p.encryption.encryptedCode = true;
  p.encryption.updateKey = true;
  p.encryption.keyPresent = true;
  for (size_t i = 0; i < kUserKeySize; ++i) p.encryption.key[i] = static_cast<uint8_t>(255 - i);
  p.pins = 40;
  p.selfDefine.enabled = true;
  p.selfDefine.line = {57600, 2, 2};
  p.selfDefine.command = pattern(kMaxCommandBytes, 1);
  p.userExchange.enabled = true;
  p.userExchange.line = {19200, 1, 1};
  p.userExchange.readCommand = {0x01, 0x02, 0x03};
  p.userExchange.size = 8;
  p.userExchange.address = 0x17FF;
  p.userExchange.resetCommand = {0x09, 0x08};
  p.beep = false;
  p.passwords = {"now-secret", "next-secret"};
  p.board = {2, 3, true, true, 20, 16};
  p.debug.ispFrequency = 22118400;
  p.debug.ispBaudDelay = 30;
  p.debug.isp7FSize = 5;
  p.code.bytes = pattern(6000, 7);
  p.eeprom.bytes = pattern(2048, 9);
  return p;
}

inline void expectSameProject(const ProjectData& a, const ProjectData& b) {
  EXPECT_EQ(a.modelKey, b.modelKey);
  for (size_t i = 0; i < HardwareOptions::kPanelBytes; ++i) {
    EXPECT_EQ(a.options.bytes[i], b.options.bytes[i]) << "option byte " << i;
  }
  EXPECT_EQ(a.frequencyHz, b.frequencyHz);
  EXPECT_TRUE(a.serialNumbers == b.serialNumbers);
  EXPECT_TRUE(a.rs485 == b.rs485);
  EXPECT_TRUE(a.encryption == b.encryption);
  EXPECT_EQ(a.pins, b.pins);
  EXPECT_TRUE(a.selfDefine == b.selfDefine);
  EXPECT_TRUE(a.userExchange == b.userExchange);
  EXPECT_EQ(a.beep, b.beep);
  EXPECT_TRUE(a.passwords == b.passwords);  // not printed: they are secrets
  EXPECT_TRUE(a.board == b.board);
  EXPECT_EQ(a.debug.ispFrequency, b.debug.ispFrequency);
  EXPECT_EQ(a.debug.ispBaudDelay, b.debug.ispBaudDelay);
  EXPECT_EQ(a.debug.isp7FSize, b.debug.isp7FSize);
  EXPECT_EQ(a.code.bytes, b.code.bytes);
  EXPECT_EQ(a.eeprom.bytes, b.eeprom.bytes);
}

struct RecordAt {
  size_t offset = 0;
  uint8_t type = 0;
  size_t length = 0;
};

// The records of a well-formed stream, end record included.
inline std::vector<RecordAt> recordsOf(const std::vector<uint8_t>& stream) {
  std::vector<RecordAt> out;
  size_t at = kProjectMagic.size();
  while (at + kRecordHeaderSize <= stream.size()) {
    const RecordAt r{at, stream[at + 1], readLe32(&stream[at + 4])};
    out.push_back(r);
    if (r.type == record::kEnd) break;
    at += kRecordHeaderSize + r.length;
  }
  return out;
}

// A stream of the given records, each with a correct check byte, then the end record.
struct StreamBuilder {
  std::vector<uint8_t> bytes{kProjectMagic.begin(), kProjectMagic.end()};

  StreamBuilder& add(uint8_t type, std::vector<uint8_t> data) {
    appendProjectRecord(bytes, type, data);
    return *this;
  }
  StreamBuilder& version(std::string_view text) {
    std::vector<uint8_t> d(text.begin(), text.end());
    d.push_back(0);
    return add(record::kVersion, d);
  }
  std::vector<uint8_t> end() {
    appendProjectRecord(bytes, record::kEnd, {});
    return bytes;
  }
};

inline std::vector<uint8_t> le32Bytes(uint32_t v) {
  std::vector<uint8_t> b;
  appendLe32(b, v);
  return b;
}

}  // namespace vor::test
