#include "engine/PlacedFields.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/Programming.h"
#include "support/Format.h"

namespace vor {

namespace {

constexpr MessagePair kOverlap{
    "the %s at 0x%04X..0x%04X overlaps the %s at 0x%04X..0x%04X that this download "
    "writes (option byte 15 bit 1); move the field",
    "%s 0x%04X..0x%04X 与本次下载写入的%s 0x%04X..0x%04X 重叠 (选项字节15 位1); 请移动该字段"};
constexpr MessagePair kChipIdArea{"chip ID", "芯片ID区"};
constexpr MessagePair kResetBlock{"reset block", "复位代码块"};

constexpr MessagePair kChipDataField{"chip data", "芯片数据"};
constexpr MessagePair kFieldsOverlap{"the %s at 0x%04X..0x%04X overlaps the %s at 0x%04X..0x%04X",
                                     "%s 0x%04X..0x%04X 与%s 0x%04X..0x%04X 重叠"};
constexpr MessagePair kEmptyData{"the chip data at %s 0x%X holds no bytes",
                                 "芯片数据 (%s 0x%X) 没有字节"};
constexpr MessagePair kOutsideArea{
    "the chip data at %s 0x%X..0x%X lies outside the model's %s area (%u bytes)",
    "芯片数据 %s 0x%X..0x%X 超出本型号的%s区 (%u 字节)"};
constexpr MessagePair kCodeWord{"code", "程序"};
constexpr MessagePair kEepromWord{"EEPROM", "EEPROM"};

OwnedMessage fieldsOverlap(const SerialField& a, const MessagePair& aName, const SerialField& b,
                           const MessagePair& bName) {
  auto text = [&](Language lang) {
    return formatPrintf(kFieldsOverlap.in(lang), std::string(aName.in(lang)).c_str(), a.address,
                        a.end() - 1, std::string(bName.in(lang)).c_str(), b.address, b.end() - 1);
  };
  return {text(Language::English), text(Language::Chinese)};
}

bool overlaps(const SerialField& a, const SerialField& b) {
  return a.enabled && b.enabled && !a.bytes.empty() && !b.bytes.empty() && a.address < b.end() &&
         b.address < a.end();
}

}  // namespace

const MessagePair kSerialNumberField{"serial number", "序列号"};
const MessagePair kUserDataField{"user data", "用户数据"};

std::optional<OwnedMessage> overlapRefusal(const SerialField& field, uint32_t codeSize,
                                           const HardwareOptions& options,
                                           const MessagePair& fieldName) {
  if (!field.enabled || field.bytes.empty() || (options[15] & 0x02) == 0 ||
      codeSize < kIdAndResetBytes)
    return std::nullopt;
  struct Area {
    uint32_t from, to;  // inclusive
    const MessagePair& name;
  };
  const uint32_t idAt = codeSize - kChipIdBytes, resetAt = codeSize - kIdAndResetBytes;
  const Area areas[] = {{idAt, codeSize - 1, kChipIdArea}, {resetAt, idAt - 1, kResetBlock}};
  const uint32_t last = field.end() - 1;
  for (const Area& a : areas) {
    if (field.address > a.to || last < a.from) continue;
    auto text = [&](Language lang) {
      return formatPrintf(kOverlap.in(lang), std::string(fieldName.in(lang)).c_str(), field.address,
                          last, std::string(a.name.in(lang)).c_str(), a.from, a.to);
    };
    return OwnedMessage{text(Language::English), text(Language::Chinese)};
  }
  return std::nullopt;
}

std::optional<OwnedMessage> chipDataFields(std::span<const ChipData> data, const ModelRecord& model,
                                           const HardwareOptions& options,
                                           const std::array<SerialField, 2>& serials,
                                           const SerialField& exchangeReply,
                                           std::vector<SerialField>& fields) {
  fields.clear();
  for (const ChipData& d : data) {
    const bool code = d.area == ChipDataArea::Code;
    const MessagePair& areaWord = code ? kCodeWord : kEepromWord;
    if (d.bytes.empty()) {
      auto text = [&](Language lang) {
        return formatPrintf(kEmptyData.in(lang), std::string(areaWord.in(lang)).c_str(), d.offset);
      };
      return OwnedMessage{text(Language::English), text(Language::Chinese)};
    }
    const uint32_t areaSize = code ? model.usableCodeSize() : model.eepromSize;
    const uint64_t end = uint64_t{d.offset} + d.bytes.size();
    const uint64_t imageEnd = end + (code ? 0 : model.codeSize);
    if (end > areaSize || imageEnd > kImageCapacity) {
      const auto last = static_cast<uint32_t>(std::min<uint64_t>(end - 1, UINT32_MAX));
      auto text = [&](Language lang) {
        const std::string word(areaWord.in(lang));
        return formatPrintf(kOutsideArea.in(lang), word.c_str(), d.offset, last, word.c_str(),
                            areaSize);
      };
      return OwnedMessage{text(Language::English), text(Language::Chinese)};
    }
    SerialField f;
    f.enabled = true;
    f.address = d.offset + (code ? 0 : model.codeSize);
    f.bytes = d.bytes;
    for (const SerialField& other : fields)
      if (overlaps(f, other)) return fieldsOverlap(f, kChipDataField, other, kChipDataField);
    for (const SerialField& s : serials)
      if (overlaps(f, s)) return fieldsOverlap(f, kChipDataField, s, kSerialNumberField);
    if (overlaps(f, exchangeReply))
      return fieldsOverlap(f, kChipDataField, exchangeReply, kUserDataField);
    if (auto why = overlapRefusal(f, model.codeSize, options, kChipDataField)) return why;
    fields.push_back(std::move(f));
  }
  return std::nullopt;
}

}  // namespace vor
