; Timer0 interrupt every millisecond; P1.0 toggles every 500 interrupts (1 Hz blink).
; 11.0592 MHz, 12T: 922 counts per millisecond, reloaded in the interrupt.
TMOD	= 0x89
TL0	= 0x8A
TH0	= 0x8C
TR0	= 0x8C			; bit TCON.4
ET0	= 0xA9			; bit IE.1
EA	= 0xAF			; bit IE.7
P1_0	= 0x90			; bit P1.0
ticksL	= 0x30			; 16-bit tick counter in internal RAM
ticksH	= 0x31

	.area	CODE (ABS)
	.org	0x0000
	ljmp	main
	.org	0x000B			; Timer0 vector
	ljmp	timer0Isr

	.org	0x0100
main:	mov	sp,#0x40
	mov	ticksL,#0
	mov	ticksH,#0
	anl	TMOD,#0xF0
	orl	TMOD,#0x01		; Timer0 mode 1, 16-bit
	mov	TL0,#0x66		; 65536 - 922 = 0xFC66
	mov	TH0,#0xFC
	setb	ET0
	setb	EA
	setb	TR0
	sjmp	.

timer0Isr:
	push	psw
	push	acc
	mov	TL0,#0x66
	mov	TH0,#0xFC
	inc	ticksL			; 500 = 0x01F4
	mov	a,ticksL
	jnz	1$
	inc	ticksH
1$:	cjne	a,#0xF4,2$
	mov	a,ticksH
	cjne	a,#0x01,2$
	mov	ticksL,#0
	mov	ticksH,#0
	cpl	P1_0
2$:	pop	acc
	pop	psw
	reti
