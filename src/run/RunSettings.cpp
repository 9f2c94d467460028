/*
 * Turns what a user typed into download settings: a name into a row of the model table, a port
 * into a device path or USB writer, and NAME=VALUE words into option edits. Mistakes are explained
 * here on stderr in the chosen language and returned as null or false, so a caller only has to
 * stop. prepareSettings needs a model row, which findModelOrSuggest can supply.
 * applyOptionArguments starts again from the model's defaults, so options put into the settings
 * before it are lost.
 */
#include "run/RunSettings.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

#include "options/OptionItems.h"
#include "platform/PortList.h"
#include "support/Format.h"

namespace vor::run {

namespace {

constexpr MessagePair kUnknownModel{"unknown model", "未知型号"};
constexpr MessagePair kNearest{"nearest:", "最接近的:"};
constexpr MessagePair kModelsHint{"(vorisp models TEXT lists the models whose names contain TEXT)",
                                  "(vorisp models 文字 列出名称中含有该文字的型号)"};
constexpr MessagePair kNoPort{"names no serial port (try: vorisp ports)",
                              "不是串口 (请试用: vorisp ports)"};
constexpr MessagePair kNotSerial{"is not a serial device (try: vorisp ports)",
                                 "不是串口设备 (请试用: vorisp ports)"};
// Counts the fewest insertions, deletions and replacements that turn a into b, keeping a single
// row of the table. For "ab" and "b" the row goes from 0 1 to 1 1 to 2 1, so the result is 1.
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  // Reaching the first j characters of b from nothing takes j insertions.
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // This cell still holds the previous row's value, which is the diagonal of the next column,
      // so it must be saved before it is overwritten.
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// The cast to unsigned char is required: tolower is undefined for the negative values a plain char
// can have, as in UTF-8 text.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A character device the kernel files under another class than tty (/dev/null, /dev/zero)
// is no serial port. Pseudo-terminals have no class entry and pass.
bool isSerialDevice(const struct stat& info) {
  if (!S_ISCHR(info.st_mode)) return false;
  std::error_code error;
  // The kernel lists character devices by major and minor number; for device 4:64 this reads
  // /sys/dev/char/4:64/subsystem, a link whose last part is the class name.
  const std::filesystem::path link = "/sys/dev/char/" + std::to_string(major(info.st_rdev)) + ":" +
                                     std::to_string(minor(info.st_rdev)) + "/subsystem";
  const auto target = std::filesystem::read_symlink(link, error);
  // A link that cannot be read counts as serial, so the check refuses a device only when its class
  // is known to be another one.
  return error || target.filename() == "tty";
}

}  // namespace

const ModelRecord* findModelOrSuggest(const ModelTable& table, const std::string& name,
                                      Language lang) {
  // The exact name wins first, so a name that differs from another only in case can still be
  // chosen by typing it exactly.
  if (const ModelRecord* row = table.findByName(name)) return row;
  std::string wanted = lower(name);
  auto names = table.lowerNames();
  const ModelRecord* only = nullptr;
  int matches = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    if (names[i] == wanted) {
      only = &table.rows()[i];
      ++matches;
    }
  }
  // Two names that differ only in case would both match; picking one could program for the wrong
  // chip, so that case goes on to the suggestions.
  if (matches == 1) return only;
  std::vector<std::pair<size_t, std::string>> ranked;
  for (size_t i = 0; i < table.size(); ++i) {
    // A name that contains what was typed is as near as it gets.
    size_t d = names[i].find(wanted) != std::string::npos ? 0 : editDistance(wanted, names[i]);
    ranked.emplace_back(d, table.rows()[i].name);
  }
  // The stable sort keeps table order among equal distances, so the five names shown are the same
  // on every run.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::cerr << "vorisp: " << kUnknownModel.in(lang) << " \"" << name << "\"";
  if (!ranked.empty()) {
    std::cerr << "; " << kNearest.in(lang);
    for (size_t i = 0; i < std::min<size_t>(5, ranked.size()); ++i)
      std::cerr << " " << ranked[i].second;
  }
  std::cerr << " " << kModelsHint.in(lang) << "\n";
  return nullptr;
}

