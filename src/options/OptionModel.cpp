/*
 * Maps a family number to its option layout and decides from a boot loader's version byte and
 * letter whether options may be changed; both are pure functions without state.
 */
#include "options/OptionModel.h"

namespace vor {

std::optional<OptionLayout> layoutOfFamily(int family) {
  switch (family) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 16:
    case 17:
      return OptionLayout::A;
    case 5:
      return OptionLayout::B;
    case 6:
    case 7:
    case 8:
    case 18:
    case 19:
    case 20:
      return OptionLayout::C;
    case 9:
    case 21:
      return OptionLayout::D;
    case 10:
    case 11:
    case 12:
    case 13:
    case 22:
    case 23:
    case 24:
    case 25:
      return OptionLayout::E;
    case 32:
    case 33:
    case 34:
      return OptionLayout::F;
    case 58:
      return OptionLayout::G;
    default:
      if (family >= 35 && family <= 51) return OptionLayout::H;
      return std::nullopt;
  }
}

// The version byte packs major and minor, so plain comparison orders versions: 0x71 with 'J'
// passes, 0x66 with 'J' does not.
bool optionsModifiable(const FirmwareVersion& fw) {
  const char l = fw.letter;
  return (fw.version >= 0x66 && l >= 'C' && l <= 'H') ||
         (fw.version >= 0x71 && l >= 'I' && l <= 'L') || fw.version >= 0x72;
}

}  // namespace vor
