/*
 * Builds the model selection list: records from the model table, the texts of their cells, and the
 * rows that pass the user's filter. selectionRecords copies what the model table provides into
 * records, cellTexts formats one record by column, and filterRecords picks rows and assigns their
 * tint. ROM sizes are kept in units of half a kilobyte throughout, so that sizes such as 3.5 KB
 * stay whole numbers.
 */
#include "tools/selection/SelectionTable.h"

#include <cctype>
#include <cstdio>

namespace vor::selection {

namespace {

// The models the Keil page's "(Wide-voltage, support USB download)" button names.
constexpr ModelKey kUsbDownloadModels[] = {0xF569};

// cellTexts addresses these columns by position (2 is ROM, 4 EEPROM, 16 the wake-up timer), so
// inserting or moving a heading means changing its indexes too.
constexpr std::array<ColumnHeading, kColumnCount> kHeadings{{
    {88, {"MCU Type", "型号"}},
    {81, {"Voltage(V)", "工作电压(V)"}},
    {63, {"ROM", "程序空间"}},
    {39, {"SRAM", "SRAM"}},
    {51, {"EEPROM", "EEPROM"}},
    {33, {"I/O", "I/O"}},
    {51, {"Timer", "定时器"}},
    {39, {"UART", "串口"}},
    {72, {"ADC", "ADC"}},
    {51, {"Comp", "比较器"}},
    {105, {"PCA/PWM/CCP/DAC", "PCA/PWM/CCP/DAC"}},
    {33, {"SPI", "SPI"}},
    {51, {"WDT", "看门狗"}},
    {63, {"Intel-Reset", "内置复位"}},
    {87, {"Reset Voltage", "复位门槛电压"}},
    {84, {"LVD", "低压中断"}},
    {123, {"PowerDown wakeup Timer", "掉电唤醒专用定时器"}},
    {111, {"Baudrate generator", "专用波特率发生器"}},
    {426, {"Package/Price", "封装/价格"}},
    {102, {"Status", "状态"}},
    {84, {"Level of recommendation", "推荐等级"}},
    {498, {"Remark", "重要说明/替换型号"}},
}};

// An odd count ends in a half: 7 gives "3.5K", 8 gives "4K" and 1 gives "0.5K".
std::string halfKb(uint32_t halves) {
  char text[24];
  if (halves % 2 == 0) {
    std::snprintf(text, sizeof text, "%uK", halves / 2);
  } else {
    std::snprintf(text, sizeof text, "%u.5K", halves / 2);
  }
  return text;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which a plain char can have for bytes above 127,
  // hence the cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A minimum of 0 means no requirement. Above that, an unknown count fails just like one that is
// too small.
bool lacks(const std::optional<int>& count, int minimum) {
  return minimum > 0 && (!count || *count < minimum);
}

}  // namespace

std::vector<SelectionRecord> selectionRecords(const ModelTable& models) {
  std::vector<SelectionRecord> records;
  for (const ModelRecord& row : models.rows()) {
    if (!row.selectable()) continue;  // boards and other rows not offered as a model
    SelectionRecord r;
    r.name = row.name;
    r.key = row.key();
    r.group = static_cast<int>(row.family());
    r.voltageClass = row.is5V() ? 1 : 2;
    // Whole 512-byte units: 61440 bytes become 120, shown as "60K".
    r.romHalfKb = row.codeSize / 512;
    r.eepromBytes = row.eepromSize;
    // A model with EEPROM of its own is not marked, so its cell shows the size and not "IAP".
    r.iap = row.isIap() && row.eepromSize == 0;
    r.wakeUpTimer = row.wakeupTimer();
    for (ModelKey key : kUsbDownloadModels) r.usbDownload = r.usbDownload || r.key == key;
    records.push_back(std::move(r));
  }
  return records;
}

const std::array<ColumnHeading, kColumnCount>& columnHeadings() {
  return kHeadings;
}

// Cells not assigned here stay empty strings. The language is not used, as these texts are the
// same in both.
std::array<std::string, kColumnCount> cellTexts(const SelectionRecord& r, Language) {
  std::array<std::string, kColumnCount> cells;
  cells[0] = r.name;
  cells[2] = halfKb(r.romHalfKb);
  // Sizes below 1 KB read "0.5K", not "0K".
  cells[4] = r.iap ? "IAP" : r.eepromBytes == 0 ? "-" : halfKb(r.eepromBytes / 512);
  cells[16] = r.wakeUpTimer ? "√" : "-";
  return cells;
}

bool SelectionFilter::anyRequirement() const {
  return romMinKb > 0 || ramMin > 0 || ioMin > 0 || uartMin > 0 || adc || pwm || spi || eeprom ||
         comparator || internalRc || ice || encryptedDownload || userPassword || usbDownload;
}

// The rows hold the addresses of elements of records, so the caller must keep that vector alive
// and unchanged for as long as it uses them.
std::vector<SelectionRow> filterRecords(const std::vector<SelectionRecord>& records,
                                        const SelectionFilter& f) {
  std::vector<SelectionRow> rows;
  const std::string find(trimmed(f.find));
  const std::string needle = lower(find);
  // A lone "*" skips the name search, the requirements and the one-per-group rule; the voltage
  // filter below still applies.
  const bool all = find == "*";
  std::optional<int> lastGroup;
  std::optional<int> shownGroup;
  bool tint = false;
  for (const SelectionRecord& r : records) {
    if (!all) {
      // The search ignores case and matches inside the name. Typing "iap" also finds records
      // flagged iap whose name does not contain it.
      if (!find.empty() && lower(r.name).find(needle) == std::string::npos &&
          !(needle == "iap" && r.iap)) {
        continue;
      }
      // Features with no known value count as absent, so asking for one drops those records. The
      // ROM minimum is doubled to compare in half kilobytes: 3.5 KB needs at least 7.
      if (lacks(r.uarts, f.uartMin) || (f.adc && r.adcBits.value_or(0) == 0) ||
          (f.pwm && r.pwmChannels.value_or(0) == 0) || (f.spi && !r.spi.value_or(false)) ||
          (f.comparator && !r.comparator.value_or(false)) || (f.usbDownload && !r.usbDownload) ||
          (f.eeprom && r.eepromBytes == 0 && !r.iap) || lacks(r.ioPins, f.ioMin) ||
          lacks(r.sramBytes, f.ramMin) ||
          (f.romMinKb > 0 && 2 * f.romMinKb > static_cast<double>(r.romHalfKb))) {
        continue;
      }
      const bool newer = f.internalRc || f.ice || f.encryptedDownload || f.userPassword;
      if (newer && !r.newerFeatures()) continue;
      // Keeps the first match in a run of records of the same group, which relies on the records
      // of a group standing next to each other.
      if (lastGroup == r.group) continue;
      lastGroup = r.group;
    }
    // Class 0 in the filter accepts every record, and a record of class 3 passes for either
    // voltage.
    if (f.voltageClass != 0 && r.voltageClass != 3 && r.voltageClass != f.voltageClass) continue;
    // Flips when the group differs from the last row shown, so hidden records do not disturb the
    // alternation: shown groups 1, 1, 2, 3 get false, false, true, false.
    if (shownGroup && *shownGroup != r.group) tint = !tint;
    shownGroup = r.group;
    rows.push_back({&r, tint});
  }
  return rows;
}

}  // namespace vor::selection
