/*
 * Loads the code and EEPROM files named on a command line and checks them, answering false after
 * the reason for a refusal has gone to stderr. loadInputFiles reads the start addresses, fills the
 * buffers through the image loaders and then turns down what those loaders merely report: damaged
 * HEX records and data beyond the model's areas. The other checks take a frequency or buffers
 * already filled, so a caller can apply them apart from loading.
 */
#include "run/DownloadInputs.h"

#include <cmath>
#include <iostream>

#include "image/ImageLoader.h"
#include "image/ImageTexts.h"
#include "image/ModelLimits.h"
#include "run/TerminalText.h"
#include "support/Format.h"

namespace vor::run {

namespace {

constexpr MessagePair kBadAddress{"--code-addr and --eeprom-addr take hexadecimal addresses",
                                  "--code-addr 和 --eeprom-addr 需要十六进制地址"};
constexpr MessagePair kDamaged{
    "a HEX record fails its check; the file is damaged, nothing was downloaded",
    "HEX 记录校验失败; 文件已损坏, 未下载任何内容"};
constexpr MessagePair kTooMuch{
    "the files hold more than %s takes; the excess would be cut off, "
    "nothing was downloaded",
    "文件内容超出 %s 的容量; 超出部分会被截掉, 未下载任何内容"};
constexpr MessagePair kNothing{"nothing to download: the files hold no data for this model",
                               "没有可下载的内容: 文件中没有此型号的数据"};

// stoul alone is too lenient: it would stop at the G of "12G" and wrap a number written with a
// minus. Both are refused, as is a value above 32 bits; "1F" and "0x1F" both give 31. The catch
// covers text without digits, and out is written on success only.
bool parseHex(const std::string& text, uint32_t& out) {
  try {
    size_t used = 0;
    unsigned long v = std::stoul(text, &used, 16);
    if (text.empty() || text[0] == '-' || used != text.size() || v > 0xFFFFFFFFul) return false;
    out = static_cast<uint32_t>(v);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool loadInputFiles(const DownloadInputArgs& args, const ModelRecord& model, uint8_t fill,
                    Language lang, bool quiet, ImageBuffers& buffers) {
  DownloadFiles files;
  files.codePath = args.codeFile;
  files.eepromPath = args.eepromFile;
  if (!parseHex(args.codeAddr, files.codeStart) || !parseHex(args.eepromAddr, files.eepromStart)) {
    std::cerr << "vorisp: " << kBadAddress.in(lang) << "\n";
    return false;
  }
  const AreaLimits limits = areaLimitsFor(model);
  LoadResult loaded;
  if (!files.codePath.empty()) {
    loaded = loadDownloadFiles(buffers, files, limits, fill);
  } else {
    // LoadEepromFile is handed the EEPROM buffer alone, so the code buffer must be emptied here or
    // it would keep the bytes of an earlier load.
    ClearAll(buffers);
    BufferSettings settings;
    settings.fill = fill;
    settings.eepromStart = clampEepromStart(files.eepromStart, limits);
    loaded = LoadEepromFile(buffers.eeprom, files.eepromPath, limits, settings, false);
  }
  // The damaged-file line is said below, in the chosen language.
  std::vector<ImageMessage> shown;
  for (const ImageMessage& m : loaded.messages)
    if (m.text.en != image_texts::kHexDamaged.en) shown.push_back(m);
  printImageMessages(shown, lang, quiet);
  if (!loaded.loaded) return false;
  // The window lets a user look at such data; a production line must not program it.
  if (!loaded.damagedPath.empty()) {
    std::cerr << "vorisp: " << loaded.damagedPath << ":" << loaded.damagedLine << ": "
              << kDamaged.in(lang) << "\n";
    return false;
  }
  // The message is recognised by its English text, so the test works whatever lang is. The loader
  // has run by now: after false the buffers must not be used.
  for (const ImageMessage& m : loaded.messages) {
    if (m.text.en == image_texts::kExcessCleared.en) {
      std::cerr << "vorisp: " << formatPrintf(kTooMuch.in(lang), model.name.c_str()) << "\n";
      return false;
    }
  }
  return true;
}

bool checkFrequency(double mhz, Language lang) {
  static constexpr MessagePair kBadFrequency{
      "--freq %s: the frequency must be a number of MHz in 0.001..100",
      "--freq %s: 频率必须是 0.001..100 之间的 MHz 数值"};
  if (std::isfinite(mhz) && mhz >= 0.001 && mhz <= 100.0) return true;
  // NaN is spelled out because printf may write it differently from platform to platform.
  const std::string shown = std::isnan(mhz) ? "nan" : formatPrintf("%g", mhz);
  std::cerr << "vorisp: " << formatPrintf(kBadFrequency.in(lang), shown.c_str()) << "\n";
  return false;
}

bool checkNotEmpty(const ImageBuffers& buffers, Language lang) {
  if (!buffers.code.empty() || !buffers.eeprom.empty()) return true;
  std::cerr << "vorisp: " << kNothing.in(lang) << "\n";
  return false;
}

bool checkFitsModel(const ImageBuffers& buffers, const ModelRecord& model, Language lang) {
  const AreaLimits limits = areaLimitsFor(model);
  // A buffer exactly as long as its area still fits.
  if (buffers.code.bytes.size() <= limits.codeLimit &&
      buffers.eeprom.bytes.size() <= limits.eepromLimit)
    return true;
  std::cerr << "vorisp: " << formatPrintf(kTooMuch.in(lang), model.name.c_str()) << "\n";
  return false;
}

}  // namespace vor::run
