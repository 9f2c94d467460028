/*
 * Holds each message as an English and Chinese pair, for the reader's failures and for the
 * dialogs. The reader passes one argument list per message to formatPair, so both texts of a pair
 * need the same placeholders in the same order, and a change to one has to be made in the other
 * and at the call.
 */
#pragma once
// The texts of project files: the failure messages with their reasons, and the dialog texts of
// the window's project commands.
#include "support/MessagePair.h"

namespace vor::project_texts {

// "Open project file \"path\" failed !\r\n" and the saving twin; the path goes between.
inline constexpr MessagePair kOpenFailedPrefix{"Open project file ", "打开项目文件 "};
inline constexpr MessagePair kSaveFailedPrefix{"Save project file ", "保存项目文件 "};
// Follows the path directly, so its leading space is part of the message.
inline constexpr MessagePair kFailedSuffix{" failed !\r\n", " 失败 !\r\n"};

inline constexpr MessagePair kOpenTitle{"Open Project File", "打开项目文件"};
inline constexpr MessagePair kSaveTitle{"Save Project File", "保存项目文件"};
// Each description is followed by its pattern after a bar, and two bars end the list. The patterns
// must stay the same in every language.
inline constexpr MessagePair kFilter{"VOR Project File (*.vor)|*.vor|All (*.*)|*.*||",
                                     "VOR Project File (*.vor)|*.vor|All (*.*)|*.*||"};
inline constexpr MessagePair kNoData{"Please open a code file !", "请先打开一个目标文件 !"};
inline constexpr MessagePair kNoDataCaption{"No Data", "无数据"};

// Why a reading failed, shown beside the open-failure message.
inline constexpr MessagePair kNotAProject{
    "not a project file: neither the \"VOR\" header nor the \"VER: 1.2\" line",
    "不是项目文件: 既无 \"VOR\" 文件头, 也无 \"VER: 1.2\" 行"};
inline constexpr MessagePair kNoEndRecord{"the records end at byte %zu without the end record",
                                          "记录在第 %zu 字节处结束, 缺少结束记录"};
inline constexpr MessagePair kHeaderCut{"the record header at byte %zu is cut short",
                                        "第 %zu 字节处的记录头不完整"};
inline constexpr MessagePair kNotARecord{"byte %zu does not start a record",
                                         "第 %zu 字节处不是记录的开始"};
// The arguments are offset, type, claimed length and bytes left after the header. The reader
// widens the type byte to unsigned to match %u.
inline constexpr MessagePair kTooLong{
    "the record at byte %zu (type %u) claims %zu bytes, but only %zu follow",
    "第 %zu 字节处的记录 (类型 %u) 长度为 %zu 字节, 但其后只有 %zu 字节"};
inline constexpr MessagePair kBadCheck{"the record at byte %zu (type %u) fails its check byte",
                                       "第 %zu 字节处的记录 (类型 %u) 校验错误"};
inline constexpr MessagePair kWrongLength{
    "the record at byte %zu (type %u) holds %zu bytes, which does not fit its type",
    "第 %zu 字节处的记录 (类型 %u) 长度 %zu 字节与其类型不符"};
// A missing prefix is the only thing parseProjectVersion refuses; a wrong text length is reported
// with kWrongLength instead.
inline constexpr MessagePair kBadVersion{
    "the version text at byte %zu does not start with \"ISP.\"",
    "第 %zu 字节处的版本文本不以 \"ISP.\" 开头"};
inline constexpr MessagePair kUnreadable{"cannot be read: %s", "无法读取: %s"};
inline constexpr MessagePair kNotRegular{"not a regular file (a device, pipe or folder)",
                                         "不是普通文件 (设备, 管道或文件夹)"};
inline constexpr MessagePair kTooLarge{"larger than the %zu bytes a project file may hold",
                                       "超过项目文件允许的 %zu 字节"};

}  // namespace vor::project_texts
