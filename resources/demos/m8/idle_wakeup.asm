; Idle mode: the CPU sleeps in idle mode (PCON.0) and the Timer0 interrupt wakes it every
; millisecond; P1.0 toggles every 500 wake-ups. 11.0592 MHz, 12T.
PCON	= 0x87
TMOD	= 0x89
TL0	= 0x8A
TH0	= 0x8C
TR0	= 0x8C			; bit TCON.4
ET0	= 0xA9			; bit IE.1
EA	= 0xAF			; bit IE.7
P1_0	= 0x90			; bit P1.0
wakeL	= 0x30			; 16-bit wake-up counter in internal RAM
wakeH	= 0x31

	.area	CODE (ABS)
	.org	0x0000
	ljmp	main
	.org	0x000B			; Timer0 vector
	ljmp	timer0Isr

	.org	0x0100
main:	mov	sp,#0x40
	mov	wakeL,#0
	mov	wakeH,#0
	anl	TMOD,#0xF0
	orl	TMOD,#0x01		; Timer0 mode 1, 16-bit
	mov	TL0,#0x66		; 65536 - 922 = 0xFC66
	mov	TH0,#0xFC
	setb	ET0
	setb	EA
	setb	TR0
sleep:	orl	PCON,#0x01		; IDL: sleep until the next interrupt
	clr	EA			; read the counter in one piece
	mov	a,wakeH
	cjne	a,#0x01,1$		; 500 = 0x01F4
	mov	a,wakeL
	cjne	a,#0xF4,1$
1$:	setb	EA
	jc	sleep			; below 500
	mov	wakeL,#0
	mov	wakeH,#0
	cpl	P1_0
	sjmp	sleep

timer0Isr:
	mov	TL0,#0x66
	mov	TH0,#0xFC
	inc	wakeL
	xch	a,wakeL
	jnz	1$
	inc	wakeH
1$:	xch	a,wakeL
	reti
