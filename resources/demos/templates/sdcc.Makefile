# Builds $NAME$.ihx (Intel HEX, ready for VOR-ISP) from $NAME$.$EXT$ with SDCC: make
# Written by VOR-ISP for the demo $NAME$.
SOURCE := $NAME$.$EXT$

$NAME$.ihx: $(SOURCE)
ifeq ($(suffix $(SOURCE)),.c)
	sdcc -mmcs51 -I. -o $@ $<
else
	sdas8051 -plosgff -o $NAME$.rel $<
	sdld -i $@ $NAME$.rel
endif

clean:
	rm -f $NAME$.ihx $NAME$.rel $NAME$.lst $NAME$.sym $NAME$.map $NAME$.mem $NAME$.lk $NAME$.rst
ifeq ($(suffix $(SOURCE)),.c)
	rm -f $NAME$.asm
endif

.PHONY: clean
