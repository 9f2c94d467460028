#pragma once
// Texts of the window's inputs: the code-file dialogs, the recent files, the typed port, the
// damaged-file question, the file watch and the debug console window, English and Chinese.
#include "support/MessagePair.h"

namespace vor::input_texts {

// SDCC writes its Intel HEX output as .ihx; the dialogs offer it with the others.
inline constexpr const char* kOpenCodeFilter =
    "Intel Hex/Binary (*.hex; *.ihx; *.bin)|*.hex;*.ihx;*.bin|VOR Project File (*.vor)|*.vor|"
    "All (*.*)|*.*||";
inline constexpr const char* kOpenEepromFilter =
    "Intel Hex/Binary (*.hex; *.ihx; *.bin)|*.hex;*.ihx;*.bin|All (*.*)|*.*||";

// --- recent files ---
inline constexpr MessagePair kRecentMenu{"&Recent files", "最近的文件(&R)"};
inline constexpr MessagePair kRecentNone{"(none)", "(无)"};
inline constexpr MessagePair kRecentClear{"Clear the list", "清空列表"};
// %s: the path.
inline constexpr MessagePair kRecentMissing{
    "The file \"%s\" no longer exists; it has been removed from the recent files.",
    "文件 \"%s\" 已不存在, 已从最近的文件中删除。"};

// --- the port box ---
inline constexpr MessagePair kPortTip{
    "Choose a port, or type a device path such as /dev/serial/by-id/...",
    "选择串口, 或输入设备路径, 例如 /dev/serial/by-id/..."};

// --- a damaged HEX file; %s: the path, %u: the line of the first record that fails ---
inline constexpr MessagePair kDamagedCaption{"Damaged HEX file", "HEX文件已损坏"};
inline constexpr MessagePair kDamagedQuestion{
    "The HEX file \"%s\" is damaged: the record on line %u fails its check.\n\n"
    "Download it anyway ?",
    "HEX文件 \"%s\" 已损坏: 第 %u 行的记录校验失败。\n\n仍然要下载吗 ?"};
inline constexpr MessagePair kDamagedRefused{
    "The HEX file \"%s\" is damaged (line %u fails its check): nothing is downloaded in "
    "repeat mode.\r\n",
    "HEX文件 \"%s\" 已损坏 (第 %u 行校验失败): 重复编程模式下不下载。\r\n"};

// --- the file watch; %s: the path ---
inline constexpr MessagePair kWatchIncomplete{
    "The code file \"%s\" has changed but does not read whole yet (no end record, or a record "
    "fails its check); it is downloaded once it does.\r\n",
    "程序文件 \"%s\" 已变化, 但还不完整 (没有结束记录或记录校验失败); 完整后再下载。\r\n"};

// --- the debug console window ---
inline constexpr MessagePair kConsoleTitle{"Debug console", "调试控制台"};
inline constexpr MessagePair kConsoleHelp{
    "Commands (Enter runs one):\n"
    "  help                       shows the syntax\n"
    "  SET Variable AS Value      decimal, 0x hexadecimal or a leading 0 for octal\n"
    "Variables: IspFrequency, IspComStopBit, IspBaudDelay, Isp7FSize, Isp485Delay\n"
    "A model change puts them back. While this window is open the log shows the byte trace "
    "of each download. Ctrl+Shift+D or closing the window ends debug mode.",
    "命令 (回车执行):\n"
    "  help                       显示命令格式\n"
    "  SET Variable AS Value      十进制, 0x 十六进制, 或以 0 开头的八进制\n"
    "变量: IspFrequency, IspComStopBit, IspBaudDelay, Isp7FSize, Isp485Delay\n"
    "切换型号时变量恢复默认值。本窗口打开期间, 日志显示每次下载的字节跟踪。"
    "Ctrl+Shift+D 或关闭本窗口结束调试模式。"};

}  // namespace vor::input_texts
