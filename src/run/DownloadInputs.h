#pragma once
// The inputs a download and a saved project share: the code and EEPROM files with their
// addresses, the target frequency and the option edits; and the checks a production line
// needs before it programs or keeps them (no damaged HEX, nothing cut off, not empty).
#include <string>
#include <vector>

#include "engine/DownloadSettings.h"
#include "image/ImageBuffer.h"
#include "model/ModelRecord.h"

namespace vor::run {

struct DownloadInputArgs {
  std::string codeFile, eepromFile, codeAddr = "0", eepromAddr = "0";
  double freqMHz = kDefaultTargetFrequencyHz / 1e6;
  std::vector<std::string> options;
};

// A target frequency in MHz that a chip can be trimmed to (a finite number in 0.001..100);
// false after a message on stderr. NaN and infinities never reach the cast to hertz.
bool checkFrequency(double mhz, Language lang);

// Loads the files given for model into buffers (both emptied first; without a code file only
// the EEPROM file is read). False after a message on stderr when a file cannot be read, is a
// damaged HEX file or holds more than the model takes.
bool loadInputFiles(const DownloadInputArgs& args, const ModelRecord& model, uint8_t fill,
                    Language lang, bool quiet, ImageBuffers& buffers);

// False after the "nothing to download" message when both buffers are empty.
bool checkNotEmpty(const ImageBuffers& buffers, Language lang);

// False after the "more than MODEL takes" message when a buffer exceeds the model's areas.
bool checkFitsModel(const ImageBuffers& buffers, const ModelRecord& model, Language lang);

}  // namespace vor::run
