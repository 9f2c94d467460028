// What a model change derives from the chosen row: limits and size choice, the pins list and the
// about text.
#include <gtest/gtest.h>

#include "model/AboutText.h"
#include "model/PinChoices.h"
#include "model/SizeChoice.h"

namespace vor {
namespace {

// Builds a model record from the values that matter to these tests. The family number also goes
// into the name, so row(9, ...) is T-9 in the about text. The defaults are a 64 KB flash span and
// no reserved tail.
ModelRecord row(unsigned family, uint8_t lowByte, uint32_t codeSize, uint32_t eepromSize,
                uint32_t flashSpan = 0x10000, uint8_t tail = 0) {
  ModelRecord r;
  r.flags = model_flags::pack(lowByte, 1, 2, family);
  r.name = "T-" + std::to_string(family);
  r.codeSize = codeSize;
  r.eepromSize = eepromSize;
  r.flashSpan = flashSpan;
  r.reservedTail = tail;
  return r;
}

// Entry 0 is the smaller size, 1 KB below the full one, and entry 1 is the full size. A reserved
// tail comes off both: 32768 - 7 = 32761, and 1024 less is 31737.
TEST(SizeChoice, CodeSizeChoiceForOldFamiliesWithoutEeprom) {
  const ModelRecord m1 = row(0, 0x03, 12 * 1024, 0, 0x4000);
  const SizeChoice c = sizeChoiceFor(m1);
  EXPECT_EQ(c.kind, SizeChoiceKind::CodeSize);
  EXPECT_EQ(c.entries[0], "11KB");
  EXPECT_EQ(c.entries[1], "12KB");
  EXPECT_EQ(limitsFor(m1, 0).codeLimit, 11u * 1024);
  EXPECT_EQ(limitsFor(m1, 1).codeLimit, 12u * 1024);
  const ModelLimits l = limitsFor(m1, 0);
  EXPECT_FALSE(l.hasEeprom) << "the EEPROM tab goes";
  EXPECT_EQ(l.eepromLimit, 0u);

  const ModelRecord withTail = row(17, 0x03, 32 * 1024, 0, 0x10000, 7);
  EXPECT_EQ(sizeChoiceFor(withTail).kind, SizeChoiceKind::CodeSize);
  EXPECT_EQ(limitsFor(withTail, 0).codeLimit, 32u * 1024 - 7 - 1024);
  EXPECT_EQ(limitsFor(withTail, 1).codeLimit, 32u * 1024 - 7);
}

// Covers the EEPROM choice and the rows that get no choice at all. The row with 0x13 in place of
// 0x03 shows that fixed options switch the choice off, even for a family that otherwise has it.
TEST(SizeChoice, EepromSizeChoiceAndWhereNoneIsOffered) {
  struct Case {
    const char* what;
    ModelRecord r;
    SizeChoiceKind kind;
  };
  const std::vector<Case> cases = {
      {"M2 with EEPROM", row(3, 0x03, 16 * 1024, 4096), SizeChoiceKind::EepromSize},
      {"M6a with EEPROM", row(10, 0x03, 32 * 1024, 8192), SizeChoiceKind::EepromSize},
      {"family 22 counts with 6..13", row(22, 0x03, 32 * 1024, 8192), SizeChoiceKind::EepromSize},
      {"fixed options", row(10, 0x13, 32 * 1024, 8192), SizeChoiceKind::None},
      {"M6a without EEPROM", row(10, 0x03, 32 * 1024, 0), SizeChoiceKind::None},
      {"M1 ID family with EEPROM", row(16, 0x03, 8 * 1024, 2048, 0x4000, 7), SizeChoiceKind::None},
      {"M8 with EEPROM", row(36, 0xA3, 32 * 1024, 8192, 0x10000, 7), SizeChoiceKind::None},
      {"family 5", row(5, 0x03, 16 * 1024, 0), SizeChoiceKind::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sizeChoiceFor(c.r).kind, c.kind);
    // Index 0 takes 1 KB off the EEPROM only where that choice is offered: 4096 becomes 3072.
    // Elsewhere the index makes no difference. The code limit stays at the usable size in each of
    // these rows.
    const ModelLimits small = limitsFor(c.r, 0);
    EXPECT_EQ(small.eepromLimit,
              c.kind == SizeChoiceKind::EepromSize ? c.r.eepromSize - 1024 : c.r.eepromSize);
    EXPECT_EQ(small.codeLimit, c.r.usableCodeSize());
    EXPECT_EQ(limitsFor(c.r, 1).eepromLimit, c.r.eepromSize);
    EXPECT_EQ(small.hasEeprom, c.r.eepromSize != 0);
    // Without a choice there is nothing to explain, so the tooltip has to be empty.
    if (c.kind == SizeChoiceKind::None) {
      EXPECT_TRUE(sizeChoiceTooltip(c.r, Language::English).empty());
    }
  }
}

// 512 - 1024 in unsigned 32-bit arithmetic would give 4294966784, a limit of almost 4 GB. The
// smaller size has to stop at 0 instead.
TEST(SizeChoice, SizesBelowOneKilobyteDoNotWrap) {
  const ModelRecord tiny = row(0, 0x03, 512, 0, 0x4000);
  EXPECT_EQ(sizeChoiceFor(tiny).entries[0], "0KB");
  EXPECT_EQ(limitsFor(tiny, 0).codeLimit, 0u);
}

// The firmware version in the text depends on the family: v6.6 for 9, v7.1 for 8, v6.6.3 for 1 and
// v7.2.3 for 16. The larger size comes from the record and the smaller is 1 KB less, so 2048 bytes
// read as 2KB and 1KB.
TEST(SizeChoice, TooltipsNameTheFirmwareThresholds) {
  EXPECT_EQ(
      sizeChoiceTooltip(row(9, 0x03, 4096, 2048, 0x2000), Language::English),
      "Select the MAX EEPROM size\r\n\r\nThe MAX EEPROM size is 2KB for MCU which F/W version "
      "is v6.6 or higher\r\nThe MAX EEPROM size is 1KB for MCU which F/W version is lower "
      "then v6.6\r\n\r\nPlease select this option via actual MCU F/W");
  EXPECT_EQ(sizeChoiceTooltip(row(8, 0x03, 8192, 4096, 0x8000), Language::Chinese),
            "选择最大可用的EEPROM空间\r\n\r\n芯片的固件在v7.1及以上版本时,最大可用的EEPROM为4KB\r\n"
            "芯片的固件版本低于v7.1时,最大可用的EEPROM为3KB\r\n\r\n"
            "请根据实际的芯片固件版本进行选择,否则可能会导致下载失败");
  // For the code-size tooltips just the sentences with version and size are searched for. The
  // whole text is printed if one is not found.
  const std::string m1 = sizeChoiceTooltip(row(1, 0x03, 32768, 0), Language::English);
  EXPECT_NE(m1.find("32KB for MCU which F/W version is v6.6.3 or higher"), std::string::npos) << m1;
  EXPECT_NE(m1.find("31KB for MCU which F/W version is lower then v6.6.3"), std::string::npos);
  const std::string m1id = sizeChoiceTooltip(row(16, 0x03, 8192, 0, 0x4000, 7), Language::Chinese);
  EXPECT_NE(m1id.find("v7.2.3及以上版本时,最大可用的程序空间为8KB"), std::string::npos) << m1id;
}

TEST(PinChoices, EntriesPerFamily) {
  // Joins a family's entries into one string of text=data pairs, so a single comparison covers
  // their number, order, labels and values.
  auto texts = [](unsigned family) {
    std::string out;
    for (const PinChoice& p : pinChoicesFor(family))
      out += p.text + "=" + std::to_string(p.data) + " ";
    return out;
  };
  EXPECT_EQ(texts(7), "32=32 28=28 20=20 ");
  EXPECT_EQ(texts(20), "32=32 28=28 20=20 ");
  EXPECT_EQ(texts(6), "20=20 ");
  EXPECT_EQ(texts(21), "32=32 28=28 20=20 18=18 16=16 ");
  EXPECT_EQ(texts(13), "20=20 18=18 16=16 ");
  // Auto carries a data value that depends on the family: 15 for 14, 26 and 58, but 40 for 0 and
  // 12. The label alone does not tell them apart.
  EXPECT_EQ(texts(14), "Auto=15 ");
  EXPECT_EQ(texts(26), "Auto=15 ");
  EXPECT_EQ(texts(58), "Auto=15 ");
  EXPECT_EQ(texts(0), "Auto=40 ");
  EXPECT_EQ(texts(12), "Auto=40 ");
  EXPECT_EQ(texts(25), "20=20 18=18 16=16 ");
}

// The arguments are the previous family, the new family, the old index and the number of entries.
// The index is kept if the families match and it lies from 0 to count - 1; otherwise the first
// entry is chosen.
TEST(PinChoices, KeepsTheIndexOnlyWithinTheSameFamily) {
  EXPECT_EQ(keptPinIndex(9u, 9, 3, 5), 3);
  EXPECT_EQ(keptPinIndex(9u, 21, 3, 5), 0) << "same list, other family";
  EXPECT_EQ(keptPinIndex(9u, 9, 5, 5), 0) << "index no longer exists";
  // No previous family, as before the first model is chosen, also gives the first entry.
  EXPECT_EQ(keptPinIndex(std::nullopt, 9, 2, 5), 0);
  // A list without a selection reports -1, which must not be carried over.
  EXPECT_EQ(keptPinIndex(9u, 9, -1, 5), 0);
  EXPECT_TRUE(showsFamilyAgeNotice(1));
  EXPECT_FALSE(showsFamilyAgeNotice(2));
}

// Closing note of the M6 texts below. It starts with its own line end, so a text that already ends
// in one gets a blank line before it.
const std::string kAttn =
    "\r\nATTN:Please select the MinBaud as 1200 \r\n     if using  B3/B2 at 20MHz or 24.576MHz\r\n";

// The range ends at size - 1: 12288 is 0x3000, so the last address is 2FFFH, and 1 KB less is
// 0x2C00, ending at 2BFFH.
TEST(AboutText, OldFamiliesShowBothCodeSizes) {
  ModelRecord r = row(0, 0x03, 0x3000, 0, 0x4000);
  r.name = "M1-12K";
  EXPECT_EQ(aboutText(r, Language::English),
            "MCU Type : M1-12K\r\n\r\nAbout this MCU:\r\n"
            "  Code size(F/W version >= v6.6.3) : 12288 Bytes(0000H-2FFFH)\r\n"
            "  Code size(F/W version < v6.6.3)  : 11264 Bytes(0000H-2BFFH)\r\n"
            "  If its F/W version is v6.6 or higher\r\n  . The ID number is valid\r\n"
            "  . The ID number will be copy to RAM F1H-F7H while power-on reset\r\n"
            "  . The ID number can be program to the end fo ROM via option");
  r.eepromSize = 2048;  // an EEPROM choice instead: no code lines
  const std::string withEeprom = aboutText(r, Language::Chinese);
  // Compares just the part before the firmware note. It must be the bare header, so a code-size
  // line in between would make the test fail.
  EXPECT_EQ(withEeprom.substr(0, withEeprom.find("  如果")),
            "芯片型号 : M1-12K\r\n\r\n关于此芯片的重要说明:\r\n");
}

// Three variants of one text, each ending in the note above: fixed options give a paragraph on the
// options, while IAP and EEPROM models give two size lines.
TEST(AboutText, M6FamiliesByOptionsIapAndEeprom) {
  ModelRecord fixed = row(9, 0x13, 4096, 0, 0x2000);
  EXPECT_EQ(
      aboutText(fixed, Language::English),
      "MCU type : T-9\r\n\r\nAbout this MCU:\r\n"
      "  If its F/W version is v6.6 or higher\r\n  . The H/W option can be modified\r\n"
      "  . Program hasnot relation to P1.1/P1.1\r\n  If its F/W version is lower then v6.6\r\n"
      "  . The H/W option cannot be modified\r\n  . Can program only when P1.1/P1.1 is 0/0\r\n" +
          kAttn);
  // The record has no EEPROM, yet sizes are shown. 63488 is the 64 KB flash span less 2 KB
  // (0xF800, last address F7FFH), and the second line is 1 KB smaller.
  ModelRecord iap = row(10, 0x07, 32768, 0, 0x10000);
  EXPECT_EQ(aboutText(iap, Language::English),
            "MCU type : T-10\r\n\r\nAbout this MCU:\r\n"
            "  EEPROM size(F/W version >= v7.1) : 63488 Bytes(0000H-F7FFH)\r\n"
            "  EEPROM size(F/W version < v7.1)  : 62464 Bytes(0000H-F3FFH)" +
                kAttn);
  ModelRecord eeprom = row(8, 0x03, 8192, 4096, 0x8000);
  EXPECT_EQ(aboutText(eeprom, Language::English),
            "MCU type : T-8\r\n\r\nAbout this MCU:\r\n"
            "  EEPROM size(F/W version >= v6.6) : 4096 Bytes(0000H-0FFFH)\r\n"
            "  EEPROM size(F/W version < v6.6)  : 3072 Bytes(0000H-0BFFH)\r\n" +
                kAttn);
  const std::string zh = aboutText(eeprom, Language::Chinese);
  // rfind with position 0 can match just at the start, so this is a test for the prefix.
  EXPECT_EQ(zh.rfind("芯片型号 : T-8\r\n\r\n关于此芯片的重要说明:\r\n", 0), 0u) << zh;
  EXPECT_NE(zh.find("4096"), std::string::npos);
}

// The two languages differ here. English prints its header even when no note follows, while the
// Chinese text begins directly with the closing note.
TEST(AboutText, M6FamilyWithoutANoteGetsNoChineseHeader) {
  const ModelRecord plain = row(11, 0x03, 8192, 0, 0x4000);
  EXPECT_EQ(aboutText(plain, Language::English),
            "MCU type : T-11\r\n\r\nAbout this MCU:\r\n" + kAttn);
  const std::string zh = aboutText(plain, Language::Chinese);
  EXPECT_EQ(zh.find("芯片型号"), std::string::npos) << zh;
  EXPECT_EQ(zh.rfind("\r\n注意", 0), 0u) << zh;
}

// These families have fixed wording, so the record's sizes are the same throughout and the family
// number alone selects the note.
TEST(AboutText, NewerFamiliesHaveTheirFixedNotes) {
  const std::string header = "MCU type : T-%\r\n\r\nAbout this MCU:\r\n";
  auto expect = [&](unsigned family, const std::string& note) {
    // Works on a copy, because replacing the % changes the string and the header is needed again
    // for the next family.
    std::string h = header;
    h.replace(h.find('%'), 1, std::to_string(family));
    EXPECT_EQ(aboutText(row(family, 0xA3, 8192, 0, 0x10000, 7), Language::English), h + note)
        << family;
  };
  expect(20,
         "  The last 7 bytes in code area are used to store MCU ID\r\n"
         "  so user cannot use those 7 bytes\r\n");
  expect(32, "  No UART\r\n  Timer0 and Timer1 are usable, but no Timer2\r\n");
  expect(34, "  No UART\r\n  Timer0 and Timer2 are usable, but no Timer1\r\n");
  expect(41, "  No UART\r\n  Timer0 and Timer2 are usable, but no Timer1\r\n");
  expect(38, "  Timer0, Timer1 and Timer2 are usable\r\n  1UART11\r\n  SPI, ADC and PCA\r\n");
  expect(49, "  Timer0, Timer1, Timer2\r\n  One UARTs (UART1)\r\n  SPI, ADC, PCA and PWM\r\n");
  expect(51,
         "  Timer0, Timer1, Timer2, Timer3 and Timer4\r\n  One UART (UART1)\r\n"
         "  SPI, ADC, PCA and PWM\r\n");
  // These families have no note, so the text must end right after the header.
  for (unsigned headerOnly : {5u, 14u, 26u, 39u, 52u, 58u}) expect(headerOnly, "");

  // With a 7-byte tail the size is still given as 32768 bytes, but the range stops before the
  // tail: 0x8000 - 7 - 1 = 7FF8H. The smaller size ends at 0x7C00 - 7 - 1 = 7BF8H.
  ModelRecord id = row(17, 0x03, 0x8000, 0, 0x10000, 7);
  const std::string zh = aboutText(id, Language::Chinese);
  EXPECT_NE(zh.find("32768"), std::string::npos);
  EXPECT_NE(aboutText(id, Language::English)
                .find("  Code size(F/W version >= v7.2.3) : 32768 Bytes(0000H-7FF8H)\r\n"
                      "  Code size(F/W version < v7.2.3)  : 31744 Bytes(0000H-7BF8H)\r\n"
                      "  The last 7"),
            std::string::npos);
  EXPECT_NE(aboutText(row(32, 0xE1, 2048, 0, 0x2000, 7), Language::Chinese)
                .find("  无硬件串口,可用软件模拟串口 (范例代码中有参考代码)\r\n  "
                      "有定时器0和定时器1 (注意:无定时器2)\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace vor
