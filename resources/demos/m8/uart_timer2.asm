; UART1 echo at 115200 bps with Timer2 as the baud-rate generator: Timer2 in 1T mode with the
; 16-bit reload 0xFFE8 (11059200 / 4 / 24 = 115200). 8 data bits, no parity, 1 stop bit.
AUXR	= 0x8E
SCON	= 0x98
SBUF	= 0x99
T2H	= 0xD6
T2L	= 0xD7
RI	= 0x98			; bit SCON.0
TI	= 0x99			; bit SCON.1

	.area	CODE (ABS)
	.org	0x0000
	ljmp	main

	.org	0x0100
main:	mov	sp,#0x30
	mov	SCON,#0x50		; mode 1, receiver on
	orl	AUXR,#0x01		; UART1 takes its baud rate from Timer2
	orl	AUXR,#0x04		; Timer2 clock is Fosc (1T)
	mov	T2L,#0xE8
	mov	T2H,#0xFF
	orl	AUXR,#0x10		; Timer2 running
wait:	jnb	RI,wait
	clr	RI
	mov	a,SBUF
	mov	SBUF,a
sent:	jnb	TI,sent
	clr	TI
	sjmp	wait
