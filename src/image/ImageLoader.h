#pragma once
// Loading code and EEPROM files into the buffers, with the limits and the messages of the
// window; reloading; saving a buffer. Nothing here prints: the messages come back in order and
// the caller shows them (log pane, message boxes, standard output).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/ImageBuffer.h"
#include "support/MessagePair.h"

namespace vor {

enum class MessageKind {
  Log,     // a line of the log pane
  Notice,  // a message box
  Error,   // an error message box
};

struct ImageMessage {
  MessageKind kind = MessageKind::Log;
  OwnedMessage text;
  std::string detail;  // for file failures: what the system said, to show beside the text
};

// The controls beside the buffers that loading reads.
struct BufferSettings {
  uint32_t codeStart = 0;    // offset into the code area
  uint32_t eepromStart = 0;  // address in the chip's address space (the area begins at eepromBase)
  bool clearCode = true;     // "Clear code buffer"
  bool clearEeprom = true;   // "Clear EEPROM buffer"
  uint8_t fill = kDefaultFillByte;
};

struct LoadResult {
  bool loaded = false;         // false: a file could not be read (see the Error message)
  bool eepromChanged = false;  // part of the code file went into the EEPROM buffer
  std::vector<ImageMessage> messages;
  // A HEX file with a record that failed its check (it was used anyway): which and where.
  std::string damagedPath;
  size_t damagedLine = 0;
};

// A file read whole: HEX when IsHexFile's rule says so, else the bytes as they are.
struct FileImage {
  bool ok = false;
  std::vector<uint8_t> bytes;
  bool hex = false;
  bool hexText = false;    // the first lines are HEX records, whatever the name says
  bool damaged = false;    // a HEX record failed its check
  size_t damagedLine = 0;  // the first such record's line
  bool clipped = false;    // HEX data above kMaxHexImage was dropped
  // byteSum(bytes), where reading a HEX file gave it without summing the image
  std::optional<uint32_t> checksum;
  std::string error;  // why it could not be read
};
// Only regular files are read (a FIFO or a device would block or never end), and a binary file
// at most kMaxBinaryFile bytes long, the most a HEX file's image can hold.
constexpr size_t kMaxBinaryFile = size_t{16} << 20;
inline constexpr const char* kNotRegularFile = "not a regular file (a device, pipe or folder)";
inline constexpr const char* kFileTooLarge = "larger than the 16 MB a code file may hold";
FileImage readImageFile(const std::string& path, uint8_t fill);
// The image's byte sum: the one the reading gave, or summed now.
uint32_t imageChecksum(const FileImage& file);

// What the Code-Size and Checksum fields show of a file read as readImageFile reads it: the
// image's length and byte sum. The image is only built where the sum needs it (HEX records
// that go back over bytes already placed).
struct FileSummary {
  bool ok = false;
  bool hex = false;
  bool hexText = false;  // the first lines are HEX records, whatever the name says
  bool damaged = false;
  size_t damagedLine = 0;
  bool clipped = false;
  size_t length = 0;
  uint32_t checksum = 0;
  std::string error;
};
FileSummary summarizeImageFile(const std::string& path, uint8_t fill);

// Loads the code file at the code start address. A file that cannot be read leaves the buffers
// as they were and empties the code buffer's source path (the window forgets its directory).
// silent: no size message boxes, for reloads.
LoadResult LoadCodeFile(ImageBuffers& buffers, const std::string& path, const AreaLimits& limits,
                        const BufferSettings& settings, bool silent);
LoadResult LoadEepromFile(EepromBuffer& buffer, const std::string& path, const AreaLimits& limits,
                          const BufferSettings& settings, bool silent);

// The placing step of the loaders, for an image already in memory.
void placeCodeImage(ImageBuffers& buffers, std::span<const uint8_t> image, const AreaLimits& limits,
                    const BufferSettings& settings, bool silent, LoadResult& result);
void placeEepromImage(EepromBuffer& buffer, std::span<const uint8_t> image,
                      const AreaLimits& limits, const BufferSettings& settings, bool silent,
                      LoadResult& result);

// The first bytes of an image cut off by an evaluation compiler: a long jump far into the
// image with nothing but the fill byte between.
bool looksLikeEvaluationOutput(std::span<const uint8_t> image, uint8_t fill);

// Reloads both buffers silently from their source paths (a buffer without one stays as it is):
// before each download, on a file change, after the fill byte changed.
LoadResult reloadFiles(ImageBuffers& buffers, const AreaLimits& limits,
                       const BufferSettings& settings);

// What a model change does to the buffers and their controls.
void resetForModelChange(ImageBuffers& buffers, BufferSettings& settings);

// The files of one download from the command line: handled as the window handles a freshly
// chosen model, start addresses typed into its fields and the two files opened in turn.
struct DownloadFiles {
  std::string codePath;
  uint32_t codeStart = 0;
  std::string eepromPath;  // empty: none
  uint32_t eepromStart = 0;
};
LoadResult loadDownloadFiles(ImageBuffers& buffers, const DownloadFiles& files,
                             const AreaLimits& limits, uint8_t fill);

// Save-Buffer: an atomic save (support/AtomicFile.h), so a failure leaves any old file whole and
// a saved file survives a power cut. Returns the error message box on failure.
std::optional<ImageMessage> SaveBuffer(const std::string& path, std::span<const uint8_t> bytes);

// "Open file \"path\" failed !\r\n" and its twin; likewise for saving.
OwnedMessage openFailedMessage(const std::string& path);
OwnedMessage saveFailedMessage(const std::string& path);

}  // namespace vor
