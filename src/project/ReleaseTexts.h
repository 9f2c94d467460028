#pragma once
// The texts of releases: the outcome messages, why a release file is refused, and the steps of
// making one.
#include "support/MessagePair.h"

namespace vor::release_texts {

// "Release project \"path\" failed !\r\n" and " OK !\r\n"; the path goes between.
inline constexpr MessagePair kReleasePrefix{"Release project ", "发布项目 "};
inline constexpr MessagePair kFailedSuffix{" failed !\r\n", " 失败 !\r\n"};
inline constexpr MessagePair kOkSuffix{" OK !\r\n", " 成功 !\r\n"};

inline constexpr MessagePair kNoTrailer{
    "this program carries no project: its end is missing or was cut off",
    "此程序中没有项目: 文件末尾缺失或已被截断"};
inline constexpr MessagePair kTrailerLength{
    "the release trailer claims %llu bytes of project, but the file holds only %llu before it",
    "发布文件尾部记录的项目长度为 %llu 字节, 但之前只有 %llu 字节"};
inline constexpr MessagePair kChecksum{
    "the project inside the release does not match its checksum: the file is damaged",
    "发布文件中的项目与校验值不符: 文件已损坏"};
inline constexpr MessagePair kReadFailed{"cannot read the release: %s", "无法读取发布文件: %s"};
inline constexpr MessagePair kNoBlock{"the project carries no release block",
                                      "项目中没有发布信息块"};
inline constexpr MessagePair kNoProgram{
    "the release program is not part of this build (vorisp-release)",
    "本程序中不含发布程序 (vorisp-release)"};

}  // namespace vor::release_texts
