/* UART1 echo: every byte received on RXD (P3.0) is sent back on TXD (P3.1).
 * 9600 bps, 8 data bits, no parity, 1 stop bit at 11.0592 MHz: Timer1 in 8-bit auto-reload
 * mode, 12T, reload 0xFD (11059200 / 12 / 32 / 3 = 9600). */
#include "vor_m8.h"

void main(void)
{
    SCON = 0x50;                    /* mode 1, receiver on */
    TMOD = (TMOD & 0x0F) | 0x20;    /* Timer1 mode 2 */
    TL1 = 0xFD;
    TH1 = 0xFD;
    ET1 = 0;
    TR1 = 1;
    for (;;) {
        unsigned char c;
        while (!RI)
            ;
        RI = 0;
        c = SBUF;
        SBUF = c;
        while (!TI)
            ;
        TI = 0;
    }
}
