/*
 * Holds the page's wording as constant pairs, English first and Chinese second, grouped by the tab
 * or tile they belong to. Many are printf-style formats, and one argument list has to fit both
 * languages, so the placeholders of a pair must agree in type, number and order. causeWord() is
 * the one function: it turns a session's failure cause into such a pair. Nothing here keeps state,
 * so a text is chosen anew whenever a caller such as ProductionPage::applyTexts() asks for it.
 */
#pragma once
// The Production page's texts, in both languages.
#include "engine/SessionReport.h"
#include "support/MessagePair.h"

namespace vor::production_texts {

// The page's own tabs.
inline constexpr MessagePair kPortsTab{"Ports", "端口"};
// ProductionPage::applyTexts() sets kPortsTab and these three on tabs 0 to 3, in the order listed
// here.
inline constexpr MessagePair kRecordTab{"Record", "生产记录"};
inline constexpr MessagePair kStatsTab{"Statistics", "统计"};
inline constexpr MessagePair kSettingsTab{"Settings", "设置"};

// --- the ports ---
inline constexpr MessagePair kPort{"Port:", "端口:"};
inline constexpr MessagePair kAdd{"Add", "添加"};
inline constexpr MessagePair kAddAll{"Add all", "全部添加"};
// Names the two ways to give a port, from the list or as a path; kBadPort is the matching
// complaint about a text that is neither.
inline constexpr MessagePair kPortTip{
    "A port of the list (serial ports, USB writers, boards) or a typed device path",
    "列表中的端口 (串口, USB 下载器, 脱机板) 或输入的设备路径"};
inline constexpr MessagePair kRepeat{"Repeat", "重复烧录"};
inline constexpr MessagePair kRepeatTip{"Each port waits for its next chip after each one",
                                        "每个端口烧完一片后等待下一片"};
inline constexpr MessagePair kKeepGoing{"Keep going", "失败后继续"};
// This option has a meaning only together with Repeat, which is why the tip begins with that
// condition.
inline constexpr MessagePair kKeepGoingTip{
    "With Repeat: a failed chip does not stop its port; the next chip is awaited",
    "重复时: 一片失败不停止该端口, 继续等待下一片"};
inline constexpr MessagePair kRetries{"Retries:", "重试:"};
// Adjacent literals are joined without a separator, so the space at the end of the first piece is
// needed. The tip limits retries to faults of the line and promises unchanged serial numbers; it
// has to follow any change to that rule.
inline constexpr MessagePair kRetriesTip{
    "A chip the line failed (a time-out, a lost or damaged answer) is tried again this often; "
    "it keeps its serial numbers",
    "线路故障 (超时, 应答丢失或损坏) 的芯片再试的次数; 序列号不变"};
inline constexpr MessagePair kCount{"Count:", "数量:"};
// The limit is shared by all ports and counts good chips only: with 100 set, 98 good and 5 failed
// chips do not reach it. Zero stands for no limit.
inline constexpr MessagePair kCountTip{"Stop after this many good chips of all ports (0: no limit)",
                                       "所有端口共烧录成功这么多片后停止 (0: 不限)"};
inline constexpr MessagePair kStartAll{"Start all", "全部开始"};
inline constexpr MessagePair kStopAll{"Stop all", "全部停止"};
// Takes the ports, the chips and the failures, in that order: 4, 120 and 3 give "4 ports: 120
// chips, 3 failed".
inline constexpr MessagePair kSummary{"%d ports: %d chips, %d failed", "%d 个端口: %d 片, 失败 %d"};
inline constexpr MessagePair kNoPorts{"Add the ports to program with (one tile each)",
                                      "请添加要烧录的端口 (每个端口一个方块)"};
// The quotes show where the typed text begins and ends, so that stray spaces in it can be seen.
inline constexpr MessagePair kBadPort{"\"%s\" names no serial port or USB writer",
                                      "\"%s\" 不是串口或 USB 下载器"};
inline constexpr MessagePair kTwice{"%s is on the page already", "%s 已在页面上"};
inline constexpr MessagePair kTooMany{"At most %d ports at once", "最多同时 %d 个端口"};
inline constexpr MessagePair kWindowBusy{"A download of the main window is running",
                                         "主窗口正在下载"};

// --- a tile ---
inline constexpr MessagePair kIdle{"Ready", "就绪"};
inline constexpr MessagePair kWaiting{"Waiting for a chip", "等待芯片"};
// "%%" prints a single percent sign: 42 gives "Programming 42 %".
inline constexpr MessagePair kProgramming{"Programming %d %%", "正在烧录 %d %%"};
inline constexpr MessagePair kEnded{"Ended", "已结束"};
inline constexpr MessagePair kStopped{"Stopped", "已停止"};
// Takes a ready text, so a pair used to fill it, such as one from causeWord(), must first be
// resolved to the same language.
inline constexpr MessagePair kLast{"Last: %s", "上次: %s"};
inline constexpr MessagePair kNone{"-", "-"};
inline constexpr MessagePair kChips{"Chips: %d", "片数: %d"};
inline constexpr MessagePair kFailedChips{"Failed: %d", "失败: %d"};
inline constexpr MessagePair kLog{"Log", "日志"};
inline constexpr MessagePair kLogTitle{"Log of %s", "%s 的日志"};
inline constexpr MessagePair kRemove{"Remove", "移除"};

// --- the line's programs ---
inline constexpr MessagePair kChipDataCommand{"Chip data program:", "芯片数据程序:"};
// The VORISP_ names and the "code|eeprom" line form are what the program reads and prints, so they
// stay the same in both languages. The text is a promise to those who write such programs: a
// variable added, dropped or renamed has to be changed in both halves. "ADDR HEXBYTES" are
// placeholders and are therefore translated.
inline constexpr MessagePair kChipDataTip{
    "Run for each chip after identification and before the erase, without a shell (write sh -c "
    "'...' for one). It is told VORISP_PORT, VORISP_MODEL, VORISP_CHIP_ID, VORISP_FIRMWARE, "
    "VORISP_STATION, VORISP_SERIALS and VORISP_IMAGE_SHA256; each line it prints, \"code|eeprom "
    "ADDR HEXBYTES\", goes into that chip. If it fails, the chip is not touched.",
    "每片芯片识别后, 擦除前运行, 不经 shell (需要时写 sh -c '...'). 它可读取 VORISP_PORT, "
    "VORISP_MODEL, VORISP_CHIP_ID, VORISP_FIRMWARE, VORISP_STATION, VORISP_SERIALS 和 "
    "VORISP_IMAGE_SHA256; 它输出的每行 \"code|eeprom 地址 十六进制字节\" 写入该芯片. "
    "失败时不改动芯片."};
inline constexpr MessagePair kOnResultCommand{"Result program:", "结果程序:"};
// Unlike the chip data program, whose failure leaves the chip untouched, this one runs when the
// chip is finished, so its failure can only be a warning. It is told the outcome (result, stage,
// cause, duration) in place of the firmware and image details.
inline constexpr MessagePair kOnResultTip{
    "Run after each chip with VORISP_RESULT, VORISP_STAGE, VORISP_CAUSE, VORISP_SERIALS, "
    "VORISP_CHIP_ID and VORISP_DURATION; its failure is a warning in the log.",
    "每片芯片结束后运行, 可读取 VORISP_RESULT, VORISP_STAGE, VORISP_CAUSE, VORISP_SERIALS, "
    "VORISP_CHIP_ID 和 VORISP_DURATION; 它失败只在日志中警告."};
inline constexpr MessagePair kCommandTimeout{"Time limit:", "时限:"};
// Begins with a space because a suffix follows the number directly: 30 becomes "30 s".
inline constexpr MessagePair kSecondsSuffix{" s", " 秒"};
// Takes the program first and the reason second. The full stop is part of the format, so the
// reason should come without one.
inline constexpr MessagePair kBadCommand{"The program \"%s\" cannot be run: %s.",
                                         "程序 \"%s\" 无法运行: %s."};

// A session's result in a word or two, for a tile.
inline MessagePair causeWord(FailureCause cause) {
  // There is no default label, so a compiler that checks switches over enums can point out a cause
  // added without a word. None is a case as well, which lets a good chip be shown the same way as
  // a failed one. Other, and a value outside the list, reach the general "failed" at the end.
  switch (cause) {
    case FailureCause::None:
      return {"OK", "成功"};
    case FailureCause::Timeout:
      return {"time-out", "超时"};
    case FailureCause::WrongAnswer:
      return {"wrong answer", "应答错误"};
    case FailureCause::PortLost:
      return {"port lost", "端口断开"};
    case FailureCause::PortOpen:
      return {"port not opened", "端口打不开"};
    case FailureCause::Stopped:
      return {"stopped", "已停止"};
    case FailureCause::WrongModel:
      return {"wrong model", "型号不符"};
    case FailureCause::UnknownModel:
      return {"unknown chip", "未知芯片"};
    case FailureCause::Unsupported:
      return {"unsupported", "不支持"};
    case FailureCause::TrimOutOfTolerance:
      return {"trim off", "频率超差"};
    case FailureCause::Refused:
      return {"refused", "已拒绝"};
    case FailureCause::WrongPassword:
      return {"wrong password", "口令错误"};
    case FailureCause::ChipLocked:
      return {"locked", "已锁定"};
    case FailureCause::StatusFrameDamaged:
      return {"damaged frame", "状态帧损坏"};
    case FailureCause::ChipData:
      return {"chip data", "芯片数据"};
    case FailureCause::Other:
      break;
  }
  return {"failed", "失败"};
}

// --- the record ---
inline constexpr MessagePair kFrom{"From:", "从:"};
// The filter labels carry a colon; the column headings further down, such as kCauseColumn, are
// separate texts without one.
inline constexpr MessagePair kTo{"To:", "到:"};
inline constexpr MessagePair kStation{"Station:", "工位:"};
inline constexpr MessagePair kResult{"Result:", "结果:"};
inline constexpr MessagePair kCause{"Cause:", "原因:"};
inline constexpr MessagePair kAny{"(any)", "(全部)"};
// The nested brackets mean that minutes need an hour and seconds need minutes. Times are in UTC,
// not the station's local time, as in the record's time column. kBadTime repeats the same form and
// must change with it.
inline constexpr MessagePair kTimeTip{
    "UTC, YYYY-MM-DD[THH[:MM[:SS]]], or an age: 30m, 8h, 7d; empty: no limit",
    "UTC 时间 YYYY-MM-DD[THH[:MM[:SS]]] 或时长: 30m, 8h, 7d; 空: 不限"};
inline constexpr MessagePair kApply{"Show", "显示"};
inline constexpr MessagePair kExport{"Export CSV...", "导出 CSV..."};
// The first number is the rows shown, the second the upper limit: 120 and 500 give "120 rows shown
// (the newest 500 at most)".
inline constexpr MessagePair kShownRows{"%d rows shown (the newest %d at most)",
                                        "显示 %d 行 (最多最新的 %d 行)"};
inline constexpr MessagePair kBadTime{"\"%s\" is no time: give YYYY-MM-DD[THH[:MM[:SS]]] or 8h",
                                      "\"%s\" 不是时间: 请输入 YYYY-MM-DD[THH[:MM[:SS]]] 或 8h"};
inline constexpr MessagePair kExported{"%d rows written to \"%s\"", "已将 %d 行写入 \"%s\""};
inline constexpr MessagePair kStoreFailed{"The production record cannot be read: %s",
                                          "无法读取生产记录: %s"};
inline constexpr MessagePair kNoRecord{"No production record yet", "尚无生产记录"};
// An entry's position is its column number, from 0 for the time to 9 for the duration, so code
// that fills cells by number depends on this order.
inline constexpr MessagePair kColumns[] = {{"Time (UTC)", "时间 (UTC)"},
                                           {"Station", "工位"},
                                           {"Port", "端口"},
                                           {"Model", "型号"},
                                           {"Chip ID", "芯片 ID"},
                                           {"Serials", "序列号"},
                                           {"Result", "结果"},
                                           {"Stage", "阶段"},
                                           {"Cause", "原因"},
                                           {"ms", "毫秒"}};

// --- the statistics ---
inline constexpr MessagePair kBy{"By:", "按:"};
// Runs parallel to kKeyColumns: entry 2 is "station" here and "Station" there. An entry added or
// moved in one array needs the same change in the other.
inline constexpr MessagePair kByChoices[] = {
    {"hour", "小时"}, {"port", "端口"}, {"station", "工位"}, {"cause", "原因"}};
inline constexpr MessagePair kRefresh{"Refresh", "刷新"};
inline constexpr MessagePair kLive{"Live", "实时"};
inline constexpr MessagePair kLiveTip{"Counts again every few seconds", "每隔几秒重新统计"};
// The three counts need long long arguments and the last two double. For example 200, 190, 10,
// 95.0 and 47.5 give "Chips 200, ok 190, failed 10, yield 95.0 %, 47.5 chips per hour".
inline constexpr MessagePair kTotals{
    "Chips %lld, ok %lld, failed %lld, yield %.1f %%, %.1f chips "
    "per hour",
    "芯片 %lld 片, 成功 %lld, 失败 %lld, 良率 %.1f %%, 每小时 %.1f 片"};
inline constexpr MessagePair kFailuresCaption{"Failures by stage and cause", "失败 (按阶段和原因)"};
inline constexpr MessagePair kStage{"Stage", "阶段"};
inline constexpr MessagePair kCauseColumn{"Cause", "原因"};
inline constexpr MessagePair kChipsColumn{"Chips", "片数"};
// The heading of the first column for each choice in kByChoices, in the same order; only the hour
// names its time zone.
inline constexpr MessagePair kKeyColumns[] = {
    {"Hour (UTC)", "小时 (UTC)"}, {"Port", "端口"}, {"Station", "工位"}, {"Cause", "原因"}};
inline constexpr MessagePair kOkColumn{"OK", "成功"};
inline constexpr MessagePair kFailedColumn{"Failed", "失败"};
inline constexpr MessagePair kYieldColumn{"Yield", "良率"};
inline constexpr MessagePair kPerHourColumn{"Chips/h", "片/小时"};
inline constexpr MessagePair kCounting{"Counting ...", "正在统计 ..."};

// --- the settings ---
inline constexpr MessagePair kStore{"Store:", "记录库:"};
inline constexpr MessagePair kStoreTip{
    "An SQLite file, or postgresql://user@host/database for several stations; empty: the "
    "default file",
    "SQLite 文件, 或多工位共用的 postgresql://用户@主机/数据库; 空: 默认文件"};
inline constexpr MessagePair kPassword{"Password:", "密码:"};
inline constexpr MessagePair kPasswordSaved{"(saved, owner-only file)",
                                            "(已保存在仅本人可读的文件中)"};
// Without a saved password args() names no password file, and libpq falls back on its usual
// sources, such as PGPASSWORD or the user's own password file.
inline constexpr MessagePair kPasswordNone{"(none: libpq's own ways)",
                                           "(无: 使用 libpq 自身的方式)"};
inline constexpr MessagePair kForget{"Forget", "清除"};
inline constexpr MessagePair kStationName{"Station name:", "工位名:"};
inline constexpr MessagePair kSeriesName{"Serial series:", "序列号系列:"};
// States the order of precedence: the name set here, then the project's series, then the station's
// default.
inline constexpr MessagePair kSeriesTip{
    "The series the serial numbers come from; empty: the project's, else the station's default",
    "序列号所取自的系列; 空: 项目的系列, 否则工位的默认系列"};
inline constexpr MessagePair kSave{"Save", "保存"};
inline constexpr MessagePair kSaved{"Saved. The next download uses %s", "已保存。下次下载使用 %s"};
// The permitted characters and the limit of 64 are spelled out in both languages, so a changed
// naming rule has to be carried over to both.
inline constexpr MessagePair kBadSeries{
    "A series name takes letters, digits, \".\", \"_\" and \"-\" only (at most 64 characters)",
    "系列名只能包含字母, 数字, \".\", \"_\" 和 \"-\" (最多 64 个字符)"};
inline constexpr MessagePair kPasswordNotSaved{"The password was not saved: %s", "密码未保存: %s"};

}  // namespace vor::production_texts
