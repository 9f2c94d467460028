; UART1 echo at 9600 bps with the independent baud-rate generator (BRT): 12T, reload 0xFD
; (11059200 / 12 / 32 / 3 = 9600). 8 data bits, no parity, 1 stop bit. Timer1 stays free.
AUXR	= 0x8E
SCON	= 0x98
SBUF	= 0x99
BRT	= 0x9C
RI	= 0x98			; bit SCON.0
TI	= 0x99			; bit SCON.1

	.area	CODE (ABS)
	.org	0x0000
	ljmp	main

	.org	0x0100
main:	mov	sp,#0x30
	mov	SCON,#0x50		; mode 1, receiver on
	anl	AUXR,#0xFB		; BRT clock is Fosc/12 (12T)
	mov	BRT,#0xFD
	orl	AUXR,#0x01		; UART1 takes its baud rate from the BRT
	orl	AUXR,#0x10		; BRT running
wait:	jnb	RI,wait
	clr	RI
	mov	a,SBUF
	mov	SBUF,a
sent:	jnb	TI,sent
	clr	TI
	sjmp	wait
