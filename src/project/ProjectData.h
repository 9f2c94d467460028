#pragma once
// Everything a project file keeps: the model, the option bytes and frequency, both buffers and
// the settings of the extension and board pages. Read into, written from; plain data.
#include <cstdint>
#include <string>

#include "engine/BoardSettings.h"
#include "engine/DownloadSettings.h"
#include "engine/UserExchange.h"
#include "extensions/DownloadPassword.h"
#include "extensions/Encryption.h"
#include "extensions/Rs485Control.h"
#include "extensions/SerialNumbers.h"
#include "image/ImageBuffer.h"
#include "model/ModelRecord.h"
#include "options/HardwareOptions.h"
#include "project/LineCommands.h"

namespace vor {

struct ProjectData {
  ModelKey modelKey = kDefaultModelKey;
  std::string modelName;    // filled in by the reader from the model table; not stored
  HardwareOptions options;  // bytes 0..15 are stored; 16..18 come from the RS485 page
  uint32_t frequencyHz = kDefaultTargetFrequencyHz;
  SerialNumberSettings serialNumbers;
  Rs485Control rs485;
  EncryptionSettings encryption;  // the key is stored only when updateKey and keyPresent
  uint8_t pins = 0;               // item data of the pins-list entry (the pin count)
  SelfDefineCommand selfDefine;   // its reload box is not stored
  UserExchange userExchange;      // its area is not stored
  bool beep = true;
  DownloadPassword passwords;
  BoardSettings board;
  DebugVariables debug;   // ispFrequency, ispBaudDelay and isp7FSize are stored
  LineCommands commands;  // run only once the user agreed (a project may come from anyone)
  CodeBuffer code;        // source paths are not stored (empty after reading)
  EepromBuffer eeprom;
  std::string projectPath;  // where it was read from or saved to; not stored
};

// The parts of ProjectData a reading filled in, one bit each.
enum class ProjectField : uint32_t {
  Model = 1u << 0,  // the key named a model of the table
  Options = 1u << 1,
  Frequency = 1u << 2,
  SerialNumbers = 1u << 3,
  Rs485 = 1u << 4,
  EncryptedCode = 1u << 5,
  Pins = 1u << 6,
  SelfDefine = 1u << 7,
  UserExchange = 1u << 8,
  Beep = 1u << 9,
  CurrentPassword = 1u << 10,
  NextPassword = 1u << 11,
  Board = 1u << 12,
  DebugFrequency = 1u << 13,
  DebugBaudDelay = 1u << 14,
  Debug7FSize = 1u << 15,
  Eeprom = 1u << 16,
  Code = 1u << 17,
  UserKey = 1u << 18,
  ReleaseBlock = 1u << 19,
  LineCommands = 1u << 20,
};

struct ProjectFields {
  uint32_t bits = 0;

  bool has(ProjectField f) const { return (bits & static_cast<uint32_t>(f)) != 0; }
  void add(ProjectField f) { bits |= static_cast<uint32_t>(f); }
  void remove(ProjectField f) { bits &= ~static_cast<uint32_t>(f); }
  bool empty() const { return bits == 0; }
};

}  // namespace vor
