/*
 * Holds the report's text pairs as constants. The report code picks one of two neighbouring texts
 * by an option bit, or fills a format with decoded values. Both languages of a format receive the
 * same arguments, so a placeholder changed in one must be changed in the other and at the call: %d
 * takes an int, %.3f a double, %s a C string. The texts carry their own line breaks, since the
 * collector adds none.
 */
#pragma once
// The option report's lines, English and Chinese, exactly as the log shows them (misspellings
// included: chips' users search logs for these texts).
#include "support/MessagePair.h"

namespace vor::report_texts {

// Layout A prints this for a set bit, layout B for a clear one, so the pair itself fixes no
// polarity.
inline constexpr MessagePair kT1{"  . System use 12T mode\r\n",
                                 "  . 系统频率为12T(单倍速)模式\r\n"};
inline constexpr MessagePair kT2{"  . System use 6T(double speed) mode\r\n",
                                 "  . 系统频率为6T(双倍速)模式\r\n"};
inline constexpr MessagePair kT3{"  . The gain of oscillator is full\r\n",
                                 "  . 振荡器的放大增益不降低\r\n"};
inline constexpr MessagePair kT4{"  . The gain of oscillator is 1/2\r\n",
                                 "  . 振荡器的放大增益降低为1/2\r\n"};
inline constexpr MessagePair kT5{
    "  . Any reset source can stop WatchDog if WatchDog timer is running\r\n",
    "  . 当看门狗启动后,任何复位都可停止看门狗\r\n"};
inline constexpr MessagePair kT6{
    "  . Can stop WatchDog only after power-down if WatchDog timer is running\r\n",
    "  . 当看门狗启动后,只有MCU断电后看门狗才停止\r\n"};
inline constexpr MessagePair kT7{"  . Internal XRAM is ENABLE\r\n", "  . MCU内部的扩展RAM可用\r\n"};
inline constexpr MessagePair kT8{"  . Internal XRAM is DISABLE\r\n",
                                 "  . MCU内部的扩展RAM不可用\r\n"};
// A set bit 5 in layout A keeps the ALE function; a clear one frees the pin as P4.5.
inline constexpr MessagePair kT9{"  . ALE pin behaves as ALE function pin\r\n",
                                 "  . ALE脚的功能选择仍然为ALE功能脚\r\n"};
inline constexpr MessagePair kT10{"  . ALE pin behaves as I/O pin (P4.5)\r\n",
                                  "  . ALE脚当作P4.5口使用\r\n"};
// Used by layouts A and C to E; layouts F to H make the download depend on P3.2 and P3.3 instead
// (T32, T33).
inline constexpr MessagePair kT11{"  . Do not detect the level of P1.0 and P1.1 next download\r\n",
                                  "  . P1.0和P1.1与下次下载无关\r\n"};
inline constexpr MessagePair kT12{"  . P1.0 and P1.1 need to be low for next download\r\n",
                                  "  . 下次P1.0和P1.1同时为低电平时才可下载\r\n"};
// Chosen by a set bit in layouts A and C to F, but by a clear bit in G and H, so check the call
// before reusing the pair.
inline constexpr MessagePair kT13{"  . Do not erase user EEPROM area at next download\r\n",
                                  "  . 下次下载用户程序时,不擦除用户EEPROM区\r\n"};
inline constexpr MessagePair kT14{"  . Erase user EEPROM area at next download\r\n",
                                  "  . 下次下载用户程序时,将用户EEPROM区一并擦除\r\n"};
// The Chinese text names the clock source after the next cold start, where the English one says
// current.
inline constexpr MessagePair kT15{
    "  . Current system clock source is external crystal oscillator\r\n",
    "  . 下次冷启动后系统时钟源为外部晶体振荡器\r\n"};
inline constexpr MessagePair kT16{"  . Current system clock source is internal IRC oscillator\r\n",
                                  "  . 下次冷启动后系统时钟源为内部IRC振荡器\r\n"};
// Goes with a set bit, so a watchdog byte of 0xFF reads as not started by hardware.
inline constexpr MessagePair kT17{"  . Hardware do not enable Watch-Dog-Timer\r\n",
                                  "  . 上电复位时,硬件不启动内部看门狗\r\n"};
inline constexpr MessagePair kT18{"  . Hardware enable Watch-Dog-Timer when power-on reset\r\n",
                                  "  . 上电复位时,由硬件自动启动内部看门狗\r\n"};
inline constexpr MessagePair kT19{"  . Watch-Dog-Timer continue count in idle mode\r\n",
                                  "  . 空闲状态时看门狗定时器继续计数\r\n"};
inline constexpr MessagePair kT20{"  . Watch-Dog-Timer stop count in idle mode\r\n",
                                  "  . 空闲状态时看门狗定时器停止计数\r\n"};
// The Chinese texts of T21 and T22 add that software cannot switch the watchdog off once it runs.
inline constexpr MessagePair kT21{"  . Program can modify the Watch-Dog-Timer scalar\r\n",
                                  "  . 启动看门狗后,软件可以修改分频数,但不能关闭看门狗\r\n"};
inline constexpr MessagePair kT22{"  . Program can NOT modify the Watch-Dog-Timer scalar\r\n",
                                  "  . 启动看门狗后,软件不能修改分频数,且不能关闭看门狗\r\n"};
inline constexpr MessagePair kT23{"  . Oscillator gain is HIGH\r\n", "  . 振荡器放大增益使能\r\n"};
inline constexpr MessagePair kT24{"  . Oscillator gain is LOW\r\n", "  . 不使能振荡器放大增益\r\n"};
// Shared by layout D and by families 10 and 22 of layout E. The 1.33V in T26 is fixed text, not a
// decoded value.
inline constexpr MessagePair kT25{"  . No low level detection on RESET2 pin\r\n",
                                  "  . RESET2引脚上无外部低压检测复位功能\r\n"};
inline constexpr MessagePair kT26{
    "  . MCU will reset when the level on RESET2 pin is under 1.33V\r\n",
    "  . 当RESET2引脚上的电压低于1.33V时芯片复位\r\n"};
// With bit 7 of byte 0 set, layouts D and F print this general delay, while G and H print the
// extra delay of T28.
inline constexpr MessagePair kT27{"  . Power-on reset, use the general power-on delay\r\n",
                                  "  . 上电复位时不增加额外的复位延时\r\n"};
inline constexpr MessagePair kT28{"  . Power-on reset, use the extra power-on delay\r\n",
                                  "  . 上电复位时增加额外的复位延时\r\n"};
inline constexpr MessagePair kT29{"  . RESET pin behaves as reset pin\r\n",
                                  "  . 复位引脚仍为复位脚\r\n"};
// Layout E's wording. T31 differs only in the English "I/O", so merging the two would change a
// logged text.
inline constexpr MessagePair kT30{"  . RESET pin behaves as IO pin\r\n",
                                  "  . 复位引脚用作普通I/O口\r\n"};
inline constexpr MessagePair kT31{"  . RESET pin behaves as I/O pin\r\n",
                                  "  . 复位引脚用作普通I/O口\r\n"};
inline constexpr MessagePair kT32{"  . Do not detect the level of P3.2 and P3.3 next download\r\n",
                                  "  . P3.2和P3.3与下次下载无关\r\n"};
inline constexpr MessagePair kT33{"  . P3.2 and P3.3 need to be low for next download\r\n",
                                  "  . 下次P3.2和P3.3同时为低电平时才可下载\r\n"};
// Layout F prints this for a set bit 6 of byte 1, layouts G and H for a clear one.
inline constexpr MessagePair kT34{"  . Reset while detect a Low-Voltage\r\n",
                                  "  . 检测到低压时复位\r\n"};
// The Chinese text spells out that the chip does not reset and raises a low-voltage interrupt
// instead.
inline constexpr MessagePair kT35{"  . Interrupt while detect a Low-Voltage\r\n",
                                  "  . 检测到低压时不复位,而产生低压中断\r\n"};
inline constexpr MessagePair kT36{"  . Inhibit EEPROM operation under Low-Voltage\r\n",
                                  "  . 低压时不能进行EEPROM操作\r\n"};
inline constexpr MessagePair kT37{"  . Permit EEPROM operation under Low-Voltag\r\n",
                                  "  . 低压时可以进行EEPROM操作\r\n"};
// Goes with a set bit 2 of the condition byte; a clear bit means port pins control RS485.
inline constexpr MessagePair kT38{"  . Do not control 485 at next download\r\n",
                                  "  . 下次下载用户程序时,没有相关的端口控制485\r\n"};
inline constexpr MessagePair kT39{"  . Use IO control 485 at next download\r\n",
                                  "  . 下次下载用户程序时,使用相关的端口控制485\r\n"};
// Layout G prints this pair for any firmware, layout H only from 7.2 on.
inline constexpr MessagePair kT40{"  . Do not check user password next download\r\n",
                                  "  . 下次下载时不需要校验下载口令\r\n"};
inline constexpr MessagePair kT41{"  . Need check user password next download\r\n",
                                  "  . 下次下载时需要输入正确的下载口令才可下载\r\n"};
// The switch is bit 4 of byte 0 in layout G and bit 6 in layout H.
inline constexpr MessagePair kT42{"  . TXD pin singal source come from RXD\r\n",
                                  "  . TXD脚直通输出RXD脚的电平\r\n"};
inline constexpr MessagePair kT43{"  . TXD is independent IO\r\n",
                                  "  . TXD与RXD为相互独立的IO\r\n"};
inline constexpr MessagePair kT44{"  . TXD pin as PUSH-PULL mode after reset\r\n",
                                  "  . 芯片复位后,TXD脚为强推挽输出\r\n"};
inline constexpr MessagePair kT45{"  . TXD pin as quasi-bidirectional mode after reset\r\n",
                                  "  . 芯片复位后,TXD脚为弱上拉双向口\r\n"};
// Layout G uses this pair for its one family, layout H for those other than 35, 41, 42 and 43,
// which drive another pin.
inline constexpr MessagePair kT46{"  . P2.0 output HIGH level after reset\r\n",
                                  "  . 芯片复位后,P2.0输出高电平\r\n"};
inline constexpr MessagePair kT47{"  . P2.0 output LOW level after reset\r\n",
                                  "  . 芯片复位后,P2.0输出低电平\r\n"};
// For families 35 and 41, read from the same bit 3 of byte 0 as T46 and T47.
inline constexpr MessagePair kT48{"  . P3.3 output HIGH level after reset\r\n",
                                  "  . 芯片复位后,P3.3输出高电平\r\n"};
inline constexpr MessagePair kT49{"  . P3.3 output LOW level after reset\r\n",
                                  "  . 芯片复位后,P3.3输出低电平\r\n"};
// Takes MHz, not Hz: 11059200 Hz is passed as 11.0592 and prints as 11.059MHz.
inline constexpr MessagePair kV1{"  . Current clock frequency: %.3fMHz\r\n",
                                 "  . 当前的时钟频率: %.3fMHz\r\n"};
// Differs from V2b in the Chinese text only; layout F uses this one, layouts G and H use V2b.
inline constexpr MessagePair kV2{"  . IRC frequency: %.3fMHz\r\n",
                                 "  . 当前的振荡器的频率: %.3fMHz\r\n"};
inline constexpr MessagePair kV2b{"  . IRC frequency: %.3fMHz\r\n",
                                  "  . 内部IRC振荡器的频率: %.3fMHz\r\n"};
// Stands in for V2b when the frequency is 0xFFFFFFFF.
inline constexpr MessagePair kV3{"  . IRC is unadjusted\r\n", "  . 内部振荡器的频率未调节\r\n"};
inline constexpr MessagePair kV4{"  . Wakeup Timer frequency: %.3fKHz\r\n",
                                 "  . 掉电唤醒定时器的频率: %.3fKHz\r\n"};
// The Chinese text speaks of a reset threshold, while V5b speaks of detection: in the layouts that
// use V5b a low voltage may interrupt instead of resetting.
inline constexpr MessagePair kV5{"  . Thresh voltage level of the built-in LVD : %s\r\n",
                                 "  . 低压复位门槛电压 : %s\r\n"};
inline constexpr MessagePair kV5b{"  . Thresh voltage level of the built-in LVD : %s\r\n",
                                  "  . 低压检测门槛电压 : %s\r\n"};
// The number is a power of two from 2 to 256, already computed from the stored bits.
inline constexpr MessagePair kV6{"  . Watch-Dog-Timer pre-scalar : %d\r\n",
                                 "  . 上电自动启动内部看门狗时的预分频数为 : %d\r\n"};
// Printed for families 12, 13, 24 and 25 with 4096, 8192, 16384 or 32768.
inline constexpr MessagePair kV7{"  . Waiting for oscillator stable : %d\r\n",
                                 "  . 等待系统振荡器稳定的时钟数为 : %d \r\n"};
inline constexpr MessagePair kV8{"  . CPU-Core supply level : %s\r\n",
                                 "  . CPU-Core最高工作电压 : %s\r\n"};
// Has no line break at its end; the one that opens V10 finishes the line. Text put between the two
// would run on behind the ID.
inline constexpr MessagePair kV9{"\r\n  . MCU ID : %02X%02X%02X%02X%02X%02X%02X",
                                 "\r\n  . 芯片出厂序列号 : %02X%02X%02X%02X%02X%02X%02X"};
// The leading break ends the ID line, or leaves a blank line when no ID was printed.
inline constexpr MessagePair kV10{"\r\n  . MCU type: %s\r\n", "\r\n  单片机型号: %s\r\n"};
// Version 0x72 with third part 5 and letter 'C' prints as 7.2.5C; with third part 0, V11b gives
// 7.2C.
inline constexpr MessagePair kV11{"  F/W version: %d.%d.%d%c\r\n", "  固件版本号: %d.%d.%d%c\r\n"};
inline constexpr MessagePair kV11b{"  F/W version: %d.%d%c\r\n", "  固件版本号: %d.%d%c\r\n"};
// V12 to V14 are printed together, and only when trimming ran and gave a nonzero frequency.
inline constexpr MessagePair kV12{"\r\n  . Set frequency: %.3fMHz\r\n",
                                  "\r\n  . 用户设定频率: %.3fMHz\r\n"};
inline constexpr MessagePair kV13{"  . Adjusted frequency: %.3fMHz\r\n",
                                  "  . 调节后的频率: %.3fMHz\r\n"};
// The value is already in percent: 0.25 prints as 0.250%. The doubled sign yields a single one.
inline constexpr MessagePair kV14{"  . Trim error: %.3f%%\r\n", "  . 频率调节误差: %.3f%%\r\n"};
// T46/T47 for family numbers 42 and 43, whose pin is P1.0.
inline constexpr MessagePair kT46P10{"  . P1.0 output HIGH level after reset\r\n",
                                     "  . 芯片复位后,P1.0输出高电平\r\n"};
inline constexpr MessagePair kT47P10{"  . P1.0 output LOW level after reset\r\n",
                                     "  . 芯片复位后,P1.0输出低电平\r\n"};

}  // namespace vor::report_texts
