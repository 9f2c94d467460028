; UART1 echo: every byte received on RXD (P3.0) is sent back on TXD (P3.1).
; 9600 bps, 8 data bits, no parity, 1 stop bit at 11.0592 MHz: Timer1 in 8-bit auto-reload
; mode, 12T, reload 0xFD (11059200 / 12 / 32 / 3 = 9600).
TMOD	= 0x89
TL1	= 0x8B
TH1	= 0x8D
SCON	= 0x98
SBUF	= 0x99
TR1	= 0x8E			; bit TCON.6
ET1	= 0xAB			; bit IE.3
RI	= 0x98			; bit SCON.0
TI	= 0x99			; bit SCON.1

	.area	CODE (ABS)
	.org	0x0000
	ljmp	main

	.org	0x0100
main:	mov	sp,#0x30
	mov	SCON,#0x50		; mode 1, receiver on
	anl	TMOD,#0x0F
	orl	TMOD,#0x20		; Timer1 mode 2
	mov	TL1,#0xFD
	mov	TH1,#0xFD
	clr	ET1
	setb	TR1
wait:	jnb	RI,wait
	clr	RI
	mov	a,SBUF
	mov	SBUF,a
sent:	jnb	TI,sent
	clr	TI
	sjmp	wait
