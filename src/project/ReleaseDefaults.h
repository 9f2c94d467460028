#pragma once
// The texts a release shows when its maker gives none: the window's release dialog starts from
// them and the command line falls back on them, so both make the same release by default.
#include "support/MessagePair.h"

namespace vor::release_defaults {

inline constexpr MessagePair kTitle{"Upgrade Tool", "软件升级工具"};
inline constexpr MessagePair kButtonCaption{"Upgrade", "开始升级"};
inline constexpr MessagePair kRepeatCaption{"Re-Upgrade", "重复升级"};
inline constexpr MessagePair kIncrementName{"Device ID", "机器编码"};
inline constexpr MessagePair kIncrementName2{"Device ID2", "机器编码2"};
inline constexpr MessagePair kHelpText{
    "Note: \r\n\r\n"
    "    1. At first, you need to ensure that exist a COM port or a USB-to-serial cable on "
    "this computer.\r\n\r\n"
    "    2. The baud limits rarely need changing. When the port speed does not match, try 2400 "
    "or 4800 for both the minimum and the maximum baud.\r\n\r\n"
    "    3. Click the download button first.\r\n\r\n"
    "    4. Then power the device on; the upgrade starts by itself.\r\n",
    "注意事项：\r\n\r\n"
    "    1. 首先请确认电脑上有串口或者USB转串口线。\r\n\r\n"
    "    2. 一般不需要修改波特率。如果串口速度不匹配, 请将最低波特率和最高波特率都设为 2400 或 "
    "4800 再试。\r\n\r\n"
    "    3. 先点击下载按钮。\r\n\r\n"
    "    4. 然后给设备上电, 升级会自动开始。\r\n"};

}  // namespace vor::release_defaults
