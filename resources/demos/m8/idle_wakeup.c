/* Idle mode: the CPU sleeps in idle mode (PCON.0) and the Timer0 interrupt wakes it every
 * millisecond; P1.0 toggles every 500 wake-ups. 11.0592 MHz, 12T. */
#include "vor_m8.h"

static volatile unsigned int wakeUps;

void timer0Isr(void) VOR_INTERRUPT(VOR_TIMER0_VECTOR)
{
    TL0 = 0x66;                     /* 65536 - 922 = 0xFC66 */
    TH0 = 0xFC;
    wakeUps++;
}

void main(void)
{
    TMOD = (TMOD & 0xF0) | 0x01;    /* Timer0 mode 1, 16-bit */
    TL0 = 0x66;
    TH0 = 0xFC;
    ET0 = 1;
    EA = 1;
    TR0 = 1;
    for (;;) {
        PCON |= 0x01;               /* IDL: sleep until the next interrupt */
        if (wakeUps >= 500) {
            wakeUps = 0;
            P1_0 = !P1_0;
        }
    }
}
