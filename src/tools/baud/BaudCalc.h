#pragma once
// The UART baud-rate calculator: the reload value of the timer that clocks a UART, the rate error
// it leaves, and the UART's initialisation routine.
#include <span>
#include <string>
#include <vector>

#include "support/MessagePair.h"
#include "tools/common/CalcText.h"

namespace vor {

struct UartChoice {
  MessagePair text;
  int data = 0;
};
// The UARTs in display order; data selects the behaviour.
std::span<const UartChoice> uartChoices();

struct BaudGenerator {
  int data = 0;
  MessagePair text;
  int range = 0;
};
const BaudGenerator& baudGenerator(int data);  // data 0..5

inline constexpr std::array<MessagePair, 2> kUartBits{{{"8-Bit", "8位数据"}, {"9-Bit", "9位数据"}}};

// What picking a UART sets up: its generators (in list order), the selected position, and the
// double-rate box.
struct UartSetup {
  std::vector<int> generators;
  int selected = 0;
  bool doublingEnabled = false;
  MessagePair doublingCaption;
};
UartSetup uartSetup(int uartData);

// Whether the double-rate box can be used with this UART and generator; a box that cannot is
// also unchecked.
bool doublingAllowed(int uartData, int generatorData);

struct BaudRequest {
  std::string frequencyText;  // MHz
  std::string baudText;
  bool doubled = false;  // the box is checked (counted only where it is allowed)
  int uart = 0;
  bool nineBits = false;
  int generator = 2;
  bool twelveT = false;
};

struct BaudResult {
  bool ok = false;
  std::string text;       // CR LF line ends
  std::string deviation;  // "0.00%"; empty on failure
  int divisor = 0;        // n
  int reload = 0;
  OwnedMessage error;
};

inline constexpr MessagePair kBaudToolCaption{"Baudrate Tool", "波特率计算器"};

BaudResult generateBaud(const BaudRequest& request, CodeLang code, Language lang);

}  // namespace vor
