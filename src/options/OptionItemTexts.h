/*
 * Holds the texts as compile-time pairs, English first and Chinese second: kLabel constants are
 * the short captions, kTip constants the longer explanations. There is no logic here; choosing the
 * language and joining a label to its tip is left to the code that uses them. Several items have
 * more than one variant, often differing in a single line or number, so a change of wording may
 * have to be repeated in the sibling constants. Being inline constexpr, the constants can be
 * included by several source files without clashing definitions.
 */
#pragma once
// Labels and tooltips of the option panel's items, English and Chinese, exactly as the panel
// shows them. Used by the item tables; kept apart so the tables stay readable.
#include "support/MessagePair.h"

namespace vor::option_texts {

inline constexpr MessagePair kLabelIrcFrequency{"Input IRC frequency for the user program",
                                                "输入用户程序运行时的IRC频率"};
// HardwareOptions::fastDownload() reads this choice from bit 0 of byte 15. A blank record holds
// 0xFD there, so the bit is set and assumedClockHz() returns 22118400 rather than 11059200.
inline constexpr MessagePair kLabelFastDownload{"Using fast download mode", "使用快速下载模式"};
inline constexpr MessagePair kLabelLongerPowerOn{"Enable longer power-on-reset latency",
                                                 "上电复位使用较长延时"};
// Ticked means the pin gives up its reset function. Two tips explain the choice, kTipResetPinIo
// and kTipResetPinIoEarly.
inline constexpr MessagePair kLabelResetPinIo{"RESET pin used as I/O port", "复位脚用作I/O口"};
// The part in brackets matters: a low-voltage event leads either to a reset or to an interrupt, so
// ticking the box takes the interrupt away from the user program.
inline constexpr MessagePair kLabelLowVoltageReset{
    "Enable Low-Voltage reset (no Low-Voltage interrupt)", "允许低压复位(禁止低压中断)"};
// Not interchangeable with the next label: this level is the one at which the chip resets, while
// crossing the detect level may instead raise an interrupt, depending on the low-voltage reset
// choice.
inline constexpr MessagePair kLabelLvrLevel{"LVR reset level", "低压复位电压"};
inline constexpr MessagePair kLabelLvdLevel{"LVD detect level", "低压检测电压"};
inline constexpr MessagePair kLabelInhibitEeprom{"Inhibit EEPROM operation under Low-Voltage",
                                                 "低压时禁止EEPROM操作"};
inline constexpr MessagePair kLabelWatchdogAtPowerOn{"Hardware enable WDT after power-on-reset",
                                                     "上电复位时由硬件自动启动看门狗"};
inline constexpr MessagePair kLabelWatchdogPrescaler{"Watch-Dog-Timer prescaler",
                                                     "看门狗定时器分频系数"};
// The value is a number of clocks, not a time, so the same setting waits half as long when the
// oscillator runs twice as fast.
inline constexpr MessagePair kLabelOscillatorStable{
    "Clocks to wait for the oscillator to be stable", "等待系统振荡器稳定的时钟数"};
inline constexpr MessagePair kLabelWatchdogIdleStop{"WDT stop count while MCU in idle mode",
                                                    "空闲状态时停止看门狗计数"};
// The condition applies from the next cold start, not to the download that sets it. From then on
// both pins have to be held low before the chip accepts a program.
inline constexpr MessagePair kLabelP32P33{"Next time can program only when P3.2 && P3.3 are LOW",
                                          "下次冷启动时,P3.2/P3.3为0/0才可下载程序"};
inline constexpr MessagePair kLabelP10P11{"Next time can program only when P1.0 && P1.1 are LOW",
                                          "下次冷启动时,P1.0/P1.1为0/0才可下载程序"};
// Ticked means more gain here, whereas in kLabelReduceGain ticked means less. The two labels
// describe opposite senses of a gain setting and must not be swapped.
inline constexpr MessagePair kLabelOscillatorGain{"Oscillator high gain (recommended above 12MHz)",
                                                  "振荡器放大增益(12M以上建议选择)"};
// The 1.33V threshold is written out in the label and again in both languages of kTipReset2, so
// the places have to change together.
inline constexpr MessagePair kLabelReset2{"Reset when the RESET2 pin is below 1.33V",
                                          "RESET2脚的电平低于1.33V时芯片复位"};
inline constexpr MessagePair kLabelAle{"ALE pin used as P4.5", "ALE脚用作P4.5口"};
inline constexpr MessagePair kLabelWatchdogPowerDown{"Stop WatchDog only after power-down",
                                                     "只有断电才可停止看门狗"};
inline constexpr MessagePair kLabelDoubleSpeed{"Enable 6T(double-speed) mode",
                                               "使能6T(双倍速)模式"};
inline constexpr MessagePair kLabelReduceGain{"Reduce gain of the crystal oscillator",
                                              "降低振荡器的放大增益"};
inline constexpr MessagePair kLabelXram{"Enable internal XRAM", "内部扩展RAM可用"};
// The label speaks of test parameters only. The Chinese text of kTipResetCode adds that a software
// reset instruction is stored along with them, which is where the word in the constant's name fits
// in.
inline constexpr MessagePair kLabelResetCode{
    "Add test parameters at the end of code area (BandGap voltage, 32K power-down wake-up timer "
    "frequency, 24M and 11.0592M IRC settings)",
    "在程序区的结束处添加重要测试参数(包括BandGap电压,"
    "32K掉电唤醒定时器频率,24M和11.0592M内部IRC设定参数)"};
// HardwareOptions::addIdOrResetCode() serves both this choice and the reset code one from bit 1 of
// byte 15; the option layout decides which meaning applies. The bit is clear in a blank record
// (0xFD), so nothing is added by default.
inline constexpr MessagePair kLabelAddId{"Add MCU ID at the end of code area",
                                         "在代码区的最后添加ID号"};
// The unticked state is spelled out because it also selects something, the external oscillator,
// rather than just switching a feature off.
inline constexpr MessagePair kLabelClockSource{
    "Use the internal IRC clock (unchecked: external oscillator)",
    "选择使用内部IRC时钟(不选为外部时钟)"};
// "This time" sets the fill choices apart from the erase ones, which speak of the next download.
// HardwareOptions::fillEeprom00() is true when bit 2 of byte 15 is clear, so the blank value 0xFD,
// with that bit set, means no fill.
inline constexpr MessagePair kLabelFill00{"Fill all EEPROM with 00 this time",
                                          "本次将EEPROM区域全部填充为00"};
// Read from a different bit than the 00 fill (bit 3 of byte 15, again on when clear). The two are
// therefore independent in the record, and neither text says what ticking both would do.
inline constexpr MessagePair kLabelFillFF{"Fill all EEPROM with FF this time",
                                          "本次将EEPROM区域全部填充为FF"};
// For layout H the chip reports this level outside its option bytes; toPanelForm copies
// cpuCoreLevel into byte 8 to give it the panel's form.
inline constexpr MessagePair kLabelCpuCore{"Select CPU-Core supply level",
                                           "选择CPU-Core最高工作电压"};
// HardwareOptions::codeFillValue() knows two values: 0x00 when bit 4 of byte 15 is set, as in a
// blank record, and 0xFF when it is clear.
inline constexpr MessagePair kLabelFillCodeSpace{"Fill data to space area",
                                                 "选择Flash空白区域的填充值"};
// Takes effect at the download after this one, since it is an option the chip keeps. Layouts G and
// H keep the bit inverted, and toPanelForm flips it so that the panel sees one sense.
inline constexpr MessagePair kLabelErase{"Erase all EEPROM data next time program code",
                                         "下次下载用户程序时擦除用户EEPROM区"};
// Differs from kLabelErase in what the EEPROM holds afterwards: 0 here, while the plain erase text
// promises no value. Pair it with kTipEraseClear0, which makes the same promise.
inline constexpr MessagePair kLabelEraseClear0{
    "Erase all EEPROM data and clear to 0 next time program code",
    "下次下载用户程序时擦除用户EEPROM区并清0"};
inline constexpr MessagePair kLabelPushPullP31{"P3.1 pin as PUSH-PULL mode",
                                               "P3.1是否为强推挽输出"};
inline constexpr MessagePair kLabelPushPullP37{"P3.7 pin as PUSH-PULL mode",
                                               "P3.7是否为强推挽输出"};
// Word for word the same as kLabelUartSwitchShort in both languages, so edit the two together.
inline constexpr MessagePair kLabelUartSwitch{
    "Switch UART1 [RxD,TxD] from [P3.0,P3.1] to [P3.6,P3.7]",
    "串口1数据线[RxD,TxD]从[P3.0,P3.1]切换到[P3.6,P3.7]"};
inline constexpr MessagePair kLabelEpwm{"Set EPWM ports as open-drain after MCU reset",
                                        "芯片复位后是否将PWM相关的端口设置为开漏模式"};
// kTipUserEeprom repeats this text unchanged, so the tooltip tells the user nothing beyond the
// label.
inline constexpr MessagePair kLabelUserEeprom{"Set user EEPROM size", "设置用户EEPROM大小"};
// The limits are plain text and enforce nothing. If the accepted input range changes, both
// languages here must be changed by hand.
inline constexpr MessagePair kTipIrcFrequency{
    "Select the internal oscillator frequency \r\nthat the user program is running next time, "
    "\r\ncan be input directly\r\nInput range : 4MHz ~ 35MHz",
    "选择下次用户程序运行时的内部振荡器的频率,可以直接输入\r\n输入范围 : 4MHz ~ 35MHz"};
// Sets the pattern most choice tips follow: a title, then one line for the ticked and one for the
// unticked state, parted by \r\n. "Choice" is padded with four spaces and "No-Choice" with one, so
// that both take ten characters before the colon, which lines up in a fixed-width font.
inline constexpr MessagePair kTipFastDownload{
    "Whether to use the faster speed of the internal oscillator frequency for download \r\n  "
    "Choice    : Use a faster speed of the internal oscillator frequency to download\r\n  "
    "No-Choice : Use a slower speed of the internal oscillator frequency to download",
    "是否使用较快速度的内部振荡器频率进行下载\r\n  选择 : 使用较快频率的内部振荡器\r\n  不选 : "
    "使用较慢频率的内部振荡器"};
inline constexpr MessagePair kTipP32P33{
    "P3.2 and P3.3 need to be low at the same time for the next download a program\r\n  Choice    "
    ": Yes, P3.2 and P3.3 need to be low at the same time\r\n  No-Choice : No, do not detect the "
    "level of P3.2 and P3.3 next download",
    "下次是否需要P3.2和P3.3同时为低电平时才可下载程序\r\n  选择 : "
    "P3.2和P3.3同时为低电平时才可下载\r\n  不选 : 下载时不检测P3.2和P3.3的电平"};
inline constexpr MessagePair kTipP10P11{
    "P1.1 and P1.1 need to be low at the same time for the next download a program\r\n  Choice    "
    ": Yes, P1.1 and P1.1 need to be low at the same time\r\n  No-Choice : No, do not detect the "
    "level of P1.1 and P1.1 next download",
    "下次是否需要P1.0和P1.1同时为低电平时才可下载程序\r\n  选择 : "
    "P1.0和P1.1同时为低电平时才可下载\r\n  不选 : 下载时不检测P1.0和P1.1的电平"};
// Has no firmware condition; kTipGainG2 is the same explanation for chips where the setting
// depends on the firmware version.
inline constexpr MessagePair kTipGainG1{
    "Oscillator gain selection\r\n  Choice    : High gain\r\n  No-Choice : Low gain",
    "振荡器放大增益选择\r\n  选择 : 使能放大增益\r\n  不选 : 不使能放大增益"};
// The firmware condition appears in both languages and has to stay in step. The English literal is
// split inside the padding after "Choice": three spaces end one piece and the fourth begins the
// next, so trimming either would move the colon.
inline constexpr MessagePair kTipGainG2{
    "Oscillator gain selection\r\n(Valid only for F/W version is v7.1.5.S or higher)\r\n  Choice   "
    " : High gain\r\n  No-Choice : Low gain",
    "振荡器放大增益选择\r\n(固件版本在7.1.5S及以上时有效)\r\n  选择 : 使能放大增益\r\n  不选 : "
    "不使能放大增益"};
inline constexpr MessagePair kTipReset2{
    "RESET2 low level detect\r\n  Choice    : MCU will reset when the level on RESET2 pin is under "
    "1.33V\r\n  No-Choice : No low level detection",
    "RESET2引脚的低压检测功能\r\n  选择 : 当引脚上的电压低于1.33V时芯片复位\r\n  不选 : "
    "无外部低压检测复位功能"};
inline constexpr MessagePair kTipAle{
    "What part the ALE pin play\r\n  Choice    : ALE pin behaves as I/O pin (P4.5)\r\n  No-Choice "
    ": ALE pin behaves as ALE function pin",
    "ALE脚的功能选择\r\n  选择 : ALE当作P4.5口使用\r\n  不选 : 仍然为ALE功能脚"};
// The unticked state is the forgiving one: any reset stops the watchdog. When ticked, a running
// watchdog survives a press of the reset pin, and a program that does not service it keeps being
// reset until power is removed.
inline constexpr MessagePair kTipWatchdogPowerDown{
    "How to stop WatchDog after enable WatchDog timer\r\n  Choice    : Only after power-down\r\n  "
    "No-Choice : All reset include powen-on or reset pin etc.",
    "当用户使能看门狗定时器后,如何停止看门狗\r\n  选择 : 只有MCU断电后看门狗才停止\r\n  不选 : "
    "任何复位都可停止看门狗"};
inline constexpr MessagePair kTipDoubleSpeed{
    "Whether enable double speed frequency\r\n  Choice    : Yes, 6T(double speed) mode is "
    "enable\r\n  No-Choice : No, system use 12T mode",
    "系统频率是否加倍\r\n  选择 : 采用6T(双倍速)模式\r\n  不选 : 不加被,采用12T(单倍速)模式"};
// The English text equals that of kTipDoubleSpeed. Only the Chinese one has an extra line, warning
// that a chip once set to 6T returns to 12T only after a programmer has erased it completely.
// Choosing the wrong variant would hide that from the user.
inline constexpr MessagePair kTipDoubleSpeedOnly{
    "Whether enable double speed frequency\r\n  Choice    : Yes, 6T(double speed) mode is "
    "enable\r\n  No-Choice : No, system use 12T mode",
    "系统频率是否加倍\r\n  选择 : 采用6T(双倍速)模式\r\n  不选 : 不加被,采用12T(单倍速)模式\r\n  "
    "注意 : 一旦烧录为6T模式,必须使用编程器擦除整个芯片才可恢复为12T模式"};
// The recommendation turns at 16 MHz: a 12 MHz crystal suits the ticked half gain, a 24 MHz one
// the unticked full gain. The Chinese text also gives the reason for reducing it, lower power
// consumption.
inline constexpr MessagePair kTipReduceGain{
    "Oscillator gain selection\r\n  Choice    : 1/2 gain (Recommend while frequency is lower then "
    "16M)\r\n  No-Choice : full gain (Recommend while frequency is higher then 16M)",
    "是否降低振荡器的放大增益来降低功耗\r\n  选择 : 使用1/2增益(建议16M以下使用)\r\n  不选 : "
    "放大增益不降低(建议16M以上使用)"};
inline constexpr MessagePair kTipXram{
    "Whether enable internal XRAM\r\n  Choice    : Enable\r\n  No-Choice : Disable",
    "是否使用MCU内部的扩展RAM\r\n  选择 : 内部扩展RAM可用\r\n  不选 : 内部扩展RAM不可用"};
inline constexpr MessagePair kTipLongerPowerOn{
    "Power-on reset, whether need the extra power-on delay or not\r\n  Choice    : Yes, need the "
    "extra power-on delay\r\n  No-Choice : No, use the general power-on delay",
    "上电复位时,是否需要额外的复位延时\r\n  选择 : 需要额外的复位延时\r\n  不选 : "
    "使用一般长度的复位延时"};
inline constexpr MessagePair kTipResetPinIo{
    "What part the RESET pin play\r\n  Choice    : RESET pin behaves as I/O pin\r\n  No-Choice : "
    "RESET pin behaves as reset pin",
    "是否需要将复位引脚当作普通I/O口来使用\r\n  选择 : 复位引脚用作普通I/O口\r\n  不选 : "
    "复位引脚仍为复位脚"};
// Adds one line to the Chinese text of kTipResetPinIo: with the internal IRC in use, the pin has
// to remain a reset pin. The English text is the same in both constants.
inline constexpr MessagePair kTipResetPinIoEarly{
    "What part the RESET pin play\r\n  Choice    : RESET pin behaves as I/O pin\r\n  No-Choice : "
    "RESET pin behaves as reset pin",
    "是否需要将复位引脚当作普通I/O口来使用\r\n  选择 : 复位引脚用作普通I/O口\r\n  不选 : "
    "复位引脚仍为复位脚\r\n  注意:当使用内部IRC时必须为复位脚"};
inline constexpr MessagePair kTipLowVoltageReset{
    "Enable Low-Voltage Reset, controls reset or not while the Low-Voltage event\r\n  Choice    : "
    "Reset while detect a Low-Voltage\r\n  No-Choice : Interrupt while detect a Low-Voltage",
    "当电压低于设定的低压检测门槛电压时,芯片是复位还是可产生中断\r\n  选择 : 检测到低压时复位\r\n  "
    "不选 : 检测到低压时不复位,可产生低压中断"};
// Ends with a line break, as the LVD tips do, unlike the tips that list a ticked and an unticked
// state.
inline constexpr MessagePair kTipLvr{
    "Low-Voltage reset voltage\r\nRecommend : When the frequency is higher than 12MHz,\r\n         "
    "     recommended to choose the higher level\r\n",
    "设定的低压复位门槛电压\r\n建议 : 当振荡器频率大于12M时,建议选择较高电压\r\n"};
// Advice is given by frequency band and then by supply type. For example, a 5V chip at 20 MHz
// falls in the 18M~23MHz band, which gives 4.05V, while a 3V chip at the same speed gets 2.61V.
// The voltages are repeated in the Chinese text, so a corrected level has to be entered twice.
inline constexpr MessagePair kTipLvdR1{
    "Low-Voltage Detector Parameter, it adjust the thresh voltage level of the built-in "
    "Low-Voltage detector\r\nRecommend : When the oscillator frequency is between 4M~17MHz,\r\n    "
    "          For the 3V chip, low-voltage detection threshold voltage recommended to choose more "
    "than 2.42V \r\n              For the 5V chip, low-voltage detection threshold voltage "
    "recommended to choose more than 3.82V \r\n            When the oscillator frequency is "
    "between 18M~23MHz,\r\n              For the 3V chip, low-voltage detection threshold voltage "
    "recommended to choose more than 2.61V \r\n              For the 5V chip, low-voltage "
    "detection threshold voltage recommended to choose more than 4.05V \r\n            When the "
    "oscillator frequency is between 24M~35MHz,\r\n              For the 3V chip, low-voltage "
    "detection threshold voltage recommended to choose more than 2.82V \r\n              For the "
    "5V chip, low-voltage detection threshold voltage recommended to choose more than 4.32V \r\n",
    "设定的低压检测门槛电压\r\n建议 : 当振荡器频率为4M~17M时,\r\n         "
    "对于3V的芯片,低压检测门槛电压建议选择2.42V\r\n         "
    "对于5V的芯片,低压检测门槛电压建议选择3.82V\r\n       当振荡器频率为18M~23M时,\r\n         "
    "对于3V的芯片,低压检测门槛电压建议选择2.61V\r\n         "
    "对于5V的芯片,低压检测门槛电压建议选择4.05V\r\n       当振荡器频率为24M~35M时,\r\n         "
    "对于3V的芯片,低压检测门槛电压建议选择2.82V\r\n         "
    "对于5V的芯片,低压检测门槛电压建议选择4.32V\r\n"};
inline constexpr MessagePair kTipLvdR2{
    "Low-Voltage Detector Parameter, it adjust the thresh voltage level of the built-in "
    "Low-Voltage detector\r\nRecommend : When the oscillator frequency is between 4M~17MHz,\r\n    "
    "          For the 3V chip, low-voltage detection threshold voltage recommended to choose more "
    "than 2.42V \r\n              For the 5V chip, low-voltage detection threshold voltage "
    "recommended to choose more than 3.61V \r\n            When the oscillator frequency is "
    "between 18M~23MHz,\r\n              For the 3V chip, low-voltage detection threshold voltage "
    "recommended to choose more than 2.61V \r\n              For the 5V chip, low-voltage "
    "detection threshold voltage recommended to choose more than 3.82V \r\n            When the "
    "oscillator frequency is between 24M~35MHz,\r\n              For the 3V chip, low-voltage "
    "detection threshold voltage recommended to choose more than 2.82V \r\n              For the "
    "5V chip, low-voltage detection threshold voltage recommended to choose more than 4.32V \r\n",
    "设定的低压检测门槛电压\r\n建议 : 当振荡器频率为4M~24M时,\r\n         "
    "对于3V的芯片,低压检测门槛电压建议选择2.61V\r\n         "
    "对于5V的芯片,低压检测门槛电压建议选择3.82V\r\n       当振荡器频率为25M~35M时,\r\n         "
    "对于3V的芯片,低压检测门槛电压建议选择2.82V\r\n         "
    "对于5V的芯片,低压检测门槛电压建议选择4.32V\r\n"};
// Makes no difference between 3V and 5V chips and has two bands only: 12 MHz leads to 2.62V and 30
// MHz to 2.79V.
inline constexpr MessagePair kTipLvdR3{
    "Low-Voltage Detector Parameter, it adjust the thresh voltage level of the built-in "
    "Low-Voltage detector\r\nRecommend : When the oscillator frequency is between 4M~24MHz,\r\n    "
    "          recommended to choose more than 2.62V \r\n            When the oscillator frequency "
    "is between 25M~35MHz,\r\n              recommended to choose more than 2.79V \r\n",
    "设定的低压检测门槛电压\r\n建议 : 当振荡器频率为4M~24M时,\r\n         "
    "低压检测门槛电压建议选择2.62V\r\n       当振荡器频率为25M~35M时,\r\n         "
    "低压检测门槛电压建议选择2.79V\r\n"};
// Same bands as kTipLvdR3 with higher levels, 2.69V and 2.96V. The numbers are the only
// difference, so check them when choosing between the two.
inline constexpr MessagePair kTipLvdR4{
    "Low-Voltage Detector Parameter, it adjust the thresh voltage level of the built-in "
    "Low-Voltage detector\r\nRecommend : When the oscillator frequency is between 4M~24MHz,\r\n    "
    "          recommended to choose more than 2.69V \r\n            When the oscillator frequency "
    "is between 25M~35MHz,\r\n              recommended to choose more than 2.96V \r\n",
    "设定的低压检测门槛电压\r\n建议 : 当振荡器频率为4M~24M时,\r\n         "
    "低压检测门槛电压建议选择2.69V\r\n       当振荡器频率为25M~35M时,\r\n         "
    "低压检测门槛电压建议选择2.96V\r\n"};
// The threshold meant here is the LVD level set by its own item, so changing that level also moves
// the point at which EEPROM operations stop being allowed.
inline constexpr MessagePair kTipInhibitEeprom{
    "Control if the EEPROM operation is permitted or not when the voltage drops below the LVD "
    "threshold voltage\r\n  Choice    : Inhibit EEPROM operation under Low-Voltage\r\n  No-Choice "
    ": Permit EEPROM operation under Low-Voltage",
    "当电压低于设定的低压检测门槛电压时,是否可以进行EEPROM操作\r\n  选择 : "
    "低压时不能进行EEPROM操作\r\n  不选 : 低压时可以进行EEPROM操作"};
inline constexpr MessagePair kTipWatchdogAtPowerOn{
    "When power-on reset, whether need hardware enable Watch-Dog-Timer\r\n  Choice    : Yes, "
    "hardware enable Watch-Dog-Timer when power-on reset\r\n  No-Choice : No, hardware do not "
    "enable Watch-Dog-Timer",
    "上电复位时,是否需要由硬件使用相关参数启动内部看门狗\r\n  选择 : "
    "上电复位时,由硬件自动启动内部看门狗\r\n  不选 : 上电复位时,硬件不启动内部看门狗"};
// The Chinese text is more exact: the prescaler is the one used when the hardware starts the
// watchdog at power-on, so it belongs with kLabelWatchdogAtPowerOn.
inline constexpr MessagePair kTipWatchdogPrescaler{"Set hardware Watch-Dog-Timer pre-scalar",
                                                   "设定上电自动启动内部看门狗时的预分频数"};
inline constexpr MessagePair kTipOscillatorStable{
    "Waiting for oscillator stable after reset or wakeup STOP",
    "系统复位或者掉电唤醒后,等待系统振荡器稳定的时钟数"};
// If left unticked, the watchdog goes on counting in idle mode, so a program that idles for longer
// than the timeout is reset.
inline constexpr MessagePair kTipWatchdogIdleStop{
    "Whether the Watch-Dog-Timer stop count while MCU lies idle\r\n  Choice    : Yes, "
    "Watch-Dog-Timer stop count in idle mode\r\n  No-Choice : No, Watch-Dog-Timer continue count "
    "in idle mode",
    "当芯片处于空闲状态时,是否需要停止内部看门狗计数\r\n  选择 : 空闲状态时停止计数\r\n  不选 : "
    "空闲状态时继续计数"};
// The 15 bytes go in front of the ID at the end of the code area, so a program that fills this
// area leaves no room for them.
inline constexpr MessagePair kTipResetCode{
    "Add a reset code in front of ID, to auto reset while the code unexpected execution\r\n  "
    "Choice    : Add 15 bytes reset instruction\r\n  No-Choice : Do nothing",
    "在程序区的结束地址添加内部BandGap电压值,32K掉电唤醒\r\n定时器频率,11."
    "0592M和24M内部IRC设定参数以及\r\n软复位指令(在程序意外跑飞时可以帮助自动复位)\r\n  选择 : "
    "在ID号前增加15字节的额外参数\r\n         (包含重要测试参数,详情请参考重要说明)\r\n  不选 : "
    "不添加内容"};
// The ID takes the last 7 bytes of the code area. The Chinese text adds that the chip has its ID
// in RAM either way; the choice only decides about the copy in code space.
inline constexpr MessagePair kTipAddId{
    "Add MCU ID at the end of the code area\r\n  Choice    : Add 7 bytes ID\r\n  No-Choice : Do "
    "nothing",
    "在程序区的最后7字节写入芯片的全球唯一ID号\r\n  选择 : 代码区以及RAM区均有ID号\r\n  不选 : "
    "只有RAM区有ID号"};
inline constexpr MessagePair kTipClockSource{
    "Select system clock source(External /Internal oscillator)\r\n  Choice    : Select internal "
    "IRC oscillator\r\n  No-Choice : Select external crystal oscillator",
    "选择是否使用内部IRC时钟\r\n  选择 : 使用内部IRC时钟\r\n  不选 : 使用外部时钟"};
inline constexpr MessagePair kTipFill00{
    "Fill all EEPROM with 00 or not\r\n  Choice    : Fill with 00\r\n  No-Choice : No fill",
    "选择是否将EEPROM全部填充为00\r\n  选择 : 全部填充00\r\n  不选 : 不填充"};
inline constexpr MessagePair kTipFillFF{
    "Fill all EEPROM with FF or not\r\n  Choice    : Fill with FF\r\n  No-Choice : No fill",
    "选择是否将EEPROM全部填充为FF\r\n  选择 : 全部填充FF\r\n  不选 : 不填充"};
// The level rises with the clock: 20 MHz calls for 2.66V, 26 MHz for 3.32V and 30 MHz for 3.63V.
// The Chinese text words each value as a minimum.
inline constexpr MessagePair kTipCpuCoreC1{
    "Select CPU-Core supply level\r\n  1M~24M, recommend set to 2.66V\r\n  24M~28M, recommend set "
    "to 3.32V\r\n  28M~40M, recommend set to 3.63V",
    "选择CPU-Core的最高工作电压\r\n建议值 : \r\n  24M以下,建议选择2.66V以上\r\n  "
    "24M~28M建议选择3.32V以上\r\n  28M以上建议选择3.63V以上"};
// Same frequency bands as kTipCpuCoreC1, with levels of 2.6V, 3.3V and 3.6V. The figures should
// match the levels offered by the item that shows the tip.
inline constexpr MessagePair kTipCpuCoreC2{
    "Select CPU-Core supply level\r\n  1M~24M, recommend set to 2.6V\r\n  24M~28M, recommend set "
    "to 3.3V\r\n  28M~40M, recommend set to 3.6V",
    "选择CPU-Core的最高工作电压\r\n建议值 : \r\n  24M以下,建议选择2.6V以上\r\n  "
    "24M~28M建议选择3.3V以上\r\n  28M以上建议选择3.6V以上"};
inline constexpr MessagePair kTipErase{
    "The user EEPROM area need to be erased or not at the next download the user program\r\n  "
    "Choice    : Yes, erase user EEPROM area at the next download\r\n  No-Choice : No, do not "
    "erase user EEPROM area at the next download",
    "下次下载用户程序时,是否需要将用户EEPROM区一并擦除\r\n  选择 : "
    "下次下载用户程序时,将用户EEPROM区一并擦除\r\n  不选 : 下次下载用户程序时,不擦除用户EEPROM区"};
// Belongs to kLabelEraseClear0. Its unticked line is the same as in kTipErase: the EEPROM is left
// alone, neither erased nor cleared.
inline constexpr MessagePair kTipEraseClear0{
    "The user EEPROM area need to be erased and clear to 0 or not at the next download the user "
    "program\r\n  Choice    : Yes, erase user EEPROM area and clear to 0 at the next download\r\n  "
    "No-Choice : No, do not erase user EEPROM area at the next download",
    "下次下载用户程序时,是否需要将用户EEPROM区一并擦除并清0\r\n  选择 : "
    "下次下载用户程序时,将用户EEPROM区一并擦除并清0\r\n  不选 : "
    "下次下载用户程序时,不擦除用户EEPROM区"};
// Names fixed port pins, P3.0 and P3.1. When ticked, P3.1 follows the level on P3.0 and is no
// longer under the program's control.
inline constexpr MessagePair kTipPinSignalP31{
    "P3.1 pin singal source\r\n  Choice    : Come from P3.0\r\n  No-Choice : Come from programming",
    "P3.1脚是否直通输出P3.0脚的电平\r\n  选择 : P3.1输出P3.0的状态\r\n  不选 : P3.1为独立IO"};
// Names the UART signals instead of pins, unlike kTipPinSignalP31, so the text also holds when
// UART1 has been moved to P3.6 and P3.7.
inline constexpr MessagePair kTipPinSignalTxd{
    "TxD pin singal source\r\n  Choice    : Come from RxD\r\n  No-Choice : Come from programming",
    "TxD脚是否直通输出RxD脚的输入电平\r\n  选择 : TxD输出RxD的状态\r\n  不选 : TxD为独立IO"};
// Describes the move of UART1 alone and says nothing about P3.7 repeating the level of P3.6;
// kTipUartSwitchLong covers the chips where one choice does both.
inline constexpr MessagePair kTipUartSwitchShort{
    "Switch UART1 [RxD,TxD] from [P3.0,P3.1] to [P3.6,P3.7]\r\n  Choice    : Enable switch's "
    "level\r\n  No-Choice : Disable switch",
    "串口1从[RxD/P3.0,TxD/P3.1]切换到[RxD/P3.6,TxD/P3.7]\r\n  选择 : "
    "使能串口切换,切换为[RxD/P3.6,TxD/P3.7]\r\n  不选 : 串口1不切换,仍为[RxD/P3.0,TxD/P3.1]"};
// One tick has two effects here: UART1 moves, and P3.7 repeats the input level of P3.6. Unticked,
// P3.7 is an independent I/O pin.
inline constexpr MessagePair kTipUartSwitchLong{
    "Switch UART1 [RxD,TxD] from [P3.0,P3.1] to [P3.6,P3.7], and P3.7 pin singal come from "
    "P3.6\r\n  Choice    : Enable switch and P3.7 output P3.6's level\r\n  No-Choice : Disable "
    "switch",
    "串口1从[RxD/P3.0,TxD/P3.1]切换到[RxD/P3.6,TxD/P3.7]\r\nTxD/P3.7脚是否直通输出RxD/"
    "P3.6脚的输入电平\r\n  选择 : 使能串口切换,且TxD/P3.7脚直通输出RxD/P3.6脚的输入电平\r\n  不选 "
    ": 串口1不切换,TxD/P3.7为独立IO"};
// Describes the state after a power-on reset. The unticked state is the quasi-bidirectional mode
// with its weak pull-up, not an input or a disabled pin.
inline constexpr MessagePair kTipPushPullP31{
    "P3.1 pin as PUSH-PULL mode\r\n  Choice    : YES, P3.1 pin as PUSH-PULL mode after power-on "
    "reset\r\n  No-Choice : No, P3.1 pin as quasi-bidirectional mode after power-on reset",
    "定义P3.1脚是否强推挽输出\r\n  选择 : 芯片上电复位后,P3.1脚为强推挽输出\r\n  不选 : "
    "芯片上电复位后,P3.1脚为弱上拉双向口"};
inline constexpr MessagePair kTipPushPullP37{
    "P3.7 pin as PUSH-PULL mode\r\n  Choice    : YES, P3.7 pin as PUSH-PULL mode after power-on "
    "reset\r\n  No-Choice : No, P3.7 pin as quasi-bidirectional mode after power-on reset",
    "定义P3.7脚是否强推挽输出\r\n  选择 : 芯片上电复位后,P3.7脚为强推挽输出\r\n  不选 : "
    "芯片上电复位后,P3.7脚为弱上拉双向口"};
// Lists twelve ports, the same ones in the same order in both languages. P3.7 is among them, so
// this choice and the push-pull one for P3.7 concern the same pin.
inline constexpr MessagePair kTipEpwm{
    "Set EPWM ports as open-drain after MCU reset\r\n  Choice    : YES, related ports as "
    "open-drain mode\r\n  No-Choice : No, related ports as quasi-bidir mode\r\n  related ports : "
    "P0.6/P0.7/P1.6/P1.7/P2.1/P2.2\r\n            P2.3/P2.7/P3.7/P4.2/P4.4/P4.5",
    "芯片复位后是否将PWM相关的端口设置为开漏模式\r\n  选择 : 芯片复位后相关端口为开漏模式\r\n  "
    "不选 : 芯片复位后相关端口为准双向口模式\r\n  相关端口 : P0.6/P0.7/P1.6/P1.7/P2.1/P2.2\r\n     "
    "        P2.3/P2.7/P3.7/P4.2/P4.4/P4.5"};
inline constexpr MessagePair kTipUserEeprom{"Set user EEPROM size", "设置用户EEPROM大小"};
inline constexpr MessagePair kLabelPinSignalP31{"P3.1 pin outputs the input level of P3.0",
                                                "P3.1脚是否直通输出P3.0脚的输入电平"};
inline constexpr MessagePair kLabelPinSignalTxd{"TxD pin outputs the input level of RxD",
                                                "TxD脚是否直通输出RxD脚的输入电平"};
inline constexpr MessagePair kLabelUartSwitchShort{
    "Switch UART1 [RxD,TxD] from [P3.0,P3.1] to [P3.6,P3.7]",
    "串口1数据线[RxD,TxD]从[P3.0,P3.1]切换到[P3.6,P3.7]"};
// kLabelUartSwitchShortEn holds the same two texts, so a change here has to be made there as well.
inline constexpr MessagePair kLabelUartSwitchLong{
    "Switch UART1 [RxD,TxD] from [P3.0,P3.1] to [P3.6,P3.7], P3.7 output P3.6's level",
    "串口1数据线[RxD,TxD]从[P3.0,P3.1]切换到[P3.6,P3.7],P3.7脚输出P3.6脚的输入电平"};
// Family number 43: the long text (the short one leaves out what P3.7 then outputs).
inline constexpr MessagePair kLabelUartSwitchShortEn{
    "Switch UART1 [RxD,TxD] from [P3.0,P3.1] to [P3.6,P3.7], P3.7 output P3.6's level",
    "串口1数据线[RxD,TxD]从[P3.0,P3.1]切换到[P3.6,P3.7],P3.7脚输出P3.6脚的输入电平"};
// Joins the English text of kTipUartSwitchShort to the Chinese text of kTipUartSwitchLong. An edit
// to either of those has to be repeated here.
inline constexpr MessagePair kTipUartSwitchShortEn{
    "Switch UART1 [RxD,TxD] from [P3.0,P3.1] to [P3.6,P3.7]\r\n  Choice    : Enable switch's "
    "level\r\n  No-Choice : Disable switch",
    "串口1从[RxD/P3.0,TxD/P3.1]切换到[RxD/P3.6,TxD/P3.7]\r\nTxD/P3.7脚是否直通输出RxD/"
    "P3.6脚的输入电平\r\n  选择 : 使能串口切换,且TxD/P3.7脚直通输出RxD/P3.6脚的输入电平\r\n  不选 "
    ": 串口1不切换,TxD/P3.7为独立IO"};
inline constexpr MessagePair kLabelPinStateP33{"P3.3 LOW after power-on reset (unchecked: HIGH)",
                                               "P3.3脚上电复位后为低电平(不选为高电平)"};
// Ticked means LOW, which is easy to read the wrong way round; the label, the tip and the item's
// stored bit have to agree on that sense.
inline constexpr MessagePair kTipPinStateP33{
    "P3.3 power-on reset state\r\n  Choice    : P3.3 output LOW after power-on reset\r\n  "
    "No-Choice : P3.3 output HIGH after power-on reset",
    "定义P3.3脚在上电复位后的电平\r\n  选择 : 上电复位后,P3.3输出低电平\r\n  不选 : "
    "上电复位后,P3.3输出高电平"};
inline constexpr MessagePair kLabelPinStateP10{"P1.0 LOW after power-on reset (unchecked: HIGH)",
                                               "P1.0脚上电复位后为低电平(不选为高电平)"};
inline constexpr MessagePair kTipPinStateP10{
    "P1.0 power-on reset state\r\n  Choice    : P1.0 output LOW after power-on reset\r\n  "
    "No-Choice : P1.0 output HIGH after power-on reset",
    "定义P1.0脚在上电复位后的电平\r\n  选择 : 上电复位后,P1.0输出低电平\r\n  不选 : "
    "上电复位后,P1.0输出高电平"};
inline constexpr MessagePair kLabelPinStateP20{"P2.0 LOW after power-on reset (unchecked: HIGH)",
                                               "P2.0脚上电复位后为低电平(不选为高电平)"};
inline constexpr MessagePair kTipPinStateP20{
    "P2.0 power-on reset state\r\n  Choice    : P2.0 output LOW after power-on reset\r\n  "
    "No-Choice : P2.0 output HIGH after power-on reset",
    "定义P2.0脚在上电复位后的电平\r\n  选择 : 上电复位后,P2.0输出低电平\r\n  不选 : "
    "上电复位后,P2.0输出高电平"};

}  // namespace vor::option_texts
