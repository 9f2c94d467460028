/* Blinks the LEDs on port 1 with a busy-wait delay. Fixture for the HEX reader tests. */
__sfr __at(0x90) P1;

static void delay(unsigned int n) {
  while (n--) {
    unsigned char i = 200;
    while (i--) {
    }
  }
}

void main(void) {
  unsigned char pattern = 0x01;
  for (;;) {
    P1 = (unsigned char)~pattern;
    pattern = (unsigned char)((pattern << 1) | (pattern >> 7));
    delay(100);
  }
}
