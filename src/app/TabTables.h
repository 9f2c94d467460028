#pragma once
// The pages of the two tab controls in their order at start. Tabs are found by page number
// (the tab's data), never by position, since tabs come and go and move.
#include <array>

#include "support/MessagePair.h"

namespace vor {

// Joins a page's fixed number to the caption on its tab.
struct TabEntry {
  int page = 0;
  MessagePair caption;
};

namespace option_pages {
// Identifiers, not positions: kOffline is 2 but stands second in kOptionTabs, at index 1.
inline constexpr int kHardwareOptions = 0;
inline constexpr int kAutoIncrement = 1;
inline constexpr int kOffline = 2;
inline constexpr int kRs485 = 3;
inline constexpr int kEncryption = 4;
inline constexpr int kSelfDefine = 5;
inline constexpr int kUserFace = 6;
inline constexpr int kPassword = 7;
}  // namespace option_pages

inline constexpr std::array<TabEntry, 8> kOptionTabs{{
    {option_pages::kHardwareOptions, {"H/W Option", "硬件选项"}},
    {option_pages::kOffline, {"Off-Line Download(B3/B2)", "脱机下载/B3/B2"}},
    {option_pages::kEncryption, {"Encryption Download", "程序加密后传输"}},
    {option_pages::kPassword, {"User Password", "下载口令"}},
    {option_pages::kSelfDefine, {"Self-Define Download", "自定义下载"}},
    {option_pages::kRs485, {"RS485 Control", "RS485控制"}},
    {option_pages::kAutoIncrement, {"Auto Increment", "自动增量"}},
    {option_pages::kUserFace, {"User-Face", "用户接口"}},
}};

namespace buffer_pages {
inline constexpr int kCode = 0;
inline constexpr int kEeprom = 1;
inline constexpr int kComHelper = 2;
inline constexpr int kBaudrate = 3;
inline constexpr int kTimer = 4;
inline constexpr int kDelay = 5;
inline constexpr int kHeader = 6;
inline constexpr int kDemo = 7;
inline constexpr int kSelection = 8;
inline constexpr int kWebSite = 9;
inline constexpr int kKeil = 10;
inline constexpr int kRevisions = 11;
inline constexpr int kNotice = 12;
inline constexpr int kInstructions = 13;
inline constexpr int kRecommendBook = 14;
inline constexpr int kFirmwareRemarks = 16;
inline constexpr int kPackage = 17;
inline constexpr int kProduction = 18;
}  // namespace buffer_pages

inline constexpr std::array<TabEntry, 18> kBufferTabs{{
    {buffer_pages::kCode, {"Code Buffer", "程序文件"}},
    {buffer_pages::kEeprom, {"EEPROM Buffer", "EEPROM文件"}},
    {buffer_pages::kRecommendBook, {"Reading List", "参考书目"}},
    {buffer_pages::kComHelper, {"COM Helper", "串口助手"}},
    {buffer_pages::kKeil, {"Keil ICE Settings", "Keil仿真设置"}},
    {buffer_pages::kSelection, {"MCU Selection/Price/Samples", "选型/价格/样品"}},
    {buffer_pages::kDemo, {"Demo Code", "范例程序"}},
    {buffer_pages::kBaudrate, {"Baudrate Tool", "波特率计算器"}},
    {buffer_pages::kTimer, {"Timer Tool", "定时器计算器"}},
    {buffer_pages::kDelay, {"Delay Tool", "软件延时计算器"}},
    {buffer_pages::kHeader, {"Header File", "头文件"}},
    {buffer_pages::kWebSite, {"Web Site", "官方网站资源"}},
    {buffer_pages::kInstructions, {"Instruction", "指令表"}},
    {buffer_pages::kNotice, {"Notice", "重要说明"}},
    {buffer_pages::kFirmwareRemarks, {"F/W Remark", "固件版本备注"}},
    {buffer_pages::kPackage, {"Package", "封装脚位"}},
    {buffer_pages::kRevisions, {"Revision History", "版本修订历史"}},
    {buffer_pages::kProduction, {"Production", "生产"}},
}};

// The archive's text entries per page: Chinese, English.
struct ArchiveText {
  // Chinese comes first here, while the captions above put English first; swapped names would
  // compile and show the wrong language. TextPage takes a null zh as the sign that its text is
  // built in.
  const char* zh;
  const char* en;
};
inline constexpr ArchiveText kNoticeText{"res38.bin", "res39.bin"};
inline constexpr ArchiveText kReleaseHelpText{"res40.bin", "res41.bin"};
inline constexpr ArchiveText kFirmwareRemarksText{"res44.bin", "res45.bin"};
inline constexpr ArchiveText kRevisionsText{"res36.bin", "res37.bin"};

}  // namespace vor
