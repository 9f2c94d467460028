#include "tools/demo/DemoTable.h"

#include <array>

namespace vor::demo {

namespace {

constexpr std::array<MessagePair, kCategoryCount> kCategories{{
    {"M8 Series", "M8系列"},
    {"M3 Series", "M3系列"},
    {"M4 Series", "M4系列"},
    {"M6a Series", "M6a系列"},
    {"M6b Series", "M6b系列"},
    {"M6d Series", "M6d系列"},
    {"M6c Series", "M6c系列"},
    {"M6e Series", "M6e系列"},
    {"M2 RC/RD+ Series", "M2 RC/RD+系列"},
    {"M2 AD Series", "M2 AD系列"},
    {"M1 RC/RD+ Series", "M1 RC/RD+系列"},
    {"M8 Version-A Series", "M8 A版系列"},
    {"Study-Board Series", "实验箱系列"},
}};

// Demo indices number the texts of res1.bin: each demo owns the ten slots from its index on.
// The first category starts at the default selection, 810. Only standard 8051/8052 registers
// and the family registers our own calculators write are used.
constexpr DemoRow kRows[] = {
    {demoNumber(0, 810), {"Running light on P1", "P1口流水灯"}, "m8/blink"},
    {demoNumber(0, 820),
     {"UART1 echo at 9600 bps (Timer1)", "串口1回显 9600bps (定时器1)"},
     "m8/uart_echo"},
    {demoNumber(0, 830),
     {"Timer0 interrupt, 1 ms tick", "定时器0中断, 1毫秒节拍"},
     "m8/timer0_interrupt"},
    {demoNumber(0, 840), {"External interrupt INT0", "外中断INT0"}, "m8/int0"},
    {demoNumber(0, 850), {"Idle mode, woken by Timer0", "空闲模式, 定时器0唤醒"}, "m8/idle_wakeup"},
    {demoNumber(0, 860),
     {"UART1 echo at 115200 bps (Timer2, 1T)", "串口1回显 115200bps (定时器2, 1T)"},
     "m8/uart_timer2"},
    {demoNumber(3, 1100),
     {"UART1 echo at 9600 bps (independent BRT)", "串口1回显 9600bps (独立波特率发生器)"},
     "m6a/uart_brt"},
    {demoNumber(10, 1200),
     {"Timer2 16-bit auto-reload interrupt", "定时器2 16位自动重载中断"},
     "m1/timer2_reload"},
};

}  // namespace

MessagePair categoryLabel(int category) {
  if (category < 0 || category >= kCategoryCount) return {};
  return kCategories[static_cast<size_t>(category)];
}

std::span<const DemoRow> demoRows() {
  return kRows;
}

}  // namespace vor::demo
