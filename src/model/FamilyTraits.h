#pragma once
// What sets one family number apart from the others, in one table: the steps, the option panel,
// the board, the release and the model texts read a family's row instead of testing numbers.
// Adding a family means adding its row here (and its models to the model table).
#include <cstdint>
#include <optional>
#include <string_view>

namespace vor {

// The option layout of a family: which bytes the panel edits and how the frames carry them.
enum class OptionLayout : uint8_t { A, B, C, D, E, F, G, H };

// The boot-loader generation: frame formats, commands and the order of the steps.
enum class BootGeneration : uint8_t {
  None,       // numbers without models
  First,      // 512-byte sectors
  Second,     // 256-byte pages
  EarlyTrim,  // the first trimmed chips, with their own baud and trim commands
  Current,    // the trimmed chips of today
  Divided,    // a divided RC clock with its own trim
};

// How the status frame's count gives the chip's clock.
enum class StatusClockRule : uint8_t {
  None,            // the frame carries no usable count
  OldCountOnly,    // bytes 3..4 times 12/7 on every firmware
  FirstGen,        // 7.2 and later: bytes 13..14 times 12; before: bytes 3..4 times 12/7
  SecondGen,       // 7.2 and later: bytes 13..14; before: bytes 3..4 times 12/7
  Variant4Reload,  // rows of protocol variant 4: a timer reload in bytes 13..14
};

// Which driver image a board loads to relay to the family.
enum class BoardDriverGroup : uint8_t { First, Second, Third, EarlyTrim, Current };

// The panel's voltage level step as the frequency changes (H layout families).
enum class LevelRule : uint8_t { None, H35, H36To38, H41H44H45, H42H43, H46, H47To51 };
// The panel's CPU core level step as the frequency changes.
enum class CoreRule : uint8_t { None, H42H43, H41H44To51 };
// The clock source a C/D/E panel starts with.
enum class ClockDefault : uint8_t { External, Internal, InternalUpTo16K };
// The pin counts the pin choice offers.
enum class PinSet : uint8_t { AutoOld, AutoNew, From32To20, Only20, From32To16, From20To16 };
// The note the about text shows after its header.
enum class AboutNote : uint8_t { ByFixedTable, SizesAndId, SizesAndTail, M6 };
// The pin the H layout's pin state item and report name.
enum class PinStatePin : uint8_t { P20, P33, P10 };

struct FamilyTraits {
  unsigned first = 0, last = 0;  // the family numbers of the row
  std::string_view code = {};    // M1..M8d; empty for numbers without models
  BootGeneration generation = BootGeneration::None;
  std::optional<OptionLayout> layout = {};
  // Families 32 and up: fixed options lock the panel, the IRC default is 24 MHz, the reset
  // pin no longer follows the clock source, the offline image's newer ID block.
  bool newer = false;

  // Identification and the steps.
  uint8_t oldestFirmware = 0x30;  // older versions are damage, not a chip of this family
  uint8_t oldChipWarningBelow = 0;
  uint8_t firstSupportedFirmware = 0;  // older firmware is refused
  StatusClockRule statusClock = StatusClockRule::None;
  bool flashLimit = false;       // IAP/EEPROM parts reserve the boot loader's area on old F/W
  bool secondGuardPair = false;  // 7.2 erase and blocks use the second guard bytes
  bool logsChipId = false;       // the erase answer's chip ID goes into the log

  // The board.
  BoardDriverGroup boardDriver = BoardDriverGroup::Current;
  uint8_t boardHighestBaud = 17;  // the board's baud index

  // The option panel.
  int8_t voltageRow = -1;    // -1: no voltage row
  bool voltageTwin = false;  // 5 V parts take the row after voltageRow
  int8_t cpuCoreRow = 5;
  LevelRule levelRule = LevelRule::None;
  CoreRule coreRule = CoreRule::None;
  uint8_t frequencyHardMhz = 0;     // above it the frequency is replaced (0: no ceiling)
  uint8_t frequencyCeilingMhz = 0;  // the replacement; a changed one above it is confirmed
  uint8_t ircTopMhz = 33;           // the highest IRC frequency offered: 27, 30 or 33
  ClockDefault clockDefault = ClockDefault::External;
  bool fixedMeansExternalClock = false;  // fixed-option H parts run from the external clock
  bool legacyRepeatsByte4 = false;       // the legacy C/D frame repeats option byte 4
  PinStatePin pinStatePin = PinStatePin::P20;
  bool pinSignalOneLine = false;     // the pin state item's label fits one line
  bool warmupClocksLine = false;     // the E report gives the oscillator's warm-up clocks
  bool internalClockBit = false;     // the H panel and report have the IRC output bit
  bool fourBitVoltageLevel = false;  // the H voltage level takes 4 bits and its own row
  bool reportsCoreLevel = false;     // the H report gives the CPU core level

  // The model's texts and size choice.
  bool codeSizeChoice = false;
  bool eepromSizeChoice = false;
  std::string_view codeChoiceFirmware = {};  // the firmware the smaller code size applies below
  std::string_view eepromTipFirmware = {};   // the same for the EEPROM size choice's tip
  std::string_view aboutFirmware = {};       // the same in the M6 about note
  AboutNote aboutNote = AboutNote::ByFixedTable;
  bool capitalTypeHeader = false;  // "MCU Type" rather than "MCU type"
  PinSet pins = PinSet::AutoOld;
  bool oldFamilyNotice = false;  // the family's age notice and the release firmware notice
};

// The row of a family number; numbers without a row (above 58) get a row with nothing set.
const FamilyTraits& traitsOf(unsigned family);

}  // namespace vor
