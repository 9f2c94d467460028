// The writer: the magic, then every record in its fixed order, then the end record.
#include <algorithm>
#include <cstring>

#include "project/ProjectFile.h"
#include "project/ProjectRecords.h"

namespace vor {

// Writes the record with a check byte of 0, then sums it and fills the byte in. data must not
// point into out, because growing out can move its storage.
void appendProjectRecord(std::vector<uint8_t>& out, uint8_t type, std::span<const uint8_t> data) {
  const size_t start = out.size();
  out.insert(out.end(), {kRecordStart, type, 0, 0});
  appendLe32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  uint8_t sum = 0;
  // Summing starts at this record, not at the start of out, which already holds the magic and
  // earlier records.
  for (size_t i = start; i < out.size(); ++i) sum = static_cast<uint8_t>(sum + out[i]);
  // A sum of 0x70 gives 0x90. A sum of 0 gives 0x100, which the cast turns into the 0 that is
  // needed.
  out[start + 2] = static_cast<uint8_t>(0x100 - sum);
}

namespace {

using Bytes = std::vector<uint8_t>;

void put128(Bytes& b, const Uint128& v, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    const uint64_t word = i < 8 ? v.low : v.high;
    b.push_back(static_cast<uint8_t>(word >> (8 * (i % 8))));
  }
}

// Writes the wide layout only, 2 * 41 + 2 = 84 bytes, which is the size the reader expects for the
// version text written here.
Bytes counters(const SerialNumberSettings& s, uint32_t codeSize) {
  Bytes b;
  b.reserve(kCountersSize);
  auto channel = [&](const IncrementCounter& c, uint32_t addressOffset) {
    b.push_back(c.enabled ? 1 : 0);
    appendLe32(b, c.length);
    put128(b, c.value, 16);
    appendLe32(b, c.address + addressOffset);
    put128(b, c.increment, 16);
  };
  channel(s.code, 0);
  // The reader subtracts the same code size again. For a model not in the table it is 0, and the
  // address is stored unchanged.
  channel(s.eeprom, codeSize);  // the EEPROM field as the download's flat image places it
  b.push_back(s.code.format);
  b.push_back(s.eeprom.format);
  return b;
}

void putLine(Bytes& b, const ExchangeLine& line) {
  appendLe32(b, line.baud);
  b.push_back(line.parity);
  b.push_back(line.stopBits);
}

void putCommand(Bytes& b, const std::vector<uint8_t>& command) {
  // The count is taken after the cut, so it agrees with the bytes that follow even when a longer
  // command is shortened.
  const size_t n = std::min(command.size(), kMaxCommandBytes);
  b.push_back(static_cast<uint8_t>(n));
  b.insert(b.end(), command.begin(), command.begin() + static_cast<std::ptrdiff_t>(n));
}

// The text up to its first zero byte and at most 63 bytes, then the terminating zero.
Bytes password(const std::string& text) {
  // strlen stops at a zero byte inside the string. The result is at most 63 bytes and the zero,
  // which the reader's length check accepts.
  const size_t n = std::min({text.size(), kMaxPasswordLength, std::strlen(text.c_str())});
  Bytes b(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  b.push_back(0);
  return b;
}

Bytes le32(uint32_t v) {
  Bytes b;
  appendLe32(b, v);
  return b;
}

}  // namespace

std::vector<uint8_t> writeProject(const ProjectData& data, const ModelTable& models,
                                  uint32_t savedAt, const std::vector<uint8_t>* releaseBlock) {
  const ModelRecord* model = models.findByKey(data.modelKey);
  const uint32_t codeSize = model ? model->codeSize : 0;

  Bytes out(kProjectMagic.begin(), kProjectMagic.end());
  out.reserve(out.size() + 1024 + data.code.length() + data.eeprom.length() +
              (releaseBlock ? releaseBlock->size() : 0));
  auto add = [&out](uint8_t type, std::span<const uint8_t> bytes) {
    appendProjectRecord(out, type, bytes);
  };
  auto addByte = [&add](uint8_t type, uint8_t value) { add(type, std::span(&value, 1)); };

  Bytes version(kProjectVersionText.begin(), kProjectVersionText.end());
  version.push_back(0);
  add(record::kVersion, version);
  add(record::kSavedTime, le32(savedAt));
  add(record::kModel, le32(data.modelKey));
  add(record::kOptions, std::span(data.options.bytes.data(), HardwareOptions::kPanelBytes));
  add(record::kFrequency, le32(data.frequencyHz));
  add(record::kSerialNumbers, counters(data.serialNumbers, codeSize));

  const Rs485Control& rs = data.rs485;
  add(record::kRs485, Bytes{rs.receivePin, rs.receiveLevel, rs.transmitPin, rs.transmitLevel,
                            static_cast<uint8_t>(rs.enableAtNextProgram ? 1 : 0),
                            static_cast<uint8_t>(rs.programWithRs485 ? 1 : 0)});
  addByte(record::kEncryptedCode, data.encryption.encryptedCode ? 1 : 0);
  addByte(record::kPins, data.pins);

  Bytes self{static_cast<uint8_t>(data.selfDefine.enabled ? 1 : 0)};
  putLine(self, data.selfDefine.line);
  putCommand(self, data.selfDefine.command);
  add(record::kSelfDefine, self);

  const UserExchange& ux = data.userExchange;
  Bytes exchange{static_cast<uint8_t>(ux.enabled ? 1 : 0)};
  putLine(exchange, ux.line);
  exchange.push_back(ux.size);
  appendLe32(exchange, ux.address - ux.size + 1);  // the first byte's address
  putCommand(exchange, ux.readCommand);
  putCommand(exchange, ux.resetCommand);
  add(record::kUserExchange, exchange);

  addByte(record::kBeepOff, data.beep ? 0 : 1);
  add(record::kCurrentPassword, password(data.passwords.current));
  add(record::kNextPassword, password(data.passwords.next));

  const BoardSettings& bs = data.board;
  add(record::kBoard,
      Bytes{bs.svccVoltage, bs.powerOnDelay, static_cast<uint8_t>(bs.keepPowerOnline ? 1 : 0),
            static_cast<uint8_t>(bs.keepPowerOffline ? 1 : 0), bs.highestBaud, bs.handshakeTimeout,
            0, 0, 0, 0});
  add(record::kDebugFrequency, le32(data.debug.ispFrequency));
  add(record::kDebugBaudDelay, le32(data.debug.ispBaudDelay));
  add(record::kDebug7FSize, le32(static_cast<uint32_t>(data.debug.isp7FSize)));
  // Our own records, only where they differ from what a reader without them assumes.
  if (ux.area == ExchangeArea::Eeprom) addByte(record::kExchangeArea, 1);
  if (!data.selfDefine.resetSequence.empty()) {
    Bytes sequence(data.selfDefine.resetSequence.begin(), data.selfDefine.resetSequence.end());
    sequence.push_back(0);
    add(record::kResetSequence, sequence);
  }
  if (!data.commands.empty()) {
    const LineCommands& c = data.commands;
    Bytes commands(c.chipData.begin(), c.chipData.end());
    commands.push_back(0);
    commands.insert(commands.end(), c.onResult.begin(), c.onResult.end());
    commands.push_back(0);
    const Bytes timeout = le32(static_cast<uint32_t>(c.timeoutSeconds));
    commands.insert(commands.end(), timeout.begin(), timeout.end());
    add(record::kLineCommands, commands);
  }

  add(record::kCode, data.code.bytes);
  add(record::kEeprom, data.eeprom.bytes);
  if (data.encryption.updateKey && data.encryption.keyPresent) {
    add(record::kUserKey, data.encryption.key);
  }
  if (releaseBlock) add(record::kReleaseBlock, *releaseBlock);
  add(record::kEnd, {});
  return out;
}

}  // namespace vor
