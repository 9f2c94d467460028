/*
 * Checks the baud rate calculator against an 11.0592 MHz clock: the divisor and reload it works
 * out, the initialisation routine it writes, the rates it turns down and the choices it offers per
 * UART. Apart from one direct call, generateBaud() is reached through the helper baud(), which
 * fixes the clock and eight data bits. A rate that cannot be made comes back with ok false and a
 * message, so the tests look at ok before the numbers.
 */
#include <gtest/gtest.h>

#include "tools/baud/BaudCalc.h"

namespace vor {
namespace {

BaudResult baud(const char* rate, int uart, int generator, bool twelveT, bool doubled,
                CodeLang code = CodeLang::C51, Language lang = Language::English) {
  // The initialiser is positional, so its order must follow the input struct. The false after uart
  // selects eight data bits; the Chinese case further down passes true there and gets the nine-bit
  // routine.
  return generateBaud({"11.0592", rate, doubled, uart, false, generator, twelveT}, code, lang);
}

TEST(BaudCalc, WorkedExamples) {
  struct Case {
    int generator;
    bool twelveT, doubled;
    int divisor, reload;
  };
  // At 1T the 16-bit timer gives 11059200 / 4 / 9600 = 288, reload 65536 - 288 = 0xFEE0. Timer1 at
  // 12T gives 11059200 / 12 / 32 / 9600 = 3, reload 256 - 3 = 0xFD; doubling makes it 6 and 0xFA.
  const Case cases[] = {
      {2, false, false, 288, 0xFEE0},
      {0, true, false, 3, 0xFD},
      {0, true, true, 6, 0xFA},
  };
  for (const Case& c : cases) {
    const BaudResult r = baud("9600", 0, c.generator, c.twelveT, c.doubled);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.divisor, c.divisor);
    EXPECT_EQ(r.reload, c.reload);
    EXPECT_EQ(r.deviation, "0.00%");
  }
  // The doubling is counted only where the generator allows it.
  EXPECT_EQ(baud("9600", 0, 2, false, true).divisor, 288);
}

TEST(BaudCalc, WritesTheRoutineInEachLanguage) {
  // TMOD is masked before mode 2 is set so that Timer0's low nibble survives. TL1 gets the reload
  // value too, which makes the first period as long as the later ones.
  EXPECT_EQ(baud("9600", 0, 0, true, true).text,
            "void UartInit(void)\t\t//9600bps@11.0592MHz\r\n{\r\n"
            "\tPCON |= 0x80;\t\t//Enable SMOD bit\r\n"
            "\tSCON = 0x50;\t\t//8bit and variable baudrate\r\n"
            "\tAUXR &= 0xBF;\t\t//Timer1's clock is Fosc/12 (12T)\r\n"
            "\tAUXR &= 0xFE;\t\t//Use Timer1 as baudrate generator\r\n"
            "\tTMOD &= 0x0F;\t\t//Mask Timer1 mode bit\r\n"
            "\tTMOD |= 0x20;\t\t//Set Timer1 as 8-bit auto reload mode\r\n"
            "\tTL1 = 0xFA;\t\t//Initial timer value\r\n"
            "\tTH1 = 0xFA;\t\t//Set reload value\r\n"
            "\tET1 = 0;\t\t//Disable Timer1 interrupt\r\n"
            "\tTR1 = 1;\t\t//Timer1 running\r\n}\r\n");
  // The reload 0xFEE0 is split into T2L and T2H. A51 needs a leading 0 on a hex number that starts
  // with a letter, hence #0FEH beside #10H.
  EXPECT_EQ(baud("9600", 3, 3, false, false, CodeLang::A51).text,
            "UARTINIT:\t\t\t;9600bps@11.0592MHz\r\n"
            "\tMOV S3CON,#10H\t\t;8bit and variable baudrate\r\n"
            "\tANL S3CON,#0BFH\t\t;Use Timer2 as baudrate generator\r\n"
            "\tORL AUXR,#04H\t\t;Timer2's clock is Fosc (1T)\r\n"
            "\tMOV T2L,#0E0H\t\t;Initial timer value\r\n"
            "\tMOV T2H,#0FEH\t\t;Initial timer value\r\n"
            "\tORL AUXR,#10H\t\t;Timer2 running\r\n\tRET\r\n");
  EXPECT_EQ(
      generateBaud({"11.0592", "9600", false, 1, true, 1, true}, CodeLang::A51, Language::Chinese)
          .text,
      "UARTINIT:\t\t\t;9600bps@11.0592MHz\r\n"
      "\tANL AUXR,#0F7H\t\t;波特率不倍速\r\n"
      "\tMOV S2CON,#0D0H\t\t;9位数据,可变波特率\r\n"
      "\tANL AUXR,#0FBH\t\t;独立波特率发生器时钟为Fosc/12,即12T\r\n"
      "\tMOV BRT,#0FDH\t\t;设定独立波特率发生器重装值\r\n"
      "\tORL AUXR,#10H\t\t;启动独立波特率发生器\r\n\tRET\r\n");
  const std::string t4 = baud("115200", 4, 5, false, false, CodeLang::Sdas).text;
  EXPECT_NE(t4.find("\tORL S4CON,#0x40\t\t;Use Timer4 as baudrate generator\r\n"),
            std::string::npos);
  EXPECT_NE(t4.find("\tMOV S4CON,#0x10\t\t;"), std::string::npos);
}

TEST(BaudCalc, RefusesRatesTheGeneratorCannotMake) {
  // At 1T the divisor is 345600 / rate: 9600000 gives less than one count, and 1 gives far more
  // than eight bits hold.
  for (const char* rate : {"0", "", "9600000", "1"}) {
    const BaudResult r = baud(rate, 0, 0, false, false);
    EXPECT_FALSE(r.ok) << rate;
    EXPECT_EQ(r.error.en, "Cannot generate specified baudrate by current settings !");
  }
  // n equal to the range is refused although a reload of 0 would count it.
  EXPECT_FALSE(baud("1350", 0, 0, false, false).ok);  // 345600 / 1350 = 256
  // 345600 / 1355 is about 255.05, so the divisor is 255 and fits; a rate need not divide exactly
  // to be accepted.
  EXPECT_TRUE(baud("1355", 0, 0, false, false).ok);
}

TEST(BaudCalc, UartChoiceSetsGeneratorsAndDoubling) {
  const UartSetup u1 = uartSetup(0);
  // The vector comparison fixes the order of the choices as well as their set.
  EXPECT_EQ(u1.generators, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(u1.selected, 1);
  EXPECT_EQ(uartSetup(1).doublingCaption.en, "Double Baudrate(S2MOD)");
  EXPECT_EQ(uartSetup(4).generators, (std::vector<int>{3, 5}));
  EXPECT_FALSE(uartSetup(3).doublingEnabled);
  EXPECT_TRUE(doublingAllowed(0, 1));
  EXPECT_FALSE(doublingAllowed(0, 3));
  EXPECT_TRUE(doublingAllowed(1, 1));
  EXPECT_FALSE(doublingAllowed(2, 3));
}

}  // namespace
}  // namespace vor
