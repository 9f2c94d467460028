/* Running light on P1: one LED (lit when its pin is low) moves along P1 every 250 ms.
 * 11.0592 MHz, 12 clocks per machine cycle: Timer0 counts 922 cycles per millisecond.
 * Builds with SDCC (sdcc blink.c) and Keil C51. */
#include "vor_m8.h"

static void delayMs(unsigned int ms)
{
    TMOD = (TMOD & 0xF0) | 0x01;    /* Timer0 mode 1, 16-bit */
    while (ms--) {
        TL0 = 0x66;                 /* 65536 - 922 = 0xFC66 */
        TH0 = 0xFC;
        TF0 = 0;
        TR0 = 1;
        while (!TF0)
            ;
        TR0 = 0;
    }
}

void main(void)
{
    unsigned char led = 0xFE;
    for (;;) {
        P1 = led;
        delayMs(250);
        led = (unsigned char)((led << 1) | (led >> 7));
    }
}
