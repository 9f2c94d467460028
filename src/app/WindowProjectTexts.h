#pragma once
// The window's own texts around project files (the file texts are in project/ProjectTexts.h).
#include "support/MessagePair.h"

namespace vor::window_project_texts {

inline constexpr const char* kDefaultExtension = "vor";
// A project whose buffers are larger than the model's views: they are cut, and the log says so.
inline constexpr MessagePair kBuffersCut{
    "The project's data are larger than %s holds: the code is cut to %u bytes, the EEPROM data "
    "to %u bytes.\r\n",
    "项目数据超出 %s 的容量: 程序代码截为 %u 字节, EEPROM 数据截为 %u 字节。\r\n"};

}  // namespace vor::window_project_texts
