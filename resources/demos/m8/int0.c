/* External interrupt INT0 (P3.2), falling edge: each press of a key between P3.2 and ground
 * counts one up, and P1 shows the count (inverted, for LEDs lit when their pin is low). */
#include "vor_m8.h"

static volatile unsigned char presses;

void int0Isr(void) VOR_INTERRUPT(VOR_INT0_VECTOR)
{
    presses++;
}

void main(void)
{
    IT0 = 1;                        /* falling edge */
    EX0 = 1;
    EA = 1;
    for (;;)
        P1 = (unsigned char)~presses;
}
