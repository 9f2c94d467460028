/*
 * Holds the captions, tips, questions and error messages of the serial helper as pairs, English
 * first and Chinese second. The code hands a pair to uiText() when it sets a widget's text, so
 * applyTexts() can renew the captions later. Some entries are whole messages, others are fragments
 * joined around a value or templates with a %1 mark. Whatever a fragment or template relies on,
 * such as an open quote or the mark, has to be present in both languages.
 */
#pragma once
// The UART helper page's texts.
#include "support/MessagePair.h"

namespace vor::uart_text {

inline constexpr MessagePair kTitle{"Uart Helper (Close can return to main window)",
                                    "串口调试助手 (直接关闭可以返回主界面)"};
inline constexpr MessagePair kRxBuffer{"RX Buffer", "接收缓冲区"};
inline constexpr MessagePair kTxBuffer{"TX Buffer", "发送缓冲区"};
// Used as the panel's heading and also as the title of its clear question and its rename dialog,
// so it has to read well in each place.
inline constexpr MessagePair kSendStrings{"Send strings", "多字符串发送"};
inline constexpr MessagePair kSendHeading{"Send", "发送"};
inline constexpr MessagePair kStringHeading{"String", "字符串"};
// Joined with kMs as "Interval (ms)"; the brackets are added in code, so neither text carries
// them.
inline constexpr MessagePair kInterval{"Interval", "间隔"};
inline constexpr MessagePair kMs{"ms", "毫秒"};
inline constexpr MessagePair kHexMode{"HEX-Mode", "HEX模式"};
inline constexpr MessagePair kTxtMode{"TXT-Mode", "文本模式"};
inline constexpr MessagePair kClearBuffer{"Clear Buffer", "清空缓冲区"};
inline constexpr MessagePair kSaveRx{"Save Rx-Data", "保存接收数据"};
inline constexpr MessagePair kSaveTx{"Save Tx-Data", "保存发送数据"};
inline constexpr MessagePair kSendFile{"Send File", "发送文件"};
inline constexpr MessagePair kSendData{"Send Data", "发送数据"};
inline constexpr MessagePair kAutoSend{"Auto Send", "自动发送"};
// The strings panel puts this on its Auto Repeat button while a cycle runs.
inline constexpr MessagePair kStopSend{"Stop Send", "停止发送"};
inline constexpr MessagePair kCycle{"Cycle(ms)", "周期(ms)"};
inline constexpr MessagePair kPort{"Port", "串口"};
inline constexpr MessagePair kBaudrate{"Baudrate", "波特率"};
inline constexpr MessagePair kParity{"ParityBit", "校验位"};
inline constexpr MessagePair kStop{"StopBit", "停止位"};
inline constexpr MessagePair kTextCode{"Text", "文本编码"};
inline constexpr MessagePair kOpen{"Open COM", "打开串口"};
inline constexpr MessagePair kClose{"Close COM", "关闭串口"};
inline constexpr MessagePair kAutoOpen{"Auto open after program", "编程完成后自动打开串口"};
inline constexpr MessagePair kBridge{"Enable B3/B2 bridge", "启用 B3/B2 串口桥接"};
// The spaces after a line break indent the continuation lines under the note's text, so they are
// part of the layout.
inline constexpr MessagePair kBridgeTip{
    "Tick the option, B3/B2 will work as serial communication bridge (bypass mode),for user to "
    "debug serial communication.\r\nNote : Once set B3/B2 as bypass mode, B3/B2 will lose its "
    "original\r\n       online/offline download function. If you need use B3/B2 to download "
    "code,\r\n       only need to press the B3/B2 Power(Update/Key2) key on board,\r\n       "
    "B3/B2 will restore the original download function.",
    "选中此项, B3/B2 将作为串口通信桥 (直通模式) 工作, 供用户调试串口通信。\r\n注意 : B3/B2 "
    "设为直通模式后, 将失去原有的\r\n       联机/脱机下载功能。如需用 B3/B2 下载程序,\r\n       "
    "只需按下板上的 B3/B2 Power(Update/Key2) 键,\r\n       B3/B2 即恢复原有的下载功能。"};
inline constexpr MessagePair kTx{"TX", "发送"};
inline constexpr MessagePair kRx{"RX", "接收"};
inline constexpr MessagePair kReset{"Reset", "清零"};
inline constexpr MessagePair kDropped{"Dropped", "丢弃"};
inline constexpr MessagePair kLineEnd{"Line end", "行尾"};
// The order is the one UartPage.h gives for its lineEnd box: none, CR, LF, CR LF. Keep an entry's
// place when changing its wording.
inline constexpr MessagePair kLineEnds[] = {
    {"None", "无"}, {"CR", "CR"}, {"LF", "LF"}, {"CR+LF", "CR+LF"}};
inline constexpr MessagePair kLineEndTip{
    "Added to the end of the TX buffer's text when it is sent in text mode",
    "以文本方式发送发送缓冲区时, 在文本末尾加上的行尾"};
inline constexpr MessagePair kTimeStamps{"Time stamps", "时间戳"};
inline constexpr MessagePair kTimeStampsTip{
    "In text mode, each received line starts with the time its first character arrived",
    "文本方式下, 每个接收到的行前加上其第一个字符到达的时间"};
// %1 stands for the number of bytes the buffer keeps; the page's default limit, kViewLimit, is
// 2^20 = 1048576. Both languages need the mark.
inline constexpr MessagePair kDroppedTip{
    "Received bytes that are not in the RX buffer: it keeps the newest %1 bytes received, and "
    "bytes that come faster than the page can show them are left out.\r\nSave Rx-Data saves "
    "what the buffer holds.",
    "不在接收缓冲区中的接收字节数: 缓冲区只保留最新接收的 %1 字节, 来得比页面显示更快的字节也会被"
    "舍弃。\r\n保存接收数据只保存缓冲区中的内容。"};
inline constexpr MessagePair kClearAll{"Clear All Data", "清除全部数据"};
inline constexpr MessagePair kAutoRepeat{"Auto Repeat", "自动循环发送"};
inline constexpr MessagePair kAutoCycleSend{"Auto CycleSend", "自动循环发送"};

inline constexpr MessagePair kError{"ERROR", "错误"};
inline constexpr MessagePair kOpenFailed{
    "Open COM port fail !\r\nPlease check the specified port .",
    "串口打开失败 !\r\n请检查指定串口是否存在或者已被打开 ."};
// %1 marks the place of the port's name in both languages.
inline constexpr MessagePair kPortLost{
    "The port %1 went away, so the UART helper closed it.\r\nOpen it again when it is back.",
    "串口 %1 已断开, 串口助手已将其关闭。\r\n串口恢复后可以重新打开。"};
// %1 is the rate that was refused, in quotes so that stray spaces or an empty entry can be seen.
inline constexpr MessagePair kBadBaud{"The baud rate \"%1\" is not a whole positive number.",
                                      "波特率 \"%1\" 不是有效的正整数。"};
// Agreeing to this runs clearAll(), which empties the strings and unchecks the HEX boxes but keeps
// the names.
inline constexpr MessagePair kClearAllQuestion{"Are you sure to clear all the data ?",
                                               "确定要清空全部的数据吗 ?"};
inline constexpr MessagePair kSendFileTitle{"Open To-Send File", "打开发送文件"};
inline constexpr MessagePair kFileOpenFailed{"File open failed !", "文件打开失败 !"};
inline constexpr MessagePair kSaveRxTitle{"Save RX-Buffer Data", "保存接收缓冲区数据"};
inline constexpr MessagePair kSaveTxTitle{"Save TX-Buffer Data", "保存发送缓冲区数据"};
// %1 stands on a line of its own, below the fixed sentence.
inline constexpr MessagePair kSaveFailed{"The buffer was not saved.\r\n%1",
                                         "缓冲区未能保存。\r\n%1"};
inline constexpr MessagePair kRenamePrompt{"请输入字符串的名称:", "请输入字符串的名称:"};

inline constexpr MessagePair kHexTip{
    "HEX mode and text mode selection\r\n  Choice    : Select HEX mode\r\n  No-Choice : Select "
    "Text mode",
    "16进制模式与文本模式选择\r\n  选择 : 以16进制模式的方式发送数据\r\n  不选 : "
    "以文本模式的方式发送数据"};
// Ends inside an open quote: updateTips() appends the current string and the closing quote. In the
// example, hex digits pair up within each group and a digit left over makes a byte of its own, so
// "123" gives 12H 03H and "f" gives 0FH.
inline constexpr MessagePair kStringTip{
    "String buffer, if input \"123 a4 f\"\r\n  Text mode : Send \"123 a4 f\" directly\r\n  HEX "
    "mode  : Send 12H 03H A4H 0FH\r\n  Current string is \"",
    "发送缓冲区,若输入123 a4 f\r\n  文本模式 : 则直接发送\"123 a4 f\"字符串\r\n  HEX模式  : "
    "则发送12H 03H A4H 0FH\r\n  当前的字符串为 \""};
// Shown while a string's name is empty, so renaming it to nothing brings this tip back.
inline constexpr MessagePair kUnnamedTip{
    "String is not named\r\nHold Ctrl key and click the button to assign a name",
    "字符串暂未命名\r\n按住Ctrl键单击按钮可以指定字符串名称"};
// The head opens the quote and kNamedTipTail closes it, with the name put between them. Joining
// the parts, rather than filling a mark, shows a name that contains "%1" exactly as typed.
inline constexpr MessagePair kNamedTipHead{"String is named as  \"", "字符串被命名为 \""};
inline constexpr MessagePair kNamedTipTail{
    "\"\r\nHold Ctrl key and click the button can rename the string",
    "\"\r\n按住Ctrl键单击按钮可以修改字符串名称"};
inline constexpr MessagePair kClearRxTip{"Clear RX Buffer", "清空接收缓冲区"};
inline constexpr MessagePair kClearTxTip{"Clear TX Buffer", "清空发送缓冲区"};
inline constexpr MessagePair kClearAllTip{"Clear All Strings Data", "清空全部字符串数据"};
inline constexpr MessagePair kBaudTip{"Note: rates above 115200 need hardware that supports them",
                                      "注意: 高于115200的波特率需要硬件支持"};

}  // namespace vor::uart_text
