/* Timer0 interrupt every millisecond; P1.0 toggles every 500 interrupts (1 Hz blink).
 * 11.0592 MHz, 12T: 922 counts per millisecond, reloaded in the interrupt. */
#include "vor_m8.h"

static unsigned int ticks;

void timer0Isr(void) VOR_INTERRUPT(VOR_TIMER0_VECTOR)
{
    TL0 = 0x66;                     /* 65536 - 922 = 0xFC66 */
    TH0 = 0xFC;
    if (++ticks == 500) {
        ticks = 0;
        P1_0 = !P1_0;
    }
}

void main(void)
{
    TMOD = (TMOD & 0xF0) | 0x01;    /* Timer0 mode 1, 16-bit */
    TL0 = 0x66;
    TH0 = 0xFC;
    ET0 = 1;
    EA = 1;
    TR0 = 1;
    for (;;)
        ;
}
