; Timer2 of the 8052 in 16-bit auto-reload mode: an interrupt every 10 ms, P1.0 toggles every
; 50 interrupts (1 Hz blink). 11.0592 MHz, 12T: reload 65536 - 9216 = 0xDC00.
T2CON	= 0xC8
RCAP2L	= 0xCA
RCAP2H	= 0xCB
TL2	= 0xCC
TH2	= 0xCD
TR2	= 0xCA			; bit T2CON.2
TF2	= 0xCF			; bit T2CON.7
ET2	= 0xAD			; bit IE.5
EA	= 0xAF			; bit IE.7
P1_0	= 0x90			; bit P1.0
ticks	= 0x30

	.area	CODE (ABS)
	.org	0x0000
	ljmp	main
	.org	0x002B			; Timer2 vector
	ljmp	timer2Isr

	.org	0x0100
main:	mov	sp,#0x40
	mov	ticks,#50
	mov	RCAP2L,#0x00
	mov	RCAP2H,#0xDC
	mov	TL2,#0x00
	mov	TH2,#0xDC
	mov	T2CON,#0x00		; timer, 16-bit auto-reload
	setb	ET2
	setb	EA
	setb	TR2
	sjmp	.

timer2Isr:
	clr	TF2			; not cleared by the hardware
	djnz	ticks,1$		; every 50th interrupt
	mov	ticks,#50
	cpl	P1_0
1$:	reti
