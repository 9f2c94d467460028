/* UART1 echo at 115200 bps with Timer2 as the baud-rate generator: Timer2 in 1T mode with the
 * 16-bit reload 0xFFE8 (11059200 / 4 / 24 = 115200). 8 data bits, no parity, 1 stop bit. */
#include "vor_m8.h"

void main(void)
{
    SCON = 0x50;                    /* mode 1, receiver on */
    AUXR |= 0x01;                   /* UART1 takes its baud rate from Timer2 */
    AUXR |= 0x04;                   /* Timer2 clock is Fosc (1T) */
    T2L = 0xE8;
    T2H = 0xFF;
    AUXR |= 0x10;                   /* Timer2 running */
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
