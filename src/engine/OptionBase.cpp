/*
 * Settles the option record for the download and logs how it differs from the chip. The status
 * frame is decoded into the chip's options first. With OptionBase::Chip these become the base of a
 * new record, which takes the user's edits and replaces ctx.options. The log then compares
 * ctx.options with the chip's values item by item, so it has to come last.
 */
#include "engine/OptionBase.h"

#include "options/ChipOptionValues.h"
#include "options/OptionItems.h"
#include "options/OptionWrite.h"
#include "options/StatusOptions.h"

namespace vor {
namespace {

constexpr MessagePair kChangesHeading{"Hardware options to change:\r\n", "将更改的硬件选项:\r\n"};
constexpr MessagePair kNoChange{"Hardware options: as the chip holds them.\r\n",
                                "硬件选项: 与芯片中的相同.\r\n"};
constexpr MessagePair kOn{"on", "选中"};
constexpr MessagePair kOff{"off", "不选"};

// A label broken by "\r\n" gets one space there: the '\r' is dropped and the '\n' replaced.
std::string oneLine(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

OwnedMessage valueText(const OptionItem& item, const OptionModel& m, int value) {
  if (item.kind == ItemKind::Check) {
    const MessagePair& word = value != 0 ? kOn : kOff;
    return {std::string(word.en), std::string(word.zh)};
  }
  std::string text = itemValueText(item, m, value);
  return {text, text};
}

}  // namespace

void resolveOptions(SessionContext& ctx) {
  const DownloadSettings& s = ctx.settings;
  if (s.optionBase == OptionBase::Given && !s.logOptionChanges) return;
  const OptionModel m = optionModelOf(ctx.model());
  const TargetInfo& t = ctx.target;
  const FirmwareVersion fw{t.firmwareVersion, t.firmwareLetter, t.firmwareThird};
  const ChipOptions chip =
      readStatusOptions(m, {{t.status.data(), t.statusPayloadSize}, fw, s.minBaud});
  const auto items = itemsFor(m);
  if (s.optionBase == OptionBase::Chip) {
    HardwareOptions options = panelOptionsFromChip(m, chip, s.options);
    // Edits are applied in list order, and one whose id is not among this model's items has no
    // effect.
    for (const OptionEdit& edit : s.optionEdits) {
      for (const OptionItem* item : items)
        if (static_cast<uint16_t>(item->id) == edit.itemId)
          setItemValue(*item, edit.value, options);
    }
    // This comes after the edits, so neither the chip's value nor an edit can change byte 15.
    options[15] = s.options[15];
    ctx.options = options;
  }
  // Where no option write takes place for this model and firmware, there is no change to announce.
  if (!s.logOptionChanges || !optionWriteTakesPlace(m, fw)) return;
  // Items the chip does not report read as unchanged.
  const HardwareOptions held = panelOptionsFromChip(m, chip, ctx.options);
  bool any = false;
  for (const OptionItem* item : items) {
    // Items not stored for this model and those from byte 15 on are left out of the comparison.
    if (!item->storedFor(m) || item->byte >= 15) continue;
    const int before = itemValue(*item, held);
    const int after = itemValue(*item, ctx.options);
    if (before == after) continue;
    if (!any) ctx.log.log(kChangesHeading);
    any = true;
    const OwnedMessage from = valueText(*item, m, before);
    const OwnedMessage to = valueText(*item, m, after);
    const std::string en = oneLine(item->label.en);
    const std::string zh = oneLine(item->label.zh);
    ctx.log.log(OwnedMessage{"  . " + en + ": " + from.en + " -> " + to.en + "\r\n",
                             "  . " + zh + ": " + from.zh + " -> " + to.zh + "\r\n"});
  }
  if (!any) ctx.log.log(kNoChange);
}

}  // namespace vor
