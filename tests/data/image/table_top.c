/* Reads a 256-byte pattern table placed at the very top of the 64 KB code space and writes
   the entry chosen by port 1 to port 2. Fixture: its image ends exactly at address 0x10000. */
__sfr __at(0x90) P1;
__sfr __at(0xA0) P2;

__code __at(0xFF00) const unsigned char pattern[256] = {
#define R(b) (unsigned char)((255u - (b)) ^ ((b) >> 1))
#define R4(b) R(b), R(b + 1), R(b + 2), R(b + 3)
#define R16(b) R4(b), R4(b + 4), R4(b + 8), R4(b + 12)
    R16(0),   R16(16),  R16(32),  R16(48),  R16(64),  R16(80),  R16(96),  R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240)};

void main(void) {
  for (;;) P2 = pattern[P1];
}
