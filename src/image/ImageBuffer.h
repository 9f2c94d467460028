#pragma once
// The code and EEPROM buffers, their area limits and the commands that act on them directly.
// The window keeps its own view state beside them (the last directory of each open dialog and
// the flag that ignores the view's echo of data the program pushed itself).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vor {

// The value of every byte no file or command has written.
constexpr uint8_t kDefaultFillByte = 0xFF;

struct DataBuffer {
  std::vector<uint8_t> bytes;  // index 0 = first byte of the area; size() is the length
  std::string sourcePath;      // the file last loaded into it; empty after a clear

  size_t length() const { return bytes.size(); }
  bool empty() const { return bytes.empty(); }
};

struct CodeBuffer : DataBuffer {};
struct EepromBuffer : DataBuffer {};

struct ImageBuffers {
  CodeBuffer code;
  EepromBuffer eeprom;
};

// Sizes of the chosen model as the buffers see them; plain numbers so that the buffers do not
// depend on where they come from.
struct AreaLimits {
  uint32_t codeSize = 0;     // the whole code area, reserved tail included
  uint32_t codeLimit = 0;    // bytes the code buffer may hold
  uint32_t eepromSize = 0;   // 0: the model has no EEPROM
  uint32_t eepromLimit = 0;  // bytes the EEPROM buffer may hold (less with the smaller size choice)
  uint32_t eepromBase = 0;   // address of the first EEPROM byte; non-zero: it follows the code
};

// The start-address fields after every change.
uint32_t clampCodeStart(uint32_t value, const AreaLimits& limits);
uint32_t clampEepromStart(uint32_t value, const AreaLimits& limits);

// Fill-Buffer: sets start..end (either order, both clamped to limit - 1) to value, extending the
// buffer with the fill byte first when it is shorter. Nothing happens when limit is 0.
void FillBuffer(DataBuffer& buffer, uint32_t start, uint32_t end, uint8_t value, uint32_t limit,
                uint8_t fill);
// Clear-Buffer: empty, and no source path.
void ClearBuffer(DataBuffer& buffer);
// Both buffers, as on every model change.
void ClearAll(ImageBuffers& buffers);

// The checksum display's value: the sum of all bytes.
uint32_t byteSum(std::span<const uint8_t> bytes);
// "%04XH" of the low 16 bits of the length; a full 64 KB buffer reads "0000H".
std::string formatSizeValue(size_t length);
// "%06XH".
std::string formatChecksumValue(uint32_t sum);
// What both displays read after a clear of both buffers.
inline constexpr const char* kClearedSizeValue = "0000";
inline constexpr const char* kClearedChecksumValue = "000000H";

// The one image a download sends: code at 0, EEPROM data at codeSize (when there is any), the
// rest the fill byte, the length rounded up to a multiple of 512.
constexpr size_t kDownloadImageUnit = 512;
std::vector<uint8_t> joinDownloadImage(std::span<const uint8_t> code,
                                       std::span<const uint8_t> eeprom, uint32_t codeSize,
                                       uint8_t fill);

}  // namespace vor
