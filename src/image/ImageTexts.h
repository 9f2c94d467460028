#pragma once
// The texts of the buffers, the loaders and their dialogs.
#include "support/MessagePair.h"

namespace vor::image_texts {

// Logged once per file; the Chinese text is used in either language.
inline constexpr MessagePair kHexDamaged{"\r\nHEX数据异常,文件可能已被破坏 !\r\n",
                                         "\r\nHEX数据异常,文件可能已被破坏 !\r\n"};

// File failures: prefix, the path in double quotes, suffix.
inline constexpr MessagePair kOpenFilePrefix{"Open file ", "打开文件 "};
inline constexpr MessagePair kSaveFilePrefix{"Save file ", "保存文件 "};
inline constexpr MessagePair kFailedSuffix{" failed !\r\n", " 失败 !\r\n"};

inline constexpr MessagePair kMovedToEeprom{
    "The file is over the validscope, and the exceeding part has been moved to EEPROM area !\r\n",
    "文件大小超出程序区范围,超出部分已被自动移到EEPROM区 !\r\n"};
inline constexpr MessagePair kExcessCleared{
    "The file is over the validscope, and the exceeding part has been cleared !\r\n",
    "文件大小超出范围,超出部分已被自动截取 !\r\n"};
inline constexpr MessagePair kEvaluationCompiler{
    "\r\nYour compiler maybe is evaluation version.\r\nPlease use full version and try again !\r\n",
    "\r\n您使用的可能是试用版的编译器,导致产生的目标文件异常."
    "\r\n请在正版编译器的环境下生成目标文件!\r\n"};
// Chinese only, with the target of the first instruction's long jump.
inline constexpr const char* kEvaluationJumpZh =
    "\r\n( 第一条语句为长跳转语句, 跳转地址为: %04XH )";

// Displays beside the buffer tabs.
inline constexpr MessagePair kCodeSizeLabel{"Code-Size", "代码长度"};
inline constexpr MessagePair kDataSizeLabel{"Data-Size", "数据长度"};
inline constexpr MessagePair kChecksumLabel{"Checksum", "校验和"};

// Buffer commands and their dialogs.
inline constexpr MessagePair kOpenCodeTitle{"Open Code File", "打开程序代码文件"};
inline constexpr const char* kOpenCodeFilter =
    "Intel Hex/Binary (*.hex; *.bin)|*.hex;*.bin|VOR Project File (*.vor)|*.vor|All (*.*)|*.*||";
inline constexpr MessagePair kOpenEepromTitle{"Open EEPROM Data File", "打开EEPROM数据文件"};
inline constexpr const char* kOpenEepromFilter =
    "Intel Hex/Binary (*.hex; *.bin)|*.hex;*.bin|All (*.*)|*.*||";
inline constexpr MessagePair kFillTitle{"Fill Data Block", "填充数据块"};
inline constexpr MessagePair kFillStart{"Start Address", "起始地址"};
inline constexpr MessagePair kFillEnd{"End Address", "结束地址"};
inline constexpr MessagePair kFillData{"Fill Data", "填充数据"};
inline constexpr MessagePair kOk{"OK", "确定"};
inline constexpr MessagePair kCancel{"Cancel", "取消"};
inline constexpr MessagePair kSaveTitle{"Save Buffer Data", "保存缓冲区数据"};
inline constexpr const char* kSaveDefaultExtension = "bin";
inline constexpr const char* kSaveFilter = "Binary file (*.bin)|*.bin|All (*.*)|*.*||";

}  // namespace vor::image_texts
