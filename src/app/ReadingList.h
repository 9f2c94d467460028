/*
 * Holds one compile-time constant, the whole page as plain text in two languages, English first
 * and Chinese second. Both go through the same three sections in the same order, so an entry added
 * to one needs its counterpart in the other.
 */
#pragma once
// The text of the reading-list page: books and manuals on the 8051 and on SDCC that exist, and
// where this program and the chip's maker tell more about the chips. Nothing here names a
// programme, a place or a figure of ours that does not exist.
#include "support/MessagePair.h"

namespace vor {

// The compiler joins neighbouring literals with nothing between them, so a line break in the
// source is not one on the page: only \n is. That is why an English piece that stops mid-sentence
// ends in a space, as in "description of " followed by "the core". The comma after the English
// "F/W Remark" line separates the two texts; without it both would run together as the first.
// Program labels quoted in the last section are typed out here in each language, so a renamed
// label has to be changed in both texts by hand.
inline constexpr MessagePair kReadingListText{
    "Reading list\n\n"
    "The 8051 core\n"
    "    Intel, \"MCS 51 Microcontroller Family User's Manual\": the original description of "
    "the core, its instruction set and its timers and serial port.\n"
    "    M. A. Mazidi, J. G. Mazidi, R. D. McKinlay, \"The 8051 Microcontroller and Embedded "
    "Systems: Using Assembly and C\" (Prentice Hall).\n"
    "    I. S. MacKenzie, \"The 8051 Microcontroller\" (Prentice Hall).\n"
    "    K. J. Ayala, \"The 8051 Microcontroller: Architecture, Programming, and "
    "Applications\".\n\n"
    "SDCC, the free C compiler for the 8051\n"
    "    \"SDCC Compiler User Guide\": comes with SDCC (Debian: package sdcc-doc) and is on the "
    "SDCC project's web site; it describes the memory models, the storage classes (__data, "
    "__idata, __xdata, __code), interrupt functions and the sdas8051 assembler.\n"
    "    The ucsim manual: s51, the 8051 simulator that comes with SDCC (Debian: sdcc-ucsim), "
    "runs a program without a chip.\n\n"
    "The chips\n"
    "    The data sheet and user manual of your chip's maker for the exact model: pins, "
    "special function registers, option bytes and electrical limits.\n"
    "    In this program: \"Header File\" (the special function registers of each series), "
    "\"Demo Code\" (small programs in C and assembly, for Keil C51 and SDCC), \"Instruction\" "
    "(the instruction set with its clocks per instruction), \"Package\" (pin-outs), "
    "\"Notice\" and \"F/W Remark\".\n",
    "参考书目\n\n"
    "8051 内核\n"
    "    Intel, \"MCS 51 Microcontroller Family User's Manual\": 对内核、指令系统、定时器和串口的"
    "原始说明。\n"
    "    M. A. Mazidi, J. G. Mazidi, R. D. McKinlay, \"The 8051 Microcontroller and Embedded "
    "Systems: Using Assembly and C\" (Prentice Hall)。\n"
    "    I. S. MacKenzie, \"The 8051 Microcontroller\" (Prentice Hall)。\n"
    "    K. J. Ayala, \"The 8051 Microcontroller: Architecture, Programming, and "
    "Applications\"。\n\n"
    "SDCC, 免费的 8051 C 编译器\n"
    "    \"SDCC Compiler User Guide\": 随 SDCC 提供 (Debian: 软件包 sdcc-doc), 也可在 SDCC "
    "项目网站上找到; 说明存储模式、存储类型 (__data, __idata, __xdata, __code)、中断函数和 "
    "sdas8051 汇编器。\n"
    "    ucsim 手册: s51 是随 SDCC 提供的 8051 模拟器 (Debian: sdcc-ucsim), 不用芯片即可运行"
    "程序。\n\n"
    "芯片\n"
    "    芯片厂商为具体型号提供的数据手册和用户手册: 引脚、特殊功能寄存器、选项字节和电气"
    "极限。\n"
    "    本程序中: \"头文件\" (各系列的特殊功能寄存器), \"范例程序\" (C 和汇编小程序, 适用于 "
    "Keil C51 和 SDCC), \"指令表\" (指令系统及每条指令的时钟数), \"封装脚位\" (引脚图), "
    "\"重要说明\" 和 \"固件版本备注\"。\n"};

}  // namespace vor
