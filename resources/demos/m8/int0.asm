; External interrupt INT0 (P3.2), falling edge: each press of a key between P3.2 and ground
; counts one up, and P1 shows the count (inverted, for LEDs lit when their pin is low).
P1	= 0x90
IT0	= 0x88			; bit TCON.0
EX0	= 0xA8			; bit IE.0
EA	= 0xAF			; bit IE.7
presses	= 0x30

	.area	CODE (ABS)
	.org	0x0000
	ljmp	main
	.org	0x0003			; INT0 vector
	ljmp	int0Isr

	.org	0x0100
main:	mov	sp,#0x40
	mov	presses,#0
	setb	IT0			; falling edge
	setb	EX0
	setb	EA
show:	mov	a,presses
	cpl	a
	mov	P1,a
	sjmp	show

int0Isr:
	inc	presses
	reti