bool prepareSettings(const GlobalOptions& global, const ModelTable& table, const ModelRecord& model,
                     const std::string& port, DownloadSettings& settings) {
  const Language lang = global.language();
  auto resolved = resolvePortArgument(port);
  // usbLink 0 means no USB writer, so a usable answer has either a device path or a link number
  // above 0.
  if (!resolved || (resolved->devicePath.empty() && resolved->usbLink == 0)) {
    std::cerr << "vorisp: \"" << port << "\" " << kNoPort.in(lang) << "\n";
    return false;
  }
  struct stat info {};
  // A path that stat cannot read is let through here; only an existing file that is no serial
  // device is refused.
  if (resolved->usbLink == 0 && ::stat(resolved->devicePath.c_str(), &info) == 0 &&
      !isSerialDevice(info)) {
    std::cerr << "vorisp: " << resolved->devicePath << " " << kNotSerial.in(lang) << "\n";
    return false;
  }
  // "USBn" runs the session over the n-th USB writer.
  settings.port =
      resolved->usbLink > 0 ? "USB" + std::to_string(resolved->usbLink) : resolved->devicePath;
  settings.language = lang;
  settings.silent = !global.beep;
  settings.debugMode = global.debug;
  settings.keepLogInDebug = true;
  // The chip's list before the write too only when asked for the details (-v).
  settings.briefOptionLog = !global.verbose;
  // The limit comes before the conversion because a larger value would not fit 32 bits: at most
  // 2147483 s becomes 2147483000 ms. 1.5 s gives 1500, and 0 stays 0, which means waiting until
  // stopped.
  settings.handshakeTimeoutMs =
      static_cast<int32_t>(std::min(global.timeoutS, kMaxTimeoutS) * 1000);
  settings.modelIndex = table.indexOf(&model);
  settings.acceptedMagics.fill(model.magic);
  settings.modelName = model.name;
  settings.assumeDefaultClock();
  return true;
}

// Edits are applied one by one, so after a false return the settings already hold those before the
// bad argument and should not be used.
bool applyOptionArguments(const ModelRecord& row, const std::vector<std::string>& args,
                          DownloadSettings& settings, Language lang) {
  static constexpr MessagePair kExpected{"expected NAME=VALUE", "应为 名称=值"};
  static constexpr MessagePair kNoSuch{"no such option for", "此型号没有这个选项:"};
  static constexpr MessagePair kMoreThanOne{"names more than one option", "对应多个选项"};
  static constexpr MessagePair kOptionsOf{"options of %s (vorisp options -m %s):",
                                          "%s 的选项 (vorisp options -m %s):"};
  static constexpr MessagePair kOnOff{"the value must be on or off", "值必须是 on 或 off"};
  static constexpr MessagePair kOneOf{"the value must be one of:", "值必须是以下之一:"};
  OptionModel model = optionModelOf(row);
  settings.options = defaultOptions(model);
  settings.optionEdits.clear();
  auto items = itemsFor(model);
  for (const std::string& arg : args) {
    // Splits at the first "=" only, so a value may itself contain one.
    auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const OptionItem* found = eq == std::string::npos ? nullptr : findItem(model, name);
    int matches = found ? 1 : 0;
    if (!found && eq != std::string::npos) {
      // A short alias: the beginning of a key or label, as long as it names one item only.
      std::string typed = lower(name);
      for (const OptionItem* item : items) {
        // At least three characters are needed for a short form, and items without bits of their
        // own are passed over.
        if (!item->ownsBits() || typed.size() < 3) continue;
        // The typed text is in lower case but the key is compared as it stands, so only lower-case
        // keys can match. Labels are matched in English whatever the language.
        if (std::string(item->key).rfind(typed, 0) == 0 ||
            lower(item->label.en).rfind(typed, 0) == 0) {
          found = item;
          ++matches;
        }
      }
    }
    if (eq == std::string::npos || matches != 1) {
      std::cerr << "vorisp: --option " << arg << ": "
                << (eq == std::string::npos ? kExpected.in(lang)
                    : matches == 0          ? std::string(kNoSuch.in(lang)) + " " + row.name
                                            : std::string(kMoreThanOne.in(lang)))
                << "\n"
                << formatPrintf(kOptionsOf.in(lang), row.name.c_str(), row.name.c_str()) << "\n";
      for (const OptionItem* item : items)
        if (item->ownsBits())
          std::cerr << "  " << item->key << "  (" << item->label.in(lang) << ")\n";
      return false;
    }
    auto value = parseItemValue(*found, model, arg.substr(eq + 1));
    if (!value) {
      std::cerr << "vorisp: --option " << arg << ": "
                << (found->kind == ItemKind::Check ? kOnOff.in(lang) : kOneOf.in(lang));
      if (found->kind != ItemKind::Check)
        for (const auto& e : listEntries(*found, model)) std::cerr << " \"" << e.text << "\"";
      std::cerr << "\n";
      return false;
    }
    setItemValue(*found, *value, settings.options);
    // A name given twice adds two edits in order, while settings.options keeps the later value.
    settings.optionEdits.push_back({static_cast<uint16_t>(found->id), *value});
  }
  return true;
}

}  // namespace vor::run
