; Running light on P1: one LED (lit when its pin is low) moves along P1 every 250 ms.
; 11.0592 MHz, 12 clocks per machine cycle: Timer0 counts 922 cycles per millisecond.
; Builds with sdas8051: sdas8051 -plosgff blink.asm && sdld -i blink.ihx blink.rel
P1	= 0x90
TCON	= 0x88
TMOD	= 0x89
TL0	= 0x8A
TH0	= 0x8C
TR0	= 0x8C			; bit TCON.4
TF0	= 0x8D			; bit TCON.5

	.area	CODE (ABS)
	.org	0x0000
	ljmp	main

	.org	0x0100
main:	mov	sp,#0x30
	mov	a,#0xFE			; the lit LED
loop:	mov	P1,a
	mov	r7,#250
	acall	delayMs
	rl	a
	sjmp	loop

; Waits r7 milliseconds (r7 >= 1) with Timer0.
delayMs:
	anl	TMOD,#0xF0
	orl	TMOD,#0x01		; Timer0 mode 1, 16-bit
1$:	mov	TL0,#0x66		; 65536 - 922 = 0xFC66
	mov	TH0,#0xFC
	clr	TF0
	setb	TR0
2$:	jnb	TF0,2$
	clr	TR0
	djnz	r7,1$
	ret
