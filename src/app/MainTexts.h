#pragma once
// Captions, tooltips and messages of the main window, English and Chinese.
#include "support/MessagePair.h"

namespace vor::main_texts {

// Window titles; %s is the version.
inline constexpr MessagePair kTitle{"VOR-ISP (V%s)", "VOR-ISP 在线编程下载工具 (V%s)"};

// --- left column ---
inline constexpr MessagePair kMcuType{"MCU Type", "单片机型号"};
inline constexpr MessagePair kPins{"Pins", "引脚数"};
inline constexpr MessagePair kComPort{"COM Port", "串口号"};
inline constexpr MessagePair kScan{"Scan", "扫描"};
inline constexpr MessagePair kMinBaud{"Min Baud", "最低波特率"};
inline constexpr MessagePair kMaxBaud{"Max Baud", "最高波特率"};
// Stands for the start addresses; the Chinese caption says so in full.
inline constexpr MessagePair kAddress{"Address", "起始地址"};
inline constexpr MessagePair kClearCode{"Clear code buffer", "清除代码缓冲区"};
inline constexpr MessagePair kOpenCode{"Open Code File", "打开程序文件"};
inline constexpr MessagePair kClearEeprom{"Clear EEPROM buffer", "清除EEPROM缓冲区"};
// In a Qt caption the & marks the next letter as the keyboard mnemonic, here E. The Chinese half
// has none, so the key goes with the English caption only.
inline constexpr MessagePair kOpenEeprom{"Open &EEPROM File", "打开EEPROM文件"};
inline constexpr MessagePair kDownload{"Download/Program", "下载/编程"};
inline constexpr MessagePair kStop{"Stop", "停止"};
inline constexpr MessagePair kReProgram{"Re-Program", "重复编程"};
inline constexpr MessagePair kCheckMcu{"Check MCU", "检测MCU选项"};
inline constexpr MessagePair kNotice{"Notice", "注意/帮助"};
inline constexpr MessagePair kDelay{"Delay", "重复延时"};
inline constexpr MessagePair kAutoReload{"Auto reload the target file before each program",
                                         "每次下载前都重新装载目标文件"};
// Unlike auto reload, which acts when a programming run begins, this option starts the run itself
// once the file changes.
inline constexpr MessagePair kListenModify{"Reload and download when target file is modified",
                                           "当目标文件变化时自动装载并发送下载命令"};
// The repeat-delay list: "1 sec", "2 secs" .. "9 secs".
inline constexpr MessagePair kOneSecond{"1 sec", "1 秒"};
// Both halves carry one %d for the number. One second has its own entry because English needs the
// singular there.
inline constexpr MessagePair kSeconds{"%d secs", "%d 秒"};

// --- right part ---
inline constexpr MessagePair kReleaseProject{"Release Project", "发布项目程序"};
inline constexpr MessagePair kReleaseHelp{"Release Help", "发布项目帮助"};
inline constexpr MessagePair kOpenProject{"Open P&roject", "打开项目文件"};
inline constexpr MessagePair kSaveProject{"Save Project", "保存项目文件"};
inline constexpr MessagePair kBeep{"Beep", "提示音"};
inline constexpr MessagePair kPassTimes{"PassTimes", "成功计数"};
inline constexpr MessagePair kReset{"Reset", "清零"};

// --- buffer pages ---
inline constexpr MessagePair kCodeSpace{"Code-Size", "代码空间"};
inline constexpr MessagePair kEepromSpace{"EEPROM-Size", "EEPROM空间"};
// The English caption equals that of kCodeSpace; only the Chinese tells space from length. Keep
// the two entries apart, or the Chinese captions would merge.
inline constexpr MessagePair kCodeLength{"Code-Size", "代码长度"};
inline constexpr MessagePair kDataLength{"Data-Size", "数据长度"};
inline constexpr MessagePair kChecksum{"Checksum", "校验和"};
inline constexpr MessagePair kFillBuffer{"Fill-Buffer", "区域填充"};
inline constexpr MessagePair kClearBuffer{"Clear-Buffer", "清空区域"};
inline constexpr MessagePair kSaveBuffer{"Save-Buffer", "保存数据"};

// --- tooltips ---
inline constexpr MessagePair kScanTip{"Scan the usable serial port in the current system",
                                      "扫描当前系统中可用的串口"};
inline constexpr MessagePair kOpenCodeTip{"Open user program code file", "打开用户的程序代码文件"};
inline constexpr MessagePair kOpenEepromTip{"Open EEPROM data file", "打开EEPROM数据文件"};
inline constexpr MessagePair kDownloadTip{
    "Start download/program\r\n\r\n"
    "Serial port: press this button first, then power the target chip on (cold start); the "
    "chip enters the ISP boot loader only as it powers on\r\n"
    "Off-line board: press this button first, then put the target chip into the board's "
    "socket\r\n"
    "USB: press this button first, then power the target chip on through USB into ISP mode",
    "开始下载/编程\r\n\r\n"
    "串口下载: 先点击此按钮, 再给目标芯片上电 (冷启动), 芯片上电时才会进入ISP监控程序\r\n"
    "脱机板下载: 先点击此按钮, 再将目标芯片放入脱机下载板的锁紧座\r\n"
    "USB下载: 先点击此按钮, 再让目标芯片以USB方式上电进入ISP模式"};
inline constexpr MessagePair kReProgramTip{"Start download/program using repeat mode",
                                           "使用重复编程模式开始下载/编程"};
inline constexpr MessagePair kOpenProjectTip{"Open project file", "打开之前保存的项目文件"};
inline constexpr MessagePair kSaveProjectTip{"Save current data and settings to a project file",
                                             "将当前的数据和设置保存为项目文件"};
inline constexpr MessagePair kReleaseProjectTip{
    "Save current data and settings to a executable file",
    "将当前的数据和设置保存为一个可以直接烧写的可执行文件"};
inline constexpr MessagePair kReleaseHelpTip{"Help information about release project",
                                             "关于发布项目程序的帮助信息"};
inline constexpr MessagePair kNoticeTip{"Some application notes about using MCU and software",
                                        "关于芯片和软件的使用上的一些注意事项"};
inline constexpr MessagePair kCheckMcuTip{"Check MCU type and related hardware options",
                                          "检测MCU型号和相关硬件选项"};
inline constexpr MessagePair kBeepTip{"Use a MessageBeep during programming",
                                      "下载过程中是否使用提示音"};
// Refers to the context menu that MainWindow opens on the tab bar of the buffer pages.
inline constexpr MessagePair kToolTabsTip{"Select on context menu to use a independent tool",
                                          "鼠标右键菜单中可以选择独立使用工具"};

// --- messages ---
inline constexpr MessagePair kNoDataCaption{"No Data", "无数据"};
inline constexpr MessagePair kNoDataText{"Please open a code file !", "请先打开一个目标文件 !"};
inline constexpr MessagePair kErrorCaption{"ERROR", "错误"};
// resetCounter() asks this only while the count is not zero.
inline constexpr MessagePair kResetQuestion{"Do you want to reset the counter ?",
                                            "确定需要将计数值清零吗 ?"};
// Asked before the recent list is emptied (the text is Chinese in both languages).
inline constexpr MessagePair kClearRecentQuestion{"确定到清空常用型号列表吗 ?",
                                                  "确定到清空常用型号列表吗 ?"};
inline constexpr MessagePair kNoticeTitle{"Notice", "注意事项"};
inline constexpr MessagePair kReleaseHelpTitle{"Release Help", "发布项目帮助"};

// Commands of features that come in later versions.
inline constexpr MessagePair kDownloadLater{
    "Downloads from this window arrive in a later version; the vorisp command downloads "
    "today.\r\n",
    "本窗口的下载功能将在后续版本中提供; 现在可以使用 vorisp 命令下载。\r\n"};
// Ends in \r\n because the log pane adds no line end of its own; without it the next message would
// continue on the same line.
inline constexpr MessagePair kReleaseLater{"Project releases arrive in a later version.\r\n",
                                           "项目发布功能将在后续版本中提供。\r\n"};

// The menu bar (the window's system menu belongs to the window manager here).
inline constexpr MessagePair kLanguageMenu{"&Language", "语言(&L)"};
// Each language is named in its own script whichever one is current, so these are plain strings
// and a language switch leaves them alone.
inline constexpr const char* kEnglish = "English";
inline constexpr const char* kChinese = "简体中文";

}  // namespace vor::main_texts
