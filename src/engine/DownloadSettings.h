#pragma once
// Everything one download reads, copied from the window (or the command line) before it starts.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/BoardSettings.h"
#include "engine/DebugVariables.h"
#include "engine/ResetSequence.h"
#include "engine/UserExchange.h"
#include "options/HardwareOptions.h"
#include "support/MessagePair.h"

namespace vor {

enum class Operation : int {
  CheckOnly = 1,
  Download = 2,
  RepeatedDownload = 3,
  DownloadIntoBoard = 4,
  CleanBoard = 5,
  ProgramEmulatorChip = 6,
  ProgramBoardControlChip = 7,
};

// Where the options a download writes start from: the given record (the window's panel), or
// the options the chip reports in its handshake with the item edits on top (the command line).
enum class OptionBase { Given, Chip };
struct OptionEdit {
  uint16_t itemId = 0;  // an OptionItemId of the model's layout
  int value = 0;
};

// A serial number the download places into the image: at a code address (a field in the EEPROM
// at the code size plus its offset, as the image lays the EEPROM after the code), bytes in the
// order they go into the chip.
struct SerialField {
  bool enabled = false;
  uint32_t address = 0;
  std::vector<uint8_t> bytes;

  uint32_t end() const { return address + static_cast<uint32_t>(bytes.size()); }
};

constexpr uint32_t kDefaultTargetFrequencyHz = 11059200;
constexpr uint32_t kDefaultMinBaud = 2400;
constexpr uint32_t kDefaultMaxBaud = 115200;

struct DownloadSettings {
  Operation operation = Operation::CheckOnly;
  std::string port;  // device path
  Language language = Language::English;
  bool silent = false;
  bool debugMode = false;
  bool keepLogInDebug = false;  // debug mode adds the trace to the log instead of replacing it
  DebugVariables debug;
  uint32_t minBaud = kDefaultMinBaud;
  uint32_t maxBaud = kDefaultMaxBaud;
  // 0: the handshake waits until stopped (the window); the command line may bound it.
  int32_t handshakeTimeoutMs = 0;

  int modelIndex = -1;
  std::array<uint16_t, 4> acceptedMagics{};
  std::string modelName;

  std::vector<uint8_t> codeImage;  // code, EEPROM data after the code area when present
  HardwareOptions options;         // 16 option bytes from the panel, then the RS485 bytes
  OptionBase optionBase = OptionBase::Given;
  std::vector<OptionEdit> optionEdits;  // applied on the chip's options (OptionBase::Chip)
  bool logOptionChanges = false;        // log each item the write changes, old -> new
  // A download logs the options once: what changes, then what the chip holds afterwards (the
  // chip's whole list before the write only when asked). Check MCU always shows the list.
  bool briefOptionLog = false;
  uint32_t targetFrequencyHz = kDefaultTargetFrequencyHz;
  uint32_t defaultClockHz = kDefaultTargetFrequencyHz;
  bool clockForced = false;

  bool encryptedCode = false;
  bool writeUserKey = false;
  std::array<uint8_t, 256> userKey{};
  bool rs485Download = false;
  std::string downloadPassword;  // at most 63 characters
  std::string newPassword;
  std::array<SerialField, 2> serials;  // code area, EEPROM area
  // Before the handshake: the talk with the user's firmware, the self-define command (its
  // reload box and reset sequence text are the window's) and boot entry by the modem lines.
  UserExchangeRequest userExchange;
  SelfDefineCommand selfDefine;
  ResetSequence resetSequence;

  std::vector<uint8_t> specialImage;  // operations 4, 6 and 7
  BoardSettings board;                // used only through an offline board
  // The window's title; a failure names the version in it ("VOR-ISP (V1.2)").
  std::string windowTitle;

  // The clock assumed before identification: from the options (fast download mode), unless the
  // debug console's IspFrequency forces one for the whole download. Call after options and debug.
  void assumeDefaultClock() {
    clockForced = debug.ispFrequency != 0;
    defaultClockHz = clockForced ? debug.ispFrequency : assumedClockHz(options);
  }
};

}  // namespace vor
