/* UART1 echo at 9600 bps with the independent baud-rate generator (BRT): 12T, reload 0xFD
 * (11059200 / 12 / 32 / 3 = 9600). 8 data bits, no parity, 1 stop bit. Timer1 stays free. */
#include "vor_m6a.h"

void main(void)
{
    SCON = 0x50;                    /* mode 1, receiver on */
    AUXR &= 0xFB;                   /* BRT clock is Fosc/12 (12T) */
    BRT = 0xFD;
    AUXR |= 0x01;                   /* UART1 takes its baud rate from the BRT */
    AUXR |= 0x10;                   /* BRT running */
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
