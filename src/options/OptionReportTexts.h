#pragma once
// The option report's lines, English and Chinese, exactly as the log shows them (misspellings
// included: chips' users search logs for these texts).
#include "support/MessagePair.h"

namespace vor::report_texts {

inline constexpr MessagePair kReport12TMode{"  . System use 12T mode\r\n",
                                            "  . 系统频率为12T(单倍速)模式\r\n"};
inline constexpr MessagePair kReport6TMode{"  . System use 6T(double speed) mode\r\n",
                                           "  . 系统频率为6T(双倍速)模式\r\n"};
inline constexpr MessagePair kReportOscillatorGainFull{"  . The gain of oscillator is full\r\n",
                                                       "  . 振荡器的放大增益不降低\r\n"};
inline constexpr MessagePair kReportOscillatorGainHalf{"  . The gain of oscillator is 1/2\r\n",
                                                       "  . 振荡器的放大增益降低为1/2\r\n"};
inline constexpr MessagePair kReportAnyResetStopsWatchdog{
    "  . Any reset source can stop WatchDog if WatchDog timer is running\r\n",
    "  . 当看门狗启动后,任何复位都可停止看门狗\r\n"};
inline constexpr MessagePair kReportOnlyPowerDownStopsWatchdog{
    "  . Can stop WatchDog only after power-down if WatchDog timer is running\r\n",
    "  . 当看门狗启动后,只有MCU断电后看门狗才停止\r\n"};
inline constexpr MessagePair kReportXramEnabled{"  . Internal XRAM is ENABLE\r\n",
                                                "  . MCU内部的扩展RAM可用\r\n"};
inline constexpr MessagePair kReportXramDisabled{"  . Internal XRAM is DISABLE\r\n",
                                                 "  . MCU内部的扩展RAM不可用\r\n"};
inline constexpr MessagePair kReportAleAsAle{"  . ALE pin behaves as ALE function pin\r\n",
                                             "  . ALE脚的功能选择仍然为ALE功能脚\r\n"};
inline constexpr MessagePair kReportAleAsIo{"  . ALE pin behaves as I/O pin (P4.5)\r\n",
                                            "  . ALE脚当作P4.5口使用\r\n"};
inline constexpr MessagePair kReportP10P11Unchecked{
    "  . Do not detect the level of P1.0 and P1.1 next download\r\n",
    "  . P1.0和P1.1与下次下载无关\r\n"};
inline constexpr MessagePair kReportP10P11LowToDownload{
    "  . P1.0 and P1.1 need to be low for next download\r\n",
    "  . 下次P1.0和P1.1同时为低电平时才可下载\r\n"};
inline constexpr MessagePair kReportEepromKept{
    "  . Do not erase user EEPROM area at next download\r\n",
    "  . 下次下载用户程序时,不擦除用户EEPROM区\r\n"};
inline constexpr MessagePair kReportEepromErased{
    "  . Erase user EEPROM area at next download\r\n",
    "  . 下次下载用户程序时,将用户EEPROM区一并擦除\r\n"};
inline constexpr MessagePair kReportClockExternalCrystal{
    "  . Current system clock source is external crystal oscillator\r\n",
    "  . 下次冷启动后系统时钟源为外部晶体振荡器\r\n"};
inline constexpr MessagePair kReportClockInternalIrc{
    "  . Current system clock source is internal IRC oscillator\r\n",
    "  . 下次冷启动后系统时钟源为内部IRC振荡器\r\n"};
inline constexpr MessagePair kReportWatchdogNotStartedByHardware{
    "  . Hardware do not enable Watch-Dog-Timer\r\n", "  . 上电复位时,硬件不启动内部看门狗\r\n"};
inline constexpr MessagePair kReportWatchdogStartedAtPowerOn{
    "  . Hardware enable Watch-Dog-Timer when power-on reset\r\n",
    "  . 上电复位时,由硬件自动启动内部看门狗\r\n"};
inline constexpr MessagePair kReportWatchdogCountsInIdle{
    "  . Watch-Dog-Timer continue count in idle mode\r\n",
    "  . 空闲状态时看门狗定时器继续计数\r\n"};
inline constexpr MessagePair kReportWatchdogStopsInIdle{
    "  . Watch-Dog-Timer stop count in idle mode\r\n", "  . 空闲状态时看门狗定时器停止计数\r\n"};
inline constexpr MessagePair kReportWatchdogScalarChangeable{
    "  . Program can modify the Watch-Dog-Timer scalar\r\n",
    "  . 启动看门狗后,软件可以修改分频数,但不能关闭看门狗\r\n"};
inline constexpr MessagePair kReportWatchdogScalarLocked{
    "  . Program can NOT modify the Watch-Dog-Timer scalar\r\n",
    "  . 启动看门狗后,软件不能修改分频数,且不能关闭看门狗\r\n"};
inline constexpr MessagePair kReportOscillatorGainHigh{"  . Oscillator gain is HIGH\r\n",
                                                       "  . 振荡器放大增益使能\r\n"};
inline constexpr MessagePair kReportOscillatorGainLow{"  . Oscillator gain is LOW\r\n",
                                                      "  . 不使能振荡器放大增益\r\n"};
inline constexpr MessagePair kReportReset2NoLowVoltageReset{
    "  . No low level detection on RESET2 pin\r\n", "  . RESET2引脚上无外部低压检测复位功能\r\n"};
inline constexpr MessagePair kReportReset2ResetsBelow1V33{
    "  . MCU will reset when the level on RESET2 pin is under 1.33V\r\n",
    "  . 当RESET2引脚上的电压低于1.33V时芯片复位\r\n"};
inline constexpr MessagePair kReportPowerOnDelayGeneral{
    "  . Power-on reset, use the general power-on delay\r\n",
    "  . 上电复位时不增加额外的复位延时\r\n"};
inline constexpr MessagePair kReportPowerOnDelayExtra{
    "  . Power-on reset, use the extra power-on delay\r\n", "  . 上电复位时增加额外的复位延时\r\n"};
inline constexpr MessagePair kReportResetPinAsReset{"  . RESET pin behaves as reset pin\r\n",
                                                    "  . 复位引脚仍为复位脚\r\n"};
// Layout E writes "IO"; the later layouts "I/O". Both are kept: logs are searched for them.
inline constexpr MessagePair kReportResetPinAsIoEarly{"  . RESET pin behaves as IO pin\r\n",
                                                      "  . 复位引脚用作普通I/O口\r\n"};
inline constexpr MessagePair kReportResetPinAsIo{"  . RESET pin behaves as I/O pin\r\n",
                                                 "  . 复位引脚用作普通I/O口\r\n"};
inline constexpr MessagePair kReportP32P33Unchecked{
    "  . Do not detect the level of P3.2 and P3.3 next download\r\n",
    "  . P3.2和P3.3与下次下载无关\r\n"};
inline constexpr MessagePair kReportP32P33LowToDownload{
    "  . P3.2 and P3.3 need to be low for next download\r\n",
    "  . 下次P3.2和P3.3同时为低电平时才可下载\r\n"};
inline constexpr MessagePair kReportLowVoltageResets{"  . Reset while detect a Low-Voltage\r\n",
                                                     "  . 检测到低压时复位\r\n"};
inline constexpr MessagePair kReportLowVoltageInterrupts{
    "  . Interrupt while detect a Low-Voltage\r\n", "  . 检测到低压时不复位,而产生低压中断\r\n"};
inline constexpr MessagePair kReportLowVoltageEepromInhibited{
    "  . Inhibit EEPROM operation under Low-Voltage\r\n", "  . 低压时不能进行EEPROM操作\r\n"};
inline constexpr MessagePair kReportLowVoltageEepromPermitted{
    "  . Permit EEPROM operation under Low-Voltag\r\n", "  . 低压时可以进行EEPROM操作\r\n"};
inline constexpr MessagePair kReportRs485NotControlled{
    "  . Do not control 485 at next download\r\n",
    "  . 下次下载用户程序时,没有相关的端口控制485\r\n"};
inline constexpr MessagePair kReportRs485Controlled{
    "  . Use IO control 485 at next download\r\n",
    "  . 下次下载用户程序时,使用相关的端口控制485\r\n"};
inline constexpr MessagePair kReportPasswordNotChecked{
    "  . Do not check user password next download\r\n", "  . 下次下载时不需要校验下载口令\r\n"};
inline constexpr MessagePair kReportPasswordChecked{
    "  . Need check user password next download\r\n",
    "  . 下次下载时需要输入正确的下载口令才可下载\r\n"};
inline constexpr MessagePair kReportTxdFollowsRxd{"  . TXD pin singal source come from RXD\r\n",
                                                  "  . TXD脚直通输出RXD脚的电平\r\n"};
inline constexpr MessagePair kReportTxdIndependent{"  . TXD is independent IO\r\n",
                                                   "  . TXD与RXD为相互独立的IO\r\n"};
inline constexpr MessagePair kReportTxdPushPull{"  . TXD pin as PUSH-PULL mode after reset\r\n",
                                                "  . 芯片复位后,TXD脚为强推挽输出\r\n"};
inline constexpr MessagePair kReportTxdQuasiBidirectional{
    "  . TXD pin as quasi-bidirectional mode after reset\r\n",
    "  . 芯片复位后,TXD脚为弱上拉双向口\r\n"};
inline constexpr MessagePair kReportP20High{"  . P2.0 output HIGH level after reset\r\n",
                                            "  . 芯片复位后,P2.0输出高电平\r\n"};
inline constexpr MessagePair kReportP20Low{"  . P2.0 output LOW level after reset\r\n",
                                           "  . 芯片复位后,P2.0输出低电平\r\n"};
inline constexpr MessagePair kReportP33High{"  . P3.3 output HIGH level after reset\r\n",
                                            "  . 芯片复位后,P3.3输出高电平\r\n"};
inline constexpr MessagePair kReportP33Low{"  . P3.3 output LOW level after reset\r\n",
                                           "  . 芯片复位后,P3.3输出低电平\r\n"};
inline constexpr MessagePair kReportClockFrequency{"  . Current clock frequency: %.3fMHz\r\n",
                                                   "  . 当前的时钟频率: %.3fMHz\r\n"};
// The same English twice: in Chinese layout F names the oscillator, G and H the internal IRC.
inline constexpr MessagePair kReportOscillatorFrequency{"  . IRC frequency: %.3fMHz\r\n",
                                                        "  . 当前的振荡器的频率: %.3fMHz\r\n"};
inline constexpr MessagePair kReportIrcFrequency{"  . IRC frequency: %.3fMHz\r\n",
                                                 "  . 内部IRC振荡器的频率: %.3fMHz\r\n"};
inline constexpr MessagePair kReportIrcUnadjusted{"  . IRC is unadjusted\r\n",
                                                  "  . 内部振荡器的频率未调节\r\n"};
inline constexpr MessagePair kReportWakeupTimerFrequency{"  . Wakeup Timer frequency: %.3fKHz\r\n",
                                                         "  . 掉电唤醒定时器的频率: %.3fKHz\r\n"};
// The same English twice: in Chinese the level resets (layouts C, E) or is detected (F, G, H).
inline constexpr MessagePair kReportLvrThreshold{
    "  . Thresh voltage level of the built-in LVD : %s\r\n", "  . 低压复位门槛电压 : %s\r\n"};
inline constexpr MessagePair kReportLvdThreshold{
    "  . Thresh voltage level of the built-in LVD : %s\r\n", "  . 低压检测门槛电压 : %s\r\n"};
inline constexpr MessagePair kReportWatchdogPrescaler{
    "  . Watch-Dog-Timer pre-scalar : %d\r\n", "  . 上电自动启动内部看门狗时的预分频数为 : %d\r\n"};
inline constexpr MessagePair kReportOscillatorStableClocks{
    "  . Waiting for oscillator stable : %d\r\n", "  . 等待系统振荡器稳定的时钟数为 : %d \r\n"};
inline constexpr MessagePair kReportCpuCoreLevel{"  . CPU-Core supply level : %s\r\n",
                                                 "  . CPU-Core最高工作电压 : %s\r\n"};
inline constexpr MessagePair kReportChipId{"\r\n  . MCU ID : %02X%02X%02X%02X%02X%02X%02X",
                                           "\r\n  . 芯片出厂序列号 : %02X%02X%02X%02X%02X%02X%02X"};
inline constexpr MessagePair kReportModel{"\r\n  . MCU type: %s\r\n", "\r\n  单片机型号: %s\r\n"};
inline constexpr MessagePair kReportFirmwareThreePart{"  F/W version: %d.%d.%d%c\r\n",
                                                      "  固件版本号: %d.%d.%d%c\r\n"};
inline constexpr MessagePair kReportFirmwareTwoPart{"  F/W version: %d.%d%c\r\n",
                                                    "  固件版本号: %d.%d%c\r\n"};
inline constexpr MessagePair kReportSetFrequency{"\r\n  . Set frequency: %.3fMHz\r\n",
                                                 "\r\n  . 用户设定频率: %.3fMHz\r\n"};
inline constexpr MessagePair kReportAdjustedFrequency{"  . Adjusted frequency: %.3fMHz\r\n",
                                                      "  . 调节后的频率: %.3fMHz\r\n"};
inline constexpr MessagePair kReportTrimError{"  . Trim error: %.3f%%\r\n",
                                              "  . 频率调节误差: %.3f%%\r\n"};
// The P2.0 pin-state lines for family numbers 42 and 43, whose pin is P1.0.
inline constexpr MessagePair kReportP10High{"  . P1.0 output HIGH level after reset\r\n",
                                            "  . 芯片复位后,P1.0输出高电平\r\n"};
inline constexpr MessagePair kReportP10Low{"  . P1.0 output LOW level after reset\r\n",
                                           "  . 芯片复位后,P1.0输出低电平\r\n"};

}  // namespace vor::report_texts
