/*
 * Lists the emulator chips and assembles the monitor image for one of them from two of the maker's
 * files. buildIceImage finds and reads both files first and gives up with messages if either
 * cannot be used. Otherwise it unwraps them, lays them over a filler-covered image, cuts the image
 * at the end of the second part and wraps the result as a whole. A caller tells failure from
 * success by the missing list, which also carries the message for files that are too large.
 */
#include "tools/keil/IceImage.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "extensions/Cipher.h"
#include "tools/keil/MakerFolder.h"

namespace vor::keil {

namespace fs = std::filesystem;

namespace {

constexpr size_t kImageSize = 0x10000;

// A macro because the address ranges are joined to the surrounding text as string literals at
// compile time, once per language. The sizes in the text are fixed, so a range passed in has to
// match them: DC00H-F3FFH is 1800H = 6144 bytes (6K), and 0400H-06FFH is 300H = 768 bytes.
#define VOR_RESOURCES(rom, xdata)                                    \
  {                                                                  \
    "Resource reserved:\r\n  ROM  : 6K Bytes (" rom                  \
    ")\r\n  DATA : 0 Byte\r\n  IDATA: 0 Byte\r\n"                    \
    "  XDATA: 768 Bytes (" xdata ")\r\n  Port : P3.0, P3.0\r\n",     \
        "占用资源:\r\n  ROM  : 6K 字节 (" rom                        \
        ")\r\n  DATA : 0 字节\r\n  IDATA: 0 字节\r\n"            \
        "  XDATA: 768 字节 (" xdata ")\r\n  端口 : P3.0, P3.0\r\n" \
  }

// The magic of an entry selects the file and address in buildIceImage. An entry with a new magic
// gets IceE000 at 0xE000 unless both choices there are extended.
constexpr IceChip kChips[] = {
    {0xF449, {"(5.0V)", "(5.0V系统)"}, VOR_RESOURCES("DC00H-F3FFH", "0400H-06FFH")},
    {0xF4C9, {"(3.3V)", "(3.3V系统)"}, VOR_RESOURCES("DC00H-F3FFH", "0400H-06FFH")},
    {0xF569,
     {"(Wide-voltage, support USB download)", "(宽压系统, 支持USB下载)"},
     VOR_RESOURCES("D000H-E7FFH", "0C00H-0EFFH")},
    {0xF56A,
     {"(Wide-voltage)", "(宽压系统, 不支持USB下载)"},
     VOR_RESOURCES("DC00H-F3FFH", "0C00H-0EFFH")},
};
#undef VOR_RESOURCES

// An empty file counts as a failure, so it is reported in the same way as one that is not there.
// The stream buffer iterator takes the bytes raw, without skipping whitespace.
bool readBytes(const fs::path& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad() && !out.empty();
}

}  // namespace

std::span<const IceChip> iceChips() {
  return kChips;
}

IceImage buildIceImage(const fs::path& makerFolder, uint16_t magic) {
  IceImage result;
  const KeilMakerFile part = magic == 0xF569   ? KeilMakerFile::IceD400
                             : magic == 0xF56A ? KeilMakerFile::IceE000Wide
                                               : KeilMakerFile::IceE000;
  // Must agree with the choice of part above: IceD400 belongs at 0xD400, the other two at 0xE000.
  const size_t partAt = magic == 0xF569 ? 0xD400 : 0xE000;
  std::vector<uint8_t> base;
  std::vector<uint8_t> model;
  // Both files are tried even when the first fails, so the user learns of all problems in one go.
  for (auto [file, bytes] : {std::pair{KeilMakerFile::IceBase, &base}, std::pair{part, &model}}) {
    auto path = findMakerFile(makerFolder, file);
    if (!path || !readBytes(*path, *bytes))
      result.missing.push_back(missingMakerFile(makerFolder, file));
  }
  if (!result.missing.empty()) return result;
  // The part may take up at most 0x2C00 bytes at 0xD400 or 0x2000 at 0xE000. The stored sizes are
  // tested here, and the copies below rely on unwrapping not making the data longer.
  if (base.size() > kImageSize || partAt + model.size() > kImageSize) {
    result.missing.push_back(
        {"The emulator monitor files in " + makerFolder.string() + " are larger than 64 KB",
         makerFolder.string() + " 中的仿真监控程序文件超过 64 KB"});
    return result;
  }
  // The bytes the monitor does not cover are random, as on the maker's own emulator chips.
  std::vector<uint8_t> image(kImageSize);
  // Has to come before the two copies, or the filler would overwrite the monitor.
  std::generate(image.begin(), image.end(), [] { return static_cast<uint8_t>(std::rand()); });
  const std::vector<uint8_t> plainBase = unwrap(base, kDataStep);
  std::copy(plainBase.begin(), plainBase.end(), image.begin());
  const std::vector<uint8_t> plainPart = unwrap(model, kDataStep);
  // Copied after the base, so the part wins where the two overlap.
  std::copy(plainPart.begin(), plainPart.end(),
            image.begin() + static_cast<std::ptrdiff_t>(partAt));
  // Drops the filler behind the part, and any base bytes reaching that far. A part of 0x1800 bytes
  // at 0xE000 leaves an image of 0xF800 bytes.
  image.resize(partAt + plainPart.size());
  result.wrapped = wrap(image, kDataStep);
  return result;
}

// Adjacent literals join into one text per language, and the single comma after the English text
// separates the two. The drawing is aligned with spaces, so it needs a fixed-width font to line
// up.
MessagePair iceWiringText() {
  return {
      "                    RS232 level\r\n"
      "    PC (DB9)         converter          Target MCU\r\n"
      "  +----------+     +-----------+      +------------+\r\n"
      "  | pin 2 RXD|<----|           |<-----| P3.1 TXD   |\r\n"
      "  | pin 3 TXD|---->|           |----->| P3.0 RXD   |\r\n"
      "  | pin 5 GND|-----|-----------|------| GND        |\r\n"
      "  +----------+     +-----------+      +------------+\r\n"
      "\r\n"
      "Usage:\r\n"
      "  1. Prepare an emulator-capable MCU\r\n"
      "  2. Set it as the simulation target with this button\r\n"
      "  3. Connect it to the PC as drawn above\r\n"
      "  4. Power the target\r\n"
      "  5. Open the project in Keil and set it up as the ICE document describes\r\n"
      "  6. Start debugging\r\n"
      "\r\n"
      "Monitor used:\r\n"
      "  Flash : 6K bytes\r\n  DATA  : 0\r\n  IDATA : 0\r\n  XDATA : 768 bytes\r\n"
      "  Port  : P3.0 and P3.1\r\n"
      "\r\n"
      "Notice about ICE:\r\n"
      "  Code 0DC00H-0F3FFH and XDATA 0400H-06FFH must not be accessed\r\n"
      "  P3.0/P3.1 and their alternate functions (INT4, T2CLKO, T2) must not be used\r\n"
      "  Move UART1 to P3.6/P3.7 or P1.6/P1.7\r\n",
      "                    RS232电平\r\n"
      "    电脑 (DB9)        转换器            目标单片机\r\n"
      "  ┌──────────┐      ┌─────────┐      ┌────────────┐\r\n"
      "  │ 2脚 RXD  │◄─────┤         │◄─────┤ P3.1 TXD   │\r\n"
      "  │ 3脚 TXD  ├─────►│         ├─────►│ P3.0 RXD   │\r\n"
      "  │ 5脚 GND  ├──────┼─────────┼──────┤ GND        │\r\n"
      "  └──────────┘      └─────────┘      └────────────┘\r\n"
      "\r\n"
      "使用方法:\r\n"
      "  1. 准备一颗可仿真的单片机\r\n"
      "  2. 用此按钮将其设置为仿真芯片\r\n"
      "  3. 按上图连接到电脑\r\n"
      "  4. 给目标板上电\r\n"
      "  5. 在Keil中打开项目, 按仿真器使用说明进行设置\r\n"
      "  6. 开始仿真调试\r\n"
      "\r\n"
      "监控程序占用:\r\n"
      "  Flash : 6K 字节\r\n  DATA  : 0\r\n  IDATA : 0\r\n  XDATA : 768 字节\r\n"
      "  端口  : P3.0 和 P3.1\r\n"
      "\r\n"
      "仿真注意事项:\r\n"
      "  不可访问代码 0DC00H-0F3FFH 和 XDATA 0400H-06FFH\r\n"
      "  不可使用 P3.0/P3.1 及其第二功能 (INT4, T2CLKO, T2)\r\n"
      "  串口1 须切换到 P3.6/P3.7 或 P1.6/P1.7\r\n"};
}

}  // namespace vor::keil
