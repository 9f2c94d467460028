/* Greets on the serial port at 9600 baud (11.0592 MHz) and echoes what it receives.
   Fixture for the HEX reader tests: code, initialised data and a string table. */
__sfr __at(0x87) PCON;
__sfr __at(0x89) TMOD;
__sfr __at(0x8D) TH1;
__sfr __at(0x8B) TL1;
__sfr __at(0x98) SCON;
__sfr __at(0x99) SBUF;
__sbit __at(0x8E) TR1;
__sbit __at(0x98) RI;
__sbit __at(0x99) TI;

static const char* const greetings[] = {"hello from the bench\r\n", "type something:\r\n",
                                        "echo mode on\r\n"};

static void put(char c) {
  SBUF = c;
  while (!TI) {
  }
  TI = 0;
}

static void puts_(const char* s) {
  while (*s) put(*s++);
}

void main(void) {
  unsigned char i;
  SCON = 0x50;
  TMOD = 0x20;
  TH1 = TL1 = 0xFD;
  PCON = 0;
  TR1 = 1;
  for (i = 0; i < sizeof greetings / sizeof greetings[0]; i++) puts_(greetings[i]);
  for (;;) {
    while (!RI) {
    }
    RI = 0;
    put((char)(SBUF + 0));
  }
}
