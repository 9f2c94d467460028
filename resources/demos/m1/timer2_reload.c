/* Timer2 of the 8052 in 16-bit auto-reload mode: an interrupt every 10 ms, P1.0 toggles every
 * 50 interrupts (1 Hz blink). 11.0592 MHz, 12T: reload 65536 - 9216 = 0xDC00. */
#include "vor_m1.h"

static unsigned char ticks;

void timer2Isr(void) VOR_INTERRUPT(VOR_TIMER2_VECTOR)
{
    TF2 = 0;                        /* not cleared by the hardware */
    if (++ticks == 50) {
        ticks = 0;
        P1_0 = !P1_0;
    }
}

void main(void)
{
    RCAP2L = 0x00;
    RCAP2H = 0xDC;
    TL2 = 0x00;
    TH2 = 0xDC;
    T2CON = 0x00;                   /* timer, 16-bit auto-reload */
    ET2 = 1;
    EA = 1;
    TR2 = 1;
    for (;;)
        ;
}
